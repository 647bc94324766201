// Going on with a raster job that did not end whole: which job of the journal
// a seal can go on with, the settings that must be as they were, the row to
// propose, and how the rows already sent look apart from those to come.
#pragma once

#include <QImage>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <vector>

#include "jobs/job_journal.h"
#include "jobs/job_rows.h"
#include "jobs/seal_job_plan.h"
#include "link/line_rate.h"

namespace qm::jobs {

// What the journal keeps of a job about to be sent: its start record (the
// window fills in the bytes once the job is encoded) and where its rows
// begin among its records.
struct JournalledJob {
    JobStart start;
    std::vector<RowStart> rows;
};

// The settings that place and shape the burn of a raster job (seal image or
// demo seal), under the names of JobSettings, with the seal's size on the
// machine: the carving mode, the powers and speed, the jig point, and the
// settings of the carving mode (double speed, or the slope's powers and, for
// a seal image, its width), as jobs/job_setting_table.h describes them.
QJsonObject rasterJobSettings(JobKind kind, const JobSettings &settings, double sealWidth, double sealHeight);
// The same for the light-spot test, which draws its grid at `testPitch`.
QJsonObject lightSpotSettings(const JobSettings &settings, double sealWidth, double sealHeight, double testPitch);

// The captions the operator knows the choices by, in the window's order.
struct SettingWords {
    QStringList carvingModes;  // by gradeMode
    QStringList jigPoints;     // by position type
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
// handed to the system, which the machine may have burned. After a failure
// the bytes the line may have lost are not counted as burned. -1 when the
// job has no rows.
int proposedResumeRow(const JournalJob &last, const JobLayout &wholeJob);

// "已送出 M 位元組中的 N，第 r 列，共 R 列" (rows counted from 1), or only
// the bytes for a job without rows.
QString howFarText(qint64 bytesHanded, qint64 totalBytes, int row, int totalRows);

// The whole job's burn preview (its raster framed by one outline pixel)
// with the raster rows above `firstRow`, already sent, tinted apart from
// the rows to come.
QImage resumePreview(const QImage &preview, int firstRow);

// Hex SHA-256 of a 1-bit image's size and pixels: the content of a seal
// that has no file (the demo seal).
QString imageSha256(const QImage &image);

// What is said at start-up of the job the journal shows cut short: the log
// line, and the box's text. `fileNow` is where its seal image is now (empty
// when it is gone or the job had none).
QString cutShortLogLine(const JournalJob &job, const QString &fileNow);
QString cutShortBoxText(const JournalJob &job, const QString &fileNow, bool automaticSwitchedOff);

}  // namespace qm::jobs
