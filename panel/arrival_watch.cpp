/*
 * Each scan lists both input folders, compares every file's size with the one kept from the scan
 * before, and reports the files that are complete. The tables built during a scan replace the
 * members at its end, so one call counts as one tick. refuse() works on later scans: it records a
 * file's state, and scan() passes over that path while the state still matches.
 */
#include "panel/arrival_watch.h"

#include <QDir>
#include <QFileInfo>

#include "jobs/seal_bitmap.h"
#include "panel/input_folders.h"

namespace qm::panel {

ArrivalScan ArrivalWatch::scan(const QString &arrivalFolder, const QString &importFolder)
{
    ArrivalScan result;
    QHash<QString, Sighting> seen;
    QSet<QString> unreachable;
    const auto look = [&](const QString &folder, QLatin1StringView pattern, bool fromImport) {
        const QDir dir(folder);
        for (const QString &name : findPlainFiles(folder, pattern)) {
            const QString path = dir.filePath(name);
            const QFileInfo info(path);
            Sighting sighting{info.size(), 0};
            const auto previous = sightings_.constFind(path);
            // A changed size starts the count again: sizes 10, 10, 10, 12 over four scans give
            // steadyTicks 0, 1, 2, 0.
            if (previous != sightings_.cend() && previous->size == sighting.size)
                sighting.steadyTicks = previous->steadyTicks + 1;
            // Recorded before the refusal check, because the clean-up at the end drops every
            // refusal whose path has no sighting; a file passed over needs one too.
            seen.insert(path, sighting);
            const auto refused = refused_.constFind(path);
            if (refused != refused_.cend()) {
                if (*refused == FileState{info.size(), info.lastModified()})
                    continue;  // reported already; a file passed over is no arrival
                refused_.erase(refused);  // changed since: taken afresh
            }
            result.foundAny = true;
            if (isArrivalComplete(sighting.size, qm::jobs::statedBitmapSize(path), sighting.steadyTicks))
                result.ready.append({path, name, fromImport});
        }
        for (const QString &name : findUnreachableNames(folder, pattern)) {
            const QString shown = dir.filePath(name);
            // Names already reported are kept as well, or the scan after next would report them
            // again.
            unreachable.insert(shown);
            if (!reportedUnreachable_.contains(shown))
                result.unreachable.append(shown);
        }
    };
    look(arrivalFolder, kArrivalPattern, false);
    look(importFolder, kImportPattern, true);

    // Files that left their folder are forgotten, so a new file of the same
    // name is watched (and reported) afresh.
    sightings_ = std::move(seen);
    // Has to follow the assignment above, since it tests against this scan's sightings.
    refused_.removeIf([this](const auto &entry) { return !sightings_.contains(entry.key()); });
    reportedUnreachable_ = std::move(unreachable);
    return result;
}

void ArrivalWatch::refuse(const QString &path)
{
    refused_.insert(path, stateOf(path));
}

ArrivalWatch::FileState ArrivalWatch::stateOf(const QString &path)
{
    const QFileInfo info(path);
    return {info.size(), info.lastModified()};
}

}  // namespace qm::panel
