/*
 * Keeps an append-only journal of engraving jobs, one JSON object per line, and rebuilds the jobs
 * from it. A start record opens a job under a random id, progress records move its count and row,
 * and an end record closes it. Reading goes through the files from oldest to newest and applies
 * each line to the job with its id, counting lines it cannot use. When the file is full, start()
 * sets it aside as ".1" and writes the open jobs into the new file first. The id of the running
 * job ties start, progress and end together, so they must be called in that order.
 */
#include "journal/job_journal.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonDocument>
#include <QJsonValue>
#include <QRandomGenerator>
#include <QStandardPaths>

#include <algorithm>
#include <array>
#include <cerrno>
#include <utility>

#include "platform/file_system.h"
#include "platform/platform.h"
#include "platform/shared_folder.h"


namespace qm::journal {
namespace {

// The names the records use; the file outlives any one build of the program.
constexpr std::array<std::pair<JobKind, const char *>, 3> kKindNames = {{
    {JobKind::SealImage, "sealImage"},
    {JobKind::DemoSeal, "demoSeal"},
    {JobKind::LightSpotTest, "lightSpotTest"},
}};
constexpr std::array<std::pair<JobOutcome, const char *>, 4> kOutcomeNames = {{
    {JobOutcome::Done, "done"},
    {JobOutcome::StoppedByOperator, "stopped"},
    {JobOutcome::Failed, "failed"},
    {JobOutcome::CutShort, "cutShort"},
}};

// A value missing from the table gives a null string, which valueNamed would not recognise on
// reading, so a new enum value needs its name in the table too.
template <typename Enum, std::size_t N>
QString nameOf(const std::array<std::pair<Enum, const char *>, N> &names, Enum value)
{
    for (const auto &[each, name] : names)
        if (each == value)
            return QString::fromLatin1(name);
    return {};
}

template <typename Enum, std::size_t N>
std::optional<Enum> valueNamed(const std::array<std::pair<Enum, const char *>, N> &names, const QString &text)
{
    for (const auto &[each, name] : names)
        if (text == QLatin1String(name))
            return each;
    return std::nullopt;
}

// startedJob parses times with this same format, so the two must change together.
QString utcNow()
{
    return QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
}

// A file that does not end in "\n" ends in a torn record; the next record
// must begin on a line of its own. Unsure counts as torn: an empty line costs
// nothing.
bool endsInTornLine(const QString &path, qint64 size)
{
    // A missing file has size 0 and needs no line break before its first record.
    if (size <= 0)
        return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || !file.seek(size - 1))
        return true;
    return file.read(1) != "\n";
}

// toInteger gives 0 for a number that is not whole, so 2.5 is compared with 0 and refused, while 0
// itself passes.
bool isInteger(const QJsonValue &value)
{
    return value.isDouble() && value.toDouble() == static_cast<double>(value.toInteger());
}

struct Record {
    QString type;
    QString id;
    QJsonObject fields;
};

// An id is required here because records find their job by it. The type is left for applyRecord to
// judge.
std::optional<Record> recordOf(const QByteArray &line)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(line, &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    Record record{document[QLatin1String("type")].toString(), document[QLatin1String("id")].toString(),
                  document.object()};
    if (record.id.isEmpty())
        return std::nullopt;
    return record;
}

// Kind and totals must be present and well formed, or the record is refused. The other fields fall
// back to empty or 0 when absent. How far the job got is not in a start record; it comes from the
// progress or end records after it.
std::optional<JournalJob> startedJob(const Record &record)
{
    const QJsonObject &fields = record.fields;
    const std::optional<JobKind> kind = valueNamed(kKindNames, fields[QLatin1String("kind")].toString());
    const QJsonValue totalBytes = fields[QLatin1String("totalBytes")];
    const QJsonValue totalRows = fields[QLatin1String("totalRows")];
    const QJsonValue firstRow = fields[QLatin1String("firstRow")];
    const bool firstRowFits = firstRow.isUndefined() || isInteger(firstRow);  // absent before a resume
    if (!kind || !isInteger(totalBytes) || !isInteger(totalRows) || !firstRowFits)
        return std::nullopt;
    JournalJob job;
    job.id = record.id;
    job.startedAt = QDateTime::fromString(fields[QLatin1String("time")].toString(), Qt::ISODateWithMs);
    job.start.kind = *kind;
    job.start.sealFile = fields[QLatin1String("sealFile")].toString();
    job.start.sealSha256 = fields[QLatin1String("sealSha256")].toString();
    job.start.settings = fields[QLatin1String("settings")].toObject();
    job.start.originXmm = fields[QLatin1String("originX")].toDouble();
    job.start.originYmm = fields[QLatin1String("originY")].toDouble();
    job.start.totalBytes = totalBytes.toInteger();
    job.start.totalRows = totalRows.toInt();
    job.start.firstRow = firstRow.toInt();
    job.start.continuesJob = fields[QLatin1String("continues")].toString();
    job.start.jobSha256 = fields[QLatin1String("jobSha256")].toString();
    return job;
}

// Id and time are passed in rather than made here, so that a job carried into a new file keeps its
// own.
QJsonObject startRecord(const QString &id, const QString &time, const JobStart &job)
{
    QJsonObject record{
        {QStringLiteral("type"), QStringLiteral("start")},
        {QStringLiteral("id"), id},
        {QStringLiteral("time"), time},
        {QStringLiteral("kind"), nameOf(kKindNames, job.kind)},
        {QStringLiteral("sealFile"), job.sealFile},
        {QStringLiteral("sealSha256"), job.sealSha256},
        {QStringLiteral("settings"), job.settings},
        {QStringLiteral("originX"), job.originXmm},
        {QStringLiteral("originY"), job.originYmm},
        {QStringLiteral("totalBytes"), job.totalBytes},
        {QStringLiteral("totalRows"), job.totalRows},
        {QStringLiteral("jobSha256"), job.jobSha256},
    };
    // Written only for a resumed job; startedJob reads their absence as row 0 and no earlier job.
    if (job.firstRow != 0 || !job.continuesJob.isEmpty()) {
        record.insert(QStringLiteral("firstRow"), job.firstRow);
        record.insert(QStringLiteral("continues"), job.continuesJob);
    }
    return record;
}

// A progress record, or with an outcome an end record.
QJsonObject reachRecord(const QString &id, const QString &time, std::optional<JobOutcome> outcome,
                        const QString &failureReason, qint64 bytesHanded, int row)
{
    QJsonObject record{{QStringLiteral("type"), outcome ? QStringLiteral("end") : QStringLiteral("progress")},
                       {QStringLiteral("id"), id},
                       {QStringLiteral("time"), time},
                       {QStringLiteral("bytesHanded"), bytesHanded},
                       {QStringLiteral("row"), row}};
    if (outcome)
        record.insert(QStringLiteral("outcome"), nameOf(kOutcomeNames, *outcome));
    // Other outcomes carry no reason, and reading one back gives an empty text.
    if (outcome == JobOutcome::Failed)
        record.insert(QStringLiteral("reason"), failureReason);
    return record;
}

struct Reach {
    qint64 bytesHanded = 0;
    int row = 0;
};

// The count and row of a progress or end record.
std::optional<Reach> reachOf(const QJsonObject &fields)
{
    const QJsonValue bytes = fields[QLatin1String("bytesHanded")];
    const QJsonValue row = fields[QLatin1String("row")];
    if (!isInteger(bytes) || !isInteger(row))
        return std::nullopt;
    return Reach{bytes.toInteger(), row.toInt()};
}

// The jobs read so far, and where each id stands among them.
struct Reading {
    JournalState state;
    // Holds positions rather than pointers, because the vector may move its jobs as it grows.
    QHash<QString, std::size_t> indexOf;
};

// Applies one record to its job; false when the record has no known form.
// Progress and end records of a job that ended, or whose start is not in
// the journal, change nothing. A start record of a job already read (taken
// over into a new file) begins that job again where it stood.
bool applyRecord(const Record &record, Reading &reading)
{
    std::vector<JournalJob> &jobs = reading.state.jobs;
    if (record.type == QLatin1String("start")) {
        std::optional<JournalJob> job = startedJob(record);
        if (!job)
            return false;
        const auto known = reading.indexOf.constFind(job->id);
        if (known != reading.indexOf.constEnd()) {
            // Replacing the entry drops the outcome read earlier, so the progress or end record
            // that follows in the new file is applied again. The job keeps its place in the order.
            jobs[*known] = std::move(*job);
        } else {
            reading.indexOf.insert(job->id, jobs.size());
            jobs.push_back(std::move(*job));
        }
        return true;
    }
    const bool isEnd = record.type == QLatin1String("end");
    if (!isEnd && record.type != QLatin1String("progress"))
        return false;
    const std::optional<Reach> reach = reachOf(record.fields);
    const std::optional<JobOutcome> outcome =
        isEnd ? valueNamed(kOutcomeNames, record.fields[QLatin1String("outcome")].toString()) : std::nullopt;
    // An end record with an unknown outcome is refused whole; its count and row are not taken
    // either.
    if (!reach || (isEnd && !outcome))
        return false;
    const auto known = reading.indexOf.constFind(record.id);
    // Checked after the form, so a malformed record counts as skipped even when its job is
    // unknown. A well-formed one that comes too late is ignored without being counted.
    if (known == reading.indexOf.constEnd() || !jobs[*known].unfinished())
        return true;
    JournalJob &job = jobs[*known];
    job.bytesHanded = reach->bytesHanded;
    job.row = reach->row;
    if (isEnd) {
        job.outcome = outcome;
        job.failureReason = record.fields[QLatin1String("reason")].toString();
    }
    return true;
}

// Splitting "a\nb\nc" gives three pieces: a and b are applied, and c, which has no line end, is
// counted as skipped. Blank lines are passed over uncounted, since appendBytes may add one when it
// cannot tell whether the last line is torn.
void parseInto(Reading &reading, const QByteArray &bytes)
{
    QList<QByteArray> lines = bytes.split('\n');
    // The piece after the last "\n": empty, or a record whose end never
    // reached the file.
    if (!lines.takeLast().isEmpty())
        ++reading.state.skippedLines;
    for (const QByteArray &line : std::as_const(lines)) {
        if (line.trimmed().isEmpty())
            continue;
        const std::optional<Record> record = recordOf(line);
        if (!record || !applyRecord(*record, reading))
            ++reading.state.skippedLines;
    }
}

// Moves the jobs out, so the reading must not be used afterwards. The last job is the one whose id
// first appeared last.
JournalState finished(Reading &reading)
{
    JournalState state = std::move(reading.state);
    if (!state.jobs.empty())
        state.lastJob = state.jobs.back();
    return state;
}

// Whether a job changed anything of its seal: one stopped or failed before
// its first byte was handed on did not.
bool leftItsMark(const JournalJob &job)
{
    // A job cut short or still unfinished counts as having left a mark even at 0 bytes, because
    // the program may have ended before it could record what was sent.
    const bool endedEarly = job.outcome == JobOutcome::StoppedByOperator || job.outcome == JobOutcome::Failed;
    return !(endedEarly && job.bytesHanded <= 0);
}

}  // namespace


