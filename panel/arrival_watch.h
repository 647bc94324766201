// Which arrivals in the input folders a tick may take: a file that another
// program is still writing is left for a later tick, a file that was already
// refused is not taken (nor reported) again until it changes, and a name that
// no path can reach is reported once.
#pragma once

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

namespace qm::panel {

// Ticks after which a file that has stopped short of the size its header
// states is taken all the same: its writer has given up, and the operator
// hears about the broken file instead of never seeing it.
constexpr int kStalledTicks = 20;

// Whether an arrival is complete. `steadyTicks` counts the ticks since its
// size last changed (0 at its first sighting). It is complete once its size
// held still over a tick and reached the size its header states, or once it
// has stalled; a file too short to state a size (or that cannot be read) is
// complete only when stalled, and is then refused as any bad file is.
constexpr bool isArrivalComplete(qint64 size, std::optional<qint64> statedSize, int steadyTicks)
{
    if (steadyTicks < 1)
        return false;
    if (steadyTicks >= kStalledTicks)
        return true;
    return statedSize && size >= *statedSize;
}

struct Arrival {
    QString path;           // full path
    QString name;           // file name as found
    bool fromImport = false;  // found in the import folder (else the arrival folder)
};

struct ArrivalScan {
    bool foundAny = false;  // some arrival was found, complete or not, and not refused
    QList<Arrival> ready;   // complete arrivals, arrival folder first, each by name
    // Names of the input patterns that no path reaches, not reported before:
    // the folder's path and the name with its bytes escaped.
    QStringList unreachable;
};

class ArrivalWatch {
public:
    // Looks at both folders, remembers the size of every arrival for the next
    // tick and returns those that are complete and not refused.
    ArrivalScan scan(const QString &arrivalFolder, const QString &importFolder);

    // An arrival that could neither be handled nor set aside (reported once):
    // passed over until its size or modification time changes or it leaves
    // its folder.
    void refuse(const QString &path);

private:
    struct Sighting {
        qint64 size = 0;
        int steadyTicks = 0;
    };
    struct FileState {
        qint64 size = 0;
        QDateTime modified;
        bool operator==(const FileState &) const = default;
    };
    static FileState stateOf(const QString &path);

    QHash<QString, Sighting> sightings_;
    QHash<QString, FileState> refused_;    // each as it was when refused
    QSet<QString> reportedUnreachable_;
};

}  // namespace qm::panel
