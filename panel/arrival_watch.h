// Which arrivals in the input folders a tick may take: a file that another
// program is still writing is left for a later tick, and a file that was
// already refused is not taken (nor reported) again.
#pragma once

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

namespace qm::queue {

// Ticks after which a file that has stopped short of the size its header
// states is taken all the same: its writer has given up, and the operator
// hears about the broken file instead of never seeing it.
constexpr int kStalledTicks = 20;

// Whether an arrival is complete. `steadyTicks` counts the ticks since its
// size last changed (0 at its first sighting). It is complete once its size
// held still over a tick and reached the size its header states; nothing is
// known of a file too short to state one.
constexpr bool isArrivalComplete(qint64 size, std::optional<qint64> statedSize, int steadyTicks)
{
    if (steadyTicks < 1 || !statedSize)
        return false;
    return size >= *statedSize || steadyTicks >= kStalledTicks;
}

struct Arrival {
    QString path;           // full path
    QString name;           // file name as found
    bool fromImport = false;  // found in the import folder (else the arrival folder)
};

struct ArrivalScan {
    bool foundAny = false;  // some arrival was found, complete or not
    QList<Arrival> ready;   // complete arrivals, arrival folder first, each by name
};

class ArrivalWatch {
public:
    // Looks at both folders, remembers the size of every arrival for the next
    // tick and returns those that are complete and not refused.
    ArrivalScan scan(const QString &arrivalFolder, const QString &importFolder);

    // An arrival that could neither be engraved nor set aside: passed over
    // until it leaves its folder.
    void refuse(const QString &path) { refused_.insert(path); }
    bool isRefused(const QString &path) const { return refused_.contains(path); }

private:
    struct Sighting {
        qint64 size = 0;
        int steadyTicks = 0;
    };
    QHash<QString, Sighting> sightings_;
    QSet<QString> refused_;
};

}  // namespace qm::queue
