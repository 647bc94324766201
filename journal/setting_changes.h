// The settings of a job that is to go on and that are no longer as they
// were: told in the captions and values the operator knows them by.
#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

#include <vector>

#include "journal/job_journal.h"

namespace qm::journal {

// The captions the operator knows the choices by, in the window's order.
struct SettingWords {
    QStringList carvingModes;  // by gradeMode
    QStringList jigPoints;     // by position type
    // By the journal's key: the captions of the settings that a control of
    // the window shows, as it shows them.
    QHash<QString, QString> captions;
};

// A setting of the interrupted job that is not as it was: its caption and
// both values as the window shows them ("水平位置", "104.00", "105.00").
struct SettingChange {
    QString key;  // the journal's name, for the log
    QString caption;
    QString was;
    QString now;
    QString wasRaw, nowRaw;  // as the journal writes them
    QString text() const;     // "水平位置 104.00 → 105.00"
    QString logText() const;  // "referenceX 104.00 -> 105.00"
};

// The settings and origin of `was` that `now` does not keep. The origin is
// named only when no setting that places the seal explains it.
std::vector<SettingChange> settingChanges(const JobStart &was, const JobStart &now, const SettingWords &words);

}  // namespace qm::journal