// The order of the files matters: each ".1" comes before the file that replaced it, and former
// files come before the current one. Reversed, progress would be met before its start, and an old
// start record would undo a newer state.
JournalState readJournal(const QString &filePath, const QStringList &formerFiles)
{
    Reading reading;
    QStringList files;
    for (const QString &former : formerFiles)
        files << former + QStringLiteral(".1") << former;
    files << filePath + QStringLiteral(".1") << filePath;
    for (const QString &path : std::as_const(files)) {
        QFile file(path);
        // A missing file is normal, for instance before the first rotation.
        if (!file.exists())
            continue;
        if (!file.open(QIODevice::ReadOnly)) {
            // A fresh state is returned so that the caller gets the error alone and not a partial
            // list of jobs.
            JournalState state;
            state.error = QString::fromUtf8("無法讀取雕刻記錄 %1：%2").arg(path, file.errorString());
            return state;
        }
        parseInto(reading, file.readAll());
        if (file.error() != QFileDevice::NoError) {
            JournalState state;
            state.error = QString::fromUtf8("無法讀取雕刻記錄 %1：%2").arg(path, file.errorString());
            return state;
        }
    }
    return finished(reading);
}

// A seal is open when its newest job that left a mark did not end whole. Say seal A has job 0 cut
// short, job 1 done and job 2 stopped at 0 bytes: job 2 is passed over, job 1 is the newest, and A
// is not open. Without job 1, job 0 would be returned.
std::vector<JournalJob> openJobs(const JournalState &journal)
{
    // The newest job that left its mark on each seal content, in journal order.
    QHash<QString, std::size_t> newestOf;
    for (std::size_t i = 0; i < journal.jobs.size(); ++i) {
        const JournalJob &job = journal.jobs[i];
        if (job.start.sealSha256.isEmpty() || job.start.kind == JobKind::LightSpotTest || !leftItsMark(job))
            continue;
        // Inserting an existing key overwrites its index, so the later job wins. The kind is part
        // of the key, which keeps a demo seal and an image file with equal digests apart.
        newestOf.insert(nameOf(kKindNames, job.start.kind) + QLatin1Char(':') + job.start.sealSha256, i);
    }
    // A QHash has no defined order; sorting the indices brings back journal order, which
    // carryOpenJobs relies on when it drops the oldest.
    std::vector<std::size_t> newest(newestOf.cbegin(), newestOf.cend());
    std::sort(newest.begin(), newest.end());
    std::vector<JournalJob> open;
    for (std::size_t i : newest)
        if (!journal.jobs[i].endedWhole())
            open.push_back(journal.jobs[i]);
    return open;
}

