// What the operator is told of a job of the journal: how far it went, and
// at start-up, of the job the program did not see to its end.
#pragma once

#include <QString>
#include <QtGlobal>

#include "journal/job_journal.h"

namespace qm::journal {

// "已送出 M 位元組中的 N，第 r 列，共 R 列" (rows counted from 1), or only
// the bytes for a job without rows.
QString howFarText(qint64 bytesHanded, qint64 totalBytes, int row, int totalRows);

// What is said at start-up of the job the journal shows cut short: the log
// line, and the box's text. `fileNow` is where its seal image is now (empty
// when it is gone or the job had none).
QString cutShortLogLine(const JournalJob &job, const QString &fileNow);
QString cutShortBoxText(const JournalJob &job, const QString &fileNow, bool automaticSwitchedOff);

}  // namespace qm::journal
