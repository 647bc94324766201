// The job journal: every engraving job appends its start, its progress and
// its end to one file, one JSON object a line, so that after a crash or a
// power loss the program can tell which job was cut short and how far it went.
#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <optional>
#include <vector>

namespace qm::journal {

enum class JobKind { SealImage, DemoSeal, LightSpotTest };
// CutShort: the program ended during the job (killed, crashed, the power
// lost); written at its next start, once the operator has been told.
enum class JobOutcome { Done, StoppedByOperator, Failed, CutShort };

// What a job is, as its start record keeps it.
struct JobStart {
    JobKind kind = JobKind::SealImage;
    QString sealFile;    // empty for the demo seal and the light-spot test
    QString sealSha256;  // hex digest of the seal file's content; empty without a file
    QJsonObject settings;  // every setting the job used: name -> string or number
    double originXmm = 0;
    double originYmm = 0;
    qint64 totalBytes = 0;  // M
    int totalRows = 0;      // R
    // A resumed job: the raster row it begins at, and the id of the job it
    // goes on with. 0 and empty for a job from its first row.
    int firstRow = 0;
    QString continuesJob;
    // Hex SHA-256 of the whole job's bytes from its first row, as built when
    // it started (a resumed job keeps its first job's): a job may go on only
    // while it is built into the same bytes. Empty in records of builds
    // that did not keep it.
    QString jobSha256;
};

// A job of the journal, as its records tell it.
struct JournalJob {
    QString id;
    QDateTime startedAt;  // UTC
    JobStart start;
    // From the last progress or end record: bytes handed to the system (N)
    // and the row they reached; 0 until the first such record.
    qint64 bytesHanded = 0;
    int row = 0;
    std::optional<JobOutcome> outcome;  // none: the job was cut short
    QString failureReason;

    // No end record: the program ended during the job.
    bool unfinished() const { return !outcome.has_value(); }
    bool endedWhole() const { return outcome == JobOutcome::Done; }
};

struct JournalState {
    std::vector<JournalJob> jobs;       // in the order of their start records
    std::optional<JournalJob> lastJob;  // none when the journal holds no start record
    int skippedLines = 0;  // torn or damaged lines, and records of no known form
    QString error;         // a file of the journal exists but cannot be read
};

// Reads the whole journal: the file set aside (filePath + ".1"), then the
// file itself; before them, the files of `formerFiles` (a journal that an
// earlier build kept elsewhere, and its ".1"). A missing file is an empty
// journal, not an error.
JournalState readJournal(const QString &filePath, const QStringList &formerFiles = {});

// The jobs of the journal that did not end whole, each the newest job of
// its seal's content (kind and digest) that counts: a job that was stopped
// or failed before its first byte was handed on changes nothing of its
// seal, and a later whole job of the same content ends the earlier. Jobs
// without content (the light-spot test) are not among them.
std::vector<JournalJob> openJobs(const JournalState &journal);

// Appends a job's records to the journal file. Start and end records are on
// the disk when their call returns; progress records only reach the system.
// No call throws: a failed one returns false, and error() names the file and
// the reason.
class JobJournal {
public:
    static constexpr qint64 kDefaultRotateAtBytes = 1024 * 1024;

    // The most jobs that a new file takes over from the one set aside.
    static constexpr int kCarriedJobs = 200;

    // Before a start record, a journal of rotateAtBytes or more is renamed to
    // filePath + ".1" (replacing the older one), and a new file begun with
    // the records of the open jobs (openJobs, the newest kCarriedJobs), so
    // that setting files aside never forgets a seal that can go on.
    explicit JobJournal(QString filePath, qint64 rotateAtBytes = kDefaultRotateAtBytes);

    // A journal that an earlier build kept elsewhere: read with this one
    // (read()), never written.
    void setFormerFile(const QString &filePath) { formerFile_ = filePath; }
    JournalState read() const;

    // Begins a job under a new id, once its start record is on the disk: a
    // start record that could not be written leaves no job open. Also false
    // when the full journal could not be set aside; the start record is
    // then still written to it.
    bool start(const JobStart &job);
    bool progress(qint64 bytesHanded, int row);
    // The failure reason is kept only for JobOutcome::Failed.
    bool end(JobOutcome outcome, const QString &failureReason, qint64 bytesHanded, int row);
    // Ends a job that an earlier run left without an end record, at its last
    // count, so that the next start does not tell of it again. No job of
    // this journal may be open.
    bool endCutShort(const JournalJob &job);

    QString jobId() const { return jobId_; }  // empty when no job is open
    QString filePath() const { return filePath_; }
    QString error() const { return error_; }

private:
    enum class Durability { System, Disk };
    bool append(const QJsonObject &record, Durability durability);
    bool appendBytes(const QByteArray &records, Durability durability);
    bool rotateIfFull();
    bool carryOpenJobs(const JournalState &setAside);

    QString filePath_;
    QString formerFile_;
    qint64 rotateAtBytes_;
    QString jobId_;
    QString error_;
};

constexpr qint64 kProgressRecordIntervalMs = 1000;

// Whether a running job's progress gets a record at nowMs (a monotonic
// clock, in milliseconds), the last progress record having been written at
// lastProgressAtMs: at most once a second. A job's end always gets its
// record, which the recorder writes with the final count.
bool progressRecordDue(qint64 nowMs, std::optional<qint64> lastProgressAtMs);

// The journal in the PC's data folder (platform::pcDataFolder()): one for every
// user of the PC, as the input folders and the machine are.
QString defaultJournalPath();
// Where earlier builds kept the journal: the user's own data folder.
QString formerJournalPath();

}  // namespace qm::journal