JobJournal::JobJournal(QString filePath, qint64 rotateAtBytes)
    : filePath_(std::move(filePath)), rotateAtBytes_(rotateAtBytes)
{
}

JournalState JobJournal::read() const
{
    return readJournal(filePath_, formerFile_.isEmpty() ? QStringList() : QStringList{formerFile_});
}

// False has two meanings. If the record could not be written, no job is running and progress() and
// end() will refuse. If only the rotation failed, the job is recorded and running, and error()
// text aside, its later records are written as usual.
bool JobJournal::start(const JobStart &job)
{
    error_.clear();
    jobId_.clear();
    const bool rotated = rotateIfFull();
    const QString rotationError = error_;
    // Padded to 16 hex digits, so 0xab becomes 00000000000000ab and ids have one length.
    const QString id =
        QString::number(QRandomGenerator::global()->generate64(), 16).rightJustified(16, QLatin1Char('0'));
    if (!append(startRecord(id, utcNow(), job), Durability::Disk))
        return false;
    jobId_ = id;
    error_ = rotationError;
    return rotated;
}

bool JobJournal::progress(qint64 bytesHanded, int row)
{
    error_.clear();
    if (jobId_.isEmpty()) {
        error_ = QString::fromUtf8("雕刻記錄 %1 中沒有進行中的雕刻").arg(filePath_);
        return false;
    }
    // Progress is only handed to the system, not forced to disk: it outlives a crash of the
    // program, though perhaps not a power cut, and spares a disk sync at each record.
    return append(reachRecord(jobId_, utcNow(), std::nullopt, {}, bytesHanded, row), Durability::System);
}

