#include "panel/arrival_watch.h"

#include <QDir>
#include <QFileInfo>

#include "panel/input_folders.h"

namespace qm::queue {

ArrivalScan ArrivalWatch::scan(const QString &arrivalFolder, const QString &importFolder)
{
    ArrivalScan result;
    QHash<QString, Sighting> seen;
    const auto look = [&](const QString &folder, QLatin1StringView pattern, bool fromImport) {
        const QDir dir(folder);
        for (const QString &name : findPlainFiles(folder, pattern)) {
            const QString path = dir.filePath(name);
            Sighting sighting{QFileInfo(path).size(), 0};
            const auto previous = sightings_.constFind(path);
            if (previous != sightings_.cend() && previous->size == sighting.size)
                sighting.steadyTicks = previous->steadyTicks + 1;
            seen.insert(path, sighting);
            result.foundAny = true;
            if (!isRefused(path) &&
                isArrivalComplete(sighting.size, statedBitmapSize(path), sighting.steadyTicks))
                result.ready.append({path, name, fromImport});
        }
    };
    look(arrivalFolder, kArrivalPattern, false);
    look(importFolder, kImportPattern, true);

    // Files that left their folder are forgotten, so a new file of the same
    // name is watched afresh.
    sightings_ = std::move(seen);
    refused_.removeIf([this](const QString &path) { return !sightings_.contains(path); });
    return result;
}

}  // namespace qm::queue
