// Going on with a seal whose job did not end whole, without the window: the
// seal on offer and the open job it can go on with, the whole job rebuilt
// with today's settings and checked against the one cut short, and what the
// question of the row shows.
#pragma once

#include <QImage>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "jobs/job_encoding.h"
#include "jobs/job_rows.h"
#include "jobs/raster_job.h"
#include "journal/job_journal.h"
#include "journal/journalled_job.h"
#include "journal/setting_changes.h"
#include "link/line_rate.h"

namespace qm::journal {

// Whether the seal of this kind and content (SHA-256, hex) can go on from
// the journal's last job: the same seal, a raster job with rows, not ended
// whole, and either cut short by the program's end or stopped or failed
// after some of it went out (one that sent nothing is started afresh).
bool canResume(const JournalJob &last, JobKind kind, const QString &sealSha256);

// Bytes a failed line may have lost: what the system still held for it (at
// most half a second of the line) and as much again in the device.
constexpr std::size_t kBytesALineMayLose = link::kLineBytesPerSecond;

// The row to propose for going on with `last`, whose whole job (from its
// first row) has the layout `wholeJob`: the row that holds the last byte
// handed to the system, which the machine may have burned. After a failure,
// and after the program ended mid-job, the bytes the line may not have
// delivered are not counted as burned. -1 when the
// job has no rows.
int proposedResumeRow(const JournalJob &last, const jobs::JobLayout &wholeJob);

// The whole job's burn preview (its raster framed by one outline pixel)
// with the raster rows above `firstRow`, already sent, tinted apart from
// the rows to come.
QImage resumePreview(const QImage &preview, int firstRow);

// Whether any of the open jobs could go on at all, before a seal's file is
// read.
bool anyResumable(const std::vector<JournalJob> &open);
// The newest open job that the seal can go on with (openJobs keeps one a
// content).
std::optional<JournalJob> resumableJob(const std::vector<JournalJob> &open, const JobSeal &seal);

// Where the seal image of a job is now: where the job read it, or the first
// of `queueFiles` (paths, listed only when asked) that holds the same
// content. Empty when it is gone or the job had no seal image.
QString sealFileNow(const JournalJob &job, const std::function<QStringList()> &queueFiles);

// What a job is rebuilt from: the settings and encoder in force, the demo
// seal's size (mm), and the largest grade map a seal image may build (0: no
// limit).
struct ResumeInputs {
    jobs::JobSettings settings;
    jobs::JobEncoder encoder;
    SettingWords words;
    double demoWidth = 0, demoHeight = 0;
    int64_t byteLimit = 0;
};

// A seal's job made ready to go on: the whole job as it is built now, what
// the question of the row shows; or why it cannot go on.
struct ResumePlan {
    JournalledRasterJob whole;  // from its first row
    QString continuesJob;       // the id of the job it goes on with
    QString refusal;            // for the operator; empty when the job can go on
    QString refusalLog;         // the same for the log
    // The question of the row.
    QString subject;
    QString howFar;
    int proposedRow = 0;
    int totalRows = 0;
    QImage preview;  // the whole job's burn preview
    bool canGoOn() const { return refusal.isEmpty(); }
    // The job that goes on from raster row `row`, cut from the whole job.
    JournalledRasterJob jobFrom(int row) const { return whole.fromRow(row, continuesJob); }
};

// The whole job as it would be built now must be the one cut short: the
// same settings and origin, the same size from the row it began at and,
// when the journal kept it, the same digest of its bytes.
ResumePlan planResume(const JobSeal &seal, const JournalJob &last, const ResumeInputs &inputs);

}  // namespace qm::journal