bool JobJournal::end(JobOutcome outcome, const QString &failureReason, qint64 bytesHanded, int row)
{
    error_.clear();
    if (jobId_.isEmpty()) {
        error_ = QString::fromUtf8("雕刻記錄 %1 中沒有進行中的雕刻").arg(filePath_);
        return false;
    }
    const bool written = append(reachRecord(jobId_, utcNow(), outcome, failureReason, bytesHanded, row), Durability::Disk);
    // Cleared even when the write failed, so the job cannot be ended twice. The journal then still
    // shows it as unfinished.
    jobId_.clear();
    return written;
}

// Closes a job left over from an earlier run under that job's own id, repeating the last count and
// row known of it. It is refused while a job of this object is running.
bool JobJournal::endCutShort(const JournalJob &job)
{
    error_.clear();
    if (!jobId_.isEmpty()) {
        error_ = QString::fromUtf8("雕刻記錄 %1 中已有進行中的雕刻").arg(filePath_);
        return false;
    }
    return append(reachRecord(job.id, utcNow(), JobOutcome::CutShort, {}, job.bytesHanded, job.row),
                  Durability::Disk);
}

// Returns true when there is nothing to do, which includes a limit of 0 or less. Otherwise the
// steps run as read, delete the older file, rename, carry over; a failure stops the sequence at
// that point.
bool JobJournal::rotateIfFull()
{
    const QFileInfo info(filePath_);
    if (rotateAtBytes_ <= 0 || !info.exists() || info.size() < rotateAtBytes_)
        return true;
    // Read before anything moves: a journal that cannot be read is not set
    // aside, so that the older file's open jobs are not lost with it.
    const JournalState whole = read();
    if (!whole.error.isEmpty()) {
        error_ = whole.error;
        return false;
    }
    const QString older = filePath_ + QStringLiteral(".1");
    QFile olderFile(older);
    // QFile::rename does not overwrite an existing file, so the older one has to go first.
    if (olderFile.exists() && !olderFile.remove()) {
        error_ = QString::fromUtf8("無法刪除較舊的雕刻記錄 %1：%2").arg(older, olderFile.errorString());
        return false;
    }
    QFile current(filePath_);
    if (!current.rename(older)) {
        error_ = QString::fromUtf8("無法將雕刻記錄 %1 改名為 %2：%3").arg(filePath_, older, current.errorString());
        return false;
    }
    // After the rename nothing exists at filePath_; carrying the jobs over creates the new file
    // there.
    return carryOpenJobs(whole);
}

// The next rotation deletes the file just set aside, so a job still open must be written again
// into the new one or it would be lost then.
bool JobJournal::carryOpenJobs(const JournalState &setAside)
{
    std::vector<JournalJob> open = openJobs(setAside);
    // A job cut short that no start has told of yet is carried too.
    for (const JournalJob &job : setAside.jobs)
        if (job.unfinished() && (job.start.sealSha256.isEmpty() || job.start.kind == JobKind::LightSpotTest))
            open.push_back(job);
    // Keeps the end of the list: with two jobs more than kCarriedJobs, skipped is 2 and the first
    // two are left out. The size is compared first because the unsigned subtraction would wrap
    // around.
    const std::size_t skipped = open.size() > std::size_t(kCarriedJobs) ? open.size() - kCarriedJobs : 0;
    QByteArray bytes;
    for (std::size_t i = skipped; i < open.size(); ++i) {
        const JournalJob &job = open[i];
        // Each job takes two records, since a start record does not hold its progress. With an
        // outcome the second is an end record; without one it is a progress record and the job
        // stays unfinished.
        const QJsonObject records[] = {
            startRecord(job.id, job.startedAt.toString(Qt::ISODateWithMs), job.start),
            reachRecord(job.id, utcNow(), job.outcome, job.failureReason, job.bytesHanded, job.row)};
        for (const QJsonObject &record : records)
            bytes += QJsonDocument(record).toJson(QJsonDocument::Compact) + '\n';
    }
    // The records go out in one append, so they share one sync. With no open jobs no file is made,
    // and that counts as success.
    return bytes.isEmpty() || appendBytes(bytes, Durability::Disk);
}

// Compact JSON escapes line breaks inside strings, so a record takes up exactly one line, as
// parseInto expects.
bool JobJournal::append(const QJsonObject &record, Durability durability)
{
    return appendBytes(QJsonDocument(record).toJson(QJsonDocument::Compact) + '\n', durability);
}

bool JobJournal::appendBytes(const QByteArray &records, Durability durability)
{
    const QFileInfo info(filePath_);
    const QString folder = info.absolutePath();
    if (!QDir().mkpath(folder)) {
        error_ = QString::fromUtf8("無法寫入雕刻記錄 %1：無法建立資料夾 %2").arg(filePath_, folder);
        return false;
    }
    // Must be asked before opening, because opening for append may create the file.
    const bool isNew = !info.exists();
    // The line break that closes a torn line goes into the same write as the records, so the new
    // record does not run into the old remains.
    const QByteArray bytes = (endsInTornLine(filePath_, info.size()) ? QByteArray("\n") : QByteArray()) + records;

    QFile file(filePath_);
    const bool opened = platform::openSharedFileForAppend(file);
    // A new journal in a group's folder is the group's to write, whichever
    // account began it (its set-aside ".1" keeps that, being renamed).
    if (opened && isNew)
        platform::shareWithFolderGroup(filePath_);
    // Each step runs only if the one before it succeeded. A short write counts as a failure, and
    // flush must come before the sync, which cannot reach bytes still in QFile's buffer.
    const bool written = opened && file.write(bytes) == bytes.size() && file.flush() &&
                         (durability == Durability::System || platform::syncFileToDisk(file));
    if (!written) {
        // A failed sync may leave no error in the QFile, so the system's last error is used
        // instead.
        const QString reason = file.error() != QFileDevice::NoError ? file.errorString() : qt_error_string(errno);
        error_ = QString::fromUtf8("無法寫入雕刻記錄 %1：%2").arg(filePath_, reason);
        return false;
    }
    // Syncing a file need not save its name in the folder, so a new journal's folder entry is
    // synced too.
    if (isNew && durability == Durability::Disk)
        platform::syncFolderEntry(folder);
    return true;
}

// The first record of a job is due at once; after that the interval must have passed. With the
// last record at 5000, a time of 4000 is due immediately, while 5000 plus the interval is the
// first due time going forward.
bool progressRecordDue(qint64 nowMs, std::optional<qint64> lastProgressAtMs)
{
    if (!lastProgressAtMs)
        return true;
    // A clock behind the last record (a timer restarted) begins a new second.
    return nowMs < *lastProgressAtMs || nowMs - *lastProgressAtMs >= kProgressRecordIntervalMs;
}


// Only puts the path together; the folder is made by appendBytes when a record is first written.
QString defaultJournalPath()
{
    return platform::pcDataFolder() + QStringLiteral("/jobs.journal");
}

QString formerJournalPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/Velquist/QmLaser/jobs.journal");
}

}  // namespace qm::journal
