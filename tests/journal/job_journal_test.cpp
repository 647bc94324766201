// The job journal: the last job read back from its records, torn and damaged
// lines, rotation, the progress throttle, and a writer killed mid-job.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <QTemporaryDir>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "jobs/seal_digest.h"
#include "journal/job_journal.h"

#ifdef Q_OS_UNIX
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>
#endif

using namespace qm::jobs;
using namespace qm::journal;

namespace {

JobStart sealJob()
{
    JobStart job;
    job.kind = JobKind::SealImage;
    job.sealFile = QStringLiteral("C:/Seals/王小明.bmp");
    job.sealSha256 = QStringLiteral("ab12");
    job.settings = QJsonObject{{QStringLiteral("Speed"), 100}, {QStringLiteral("Power"), QStringLiteral("80")}};
    job.originXmm = 12.5;
    job.originYmm = -3.25;
    job.totalBytes = 48000;
    job.totalRows = 240;
    return job;
}

std::string text(const QString &value)
{
    return value.toStdString();
}

class JobJournalTest : public ::testing::Test {
protected:
    QTemporaryDir folder;
    QString path = folder.filePath(QStringLiteral("jobs.journal"));

    void appendRaw(const QByteArray &bytes) const
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Append));
        ASSERT_EQ(file.write(bytes), bytes.size());
    }
    QByteArray contents(const QString &file) const
    {
        QFile in(file);
        return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
    }
    // The last job, which the test expects to be there.
    JournalJob lastJob(const QString &file) const
    {
        const JournalState state = readJournal(file);
        EXPECT_TRUE(state.error.isEmpty()) << text(state.error);
        EXPECT_TRUE(state.lastJob.has_value()) << text(file);
        return state.lastJob.value_or(JournalJob{});
    }
};

TEST_F(JobJournalTest, EachJobReadsBackAsItsRecordsTellIt)
{
    const JournalState empty = readJournal(path);
    EXPECT_FALSE(empty.lastJob.has_value());
    EXPECT_TRUE(empty.error.isEmpty()) << "a journal not yet written is no error";

    struct Case {
        const char *name;
        JobKind kind;
        JobOutcome outcome;
        const char *reason;
        const char *keptReason;
    };
    // One journal for all rows: each row's job must be read as the last one.
    const std::vector<Case> cases = {
        {"seal image done", JobKind::SealImage, JobOutcome::Done, "", ""},
        {"demo seal stopped", JobKind::DemoSeal, JobOutcome::StoppedByOperator, "ignored", ""},
        {"spot test failed", JobKind::LightSpotTest, JobOutcome::Failed, "連接埠已關閉", "連接埠已關閉"},
    };
    JobJournal journal(path);
    for (const Case &c : cases) {
        JobStart start = sealJob();
        start.kind = c.kind;
        const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-1);
        ASSERT_TRUE(journal.start(start)) << c.name << ": " << text(journal.error());
        const QString id = journal.jobId();
        ASSERT_TRUE(journal.progress(20000, 100)) << c.name;
        ASSERT_TRUE(journal.end(c.outcome, QString::fromUtf8(c.reason), 30000, 150)) << c.name;
        EXPECT_TRUE(journal.jobId().isEmpty()) << c.name;

        const JournalJob job = lastJob(path);
        EXPECT_EQ(job.id, id) << c.name;
        EXPECT_TRUE(job.startedAt.isValid() && job.startedAt.timeSpec() == Qt::UTC && job.startedAt >= before)
            << c.name << ": " << text(job.startedAt.toString(Qt::ISODateWithMs));
        EXPECT_EQ(job.start.kind, c.kind) << c.name;
        EXPECT_EQ(job.start.sealFile, start.sealFile) << c.name;
        EXPECT_EQ(job.start.sealSha256, start.sealSha256) << c.name;
        EXPECT_EQ(job.start.settings, start.settings) << c.name;
        EXPECT_EQ(job.start.originXmm, 12.5) << c.name;
        EXPECT_EQ(job.start.originYmm, -3.25) << c.name;
        EXPECT_EQ(job.start.totalBytes, 48000) << c.name;
        EXPECT_EQ(job.start.totalRows, 240) << c.name;
        EXPECT_EQ(job.bytesHanded, 30000) << c.name << ": the end record carries the final count";
        EXPECT_EQ(job.row, 150) << c.name;
        EXPECT_EQ(job.outcome, c.outcome) << c.name;
        EXPECT_EQ(job.failureReason, QString::fromUtf8(c.keptReason)) << c.name;
    }
    EXPECT_TRUE(contents(path).endsWith('\n'));
    EXPECT_EQ(contents(path).count('\n'), 9);
}

TEST_F(JobJournalTest, AJobWithoutEndIsUnfinishedAtItsLastProgress)
{
    JobJournal journal(path);
    ASSERT_TRUE(journal.start(sealJob()));
    ASSERT_TRUE(journal.progress(1920, 10));
    ASSERT_TRUE(journal.progress(3840, 21));

    const JournalJob job = lastJob(path);
    EXPECT_TRUE(job.unfinished());
    EXPECT_EQ(job.bytesHanded, 3840);
    EXPECT_EQ(job.row, 21);
    EXPECT_EQ(job.start.totalBytes, 48000);
}

// A resumed job says where it begins and which job it goes on with; a job
// that an earlier run left open is ended as cut short at its last count,
// after which it is no longer unfinished but still not whole.
TEST_F(JobJournalTest, AResumedJobAndAJobCutShortReadBack)
{
    JobJournal journal(path);
    ASSERT_TRUE(journal.start(sealJob()));
    const QString first = journal.jobId();
    ASSERT_TRUE(journal.progress(1920, 10));
    EXPECT_TRUE(lastJob(path).start.continuesJob.isEmpty()) << "a job from its first row continues nothing";
    EXPECT_EQ(lastJob(path).start.firstRow, 0);

    // The next run finds it open.
    JobJournal nextRun(path);
    const JournalJob cutShort = lastJob(path);
    ASSERT_TRUE(nextRun.endCutShort(cutShort)) << text(nextRun.error());
    const JournalJob told = lastJob(path);
    EXPECT_EQ(told.id, first);
    EXPECT_FALSE(told.unfinished());
    EXPECT_FALSE(told.endedWhole());
    EXPECT_EQ(told.outcome, JobOutcome::CutShort);
    EXPECT_EQ(told.bytesHanded, 1920);
    EXPECT_EQ(told.row, 10);

    JobStart resumed = sealJob();
    resumed.firstRow = 10;
    resumed.continuesJob = first;
    ASSERT_TRUE(nextRun.start(resumed));
    EXPECT_FALSE(nextRun.endCutShort(lastJob(path))) << "not while a job of its own is open";
    ASSERT_TRUE(nextRun.end(JobOutcome::Done, {}, 30000, 239));
    const JournalJob done = lastJob(path);
    EXPECT_EQ(done.start.firstRow, 10);
    EXPECT_EQ(done.start.continuesJob, first);
    EXPECT_TRUE(done.endedWhole());
}

TEST_F(JobJournalTest, ATornLastLineIsSkippedAndTheNextRecordStartsAFreshLine)
{
    // Power lost mid-record: the record is cut anywhere, at worst just before
    // its newline. Either way it does not count.
    // Once the next record's newline ends it, the cut line is damaged, or a
    // whole record of the earlier job.
    struct Case {
        const char *name;
        QByteArray tail;
        int damagedOnceEnded;
    };
    const std::vector<Case> cases = {
        {"half a record", R"(,"bytesHa)", 1},
        {"all but the newline", R"(,"bytesHanded":900,"row":9})", 0},
    };
    for (const auto &[name, tail, damagedOnceEnded] : cases) {
        QFile::remove(path);
        JobJournal journal(path);
        ASSERT_TRUE(journal.start(sealJob()));
        const QString cutShort = journal.jobId();
        appendRaw(R"({"type":"progress","id":")" + cutShort.toUtf8() + '"' + tail);

        JournalState state = readJournal(path);
        ASSERT_TRUE(state.lastJob.has_value()) << name;
        EXPECT_EQ(state.lastJob->id, cutShort) << name;
        EXPECT_TRUE(state.lastJob->unfinished()) << name;
        EXPECT_EQ(state.lastJob->bytesHanded, 0) << name;
        EXPECT_EQ(state.skippedLines, 1) << name;

        // The program starts again and begins the next job.
        JobJournal restarted(path);
        JobStart demo = sealJob();
        demo.kind = JobKind::DemoSeal;
        demo.sealFile.clear();
        ASSERT_TRUE(restarted.start(demo)) << name << ": " << text(restarted.error());
        ASSERT_TRUE(restarted.progress(500, 4)) << name;

        state = readJournal(path);
        ASSERT_TRUE(state.lastJob.has_value()) << name;
        EXPECT_EQ(state.lastJob->id, restarted.jobId()) << name;
        EXPECT_EQ(state.lastJob->start.kind, JobKind::DemoSeal) << name;
        EXPECT_EQ(state.lastJob->bytesHanded, 500) << name;
        EXPECT_EQ(state.skippedLines, damagedOnceEnded) << name;
    }
}

TEST_F(JobJournalTest, DamagedLinesInTheMiddleAreSkipped)
{
    JobJournal journal(path);
    ASSERT_TRUE(journal.start(sealJob()));
    ASSERT_TRUE(journal.progress(100, 1));
    const QByteArray id = journal.jobId().toUtf8();

    const std::vector<QByteArray> damaged = {
        "not json at all",
        "[1, 2, 3]",
        QByteArray("\xff\xfe\x00\x01", 4),
        R"({"type":"progress"})",
        R"({"type":"mystery","id":")" + id + R"("})",
        R"({"type":"progress","id":")" + id + R"(","bytesHanded":"900","row":9})",
        R"({"type":"end","id":")" + id + R"(","outcome":"exploded","bytesHanded":900,"row":9})",
        R"({"type":"start","id":"feed","kind":"laserShow","totalBytes":1,"totalRows":1})",
    };
    for (const QByteArray &line : damaged)
        appendRaw(line + '\n');
    // Well formed, but another job's: neither damaged nor counted.
    appendRaw(R"({"type":"end","id":"0123456789abcdef","outcome":"done","bytesHanded":1,"row":1})"
              "\n");
    ASSERT_TRUE(journal.progress(700, 12));

    const JournalState state = readJournal(path);
    ASSERT_TRUE(state.lastJob.has_value());
    EXPECT_EQ(state.lastJob->id, journal.jobId());
    EXPECT_TRUE(state.lastJob->unfinished());
    EXPECT_EQ(state.lastJob->bytesHanded, 700);
    EXPECT_EQ(state.lastJob->row, 12);
    EXPECT_EQ(state.skippedLines, static_cast<int>(damaged.size()));
}

TEST_F(JobJournalTest, AFullJournalIsSetAsideBeforeAStartKeepingOneOlderFile)
{
    const QString older = path + QStringLiteral(".1");
    auto runJob = [this](qint64 rotateAtBytes) {
        JobJournal journal(path, rotateAtBytes);
        EXPECT_TRUE(journal.start(sealJob())) << text(journal.error());
        EXPECT_TRUE(journal.progress(10, 1));
        const QString id = journal.jobId();
        EXPECT_TRUE(journal.end(JobOutcome::Done, {}, 20, 2));
        return id;
    };
    const QString first = runJob(JobJournal::kDefaultRotateAtBytes);

    // One byte below the limit: the file goes on. The job's progress and end
    // take it past the limit, but only a start sets a file aside.
    const qint64 belowLimit = QFileInfo(path).size() + 1;
    const QString second = runJob(belowLimit);
    ASSERT_GT(QFileInfo(path).size(), belowLimit);
    EXPECT_FALSE(QFile::exists(older));
    EXPECT_TRUE(contents(path).contains(first.toUtf8()));

    // At the limit: the file is set aside and the start begins a new one.
    const qint64 full = QFileInfo(path).size();
    const QString third = runJob(full);
    EXPECT_EQ(QFileInfo(older).size(), full);
    EXPECT_EQ(lastJob(older).id, second);
    EXPECT_FALSE(contents(path).contains(second.toUtf8()));
    EXPECT_EQ(lastJob(path).id, third);

    // Again: the older file is replaced, and there are never more than two.
    runJob(QFileInfo(path).size());
    EXPECT_FALSE(contents(older).contains(second.toUtf8()));
    EXPECT_TRUE(contents(older).contains(third.toUtf8()));
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files, QDir::Name),
              QStringList({QStringLiteral("jobs.journal"), QStringLiteral("jobs.journal.1")}));
}

TEST(JournalThrottle, ProgressAtMostOnceASecond)
{
    struct Case {
        const char *name;
        qint64 nowMs;
        std::optional<qint64> lastProgressAtMs;
        bool due;
    };
    const std::vector<Case> cases = {
        {"first progress of a job", 5, std::nullopt, true},
        {"progress within the second", 1999, 1000, false},
        {"progress at the same instant", 1000, 1000, false},
        {"progress a second later", 2000, 1000, true},
        {"progress long after", 60000, 1000, true},
        {"clock behind the last record", 10, 1000, true},
    };
    for (const Case &c : cases)
        EXPECT_EQ(progressRecordDue(c.nowMs, c.lastProgressAtMs), c.due) << c.name;
}

TEST_F(JobJournalTest, AJournalThatCannotBeCreatedFailsNamingItsPath)
{
    QFile blocker(folder.filePath(QStringLiteral("blocker")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const QString unreachable = folder.filePath(QStringLiteral("blocker/QmLaser/jobs.journal"));

    JobJournal journal(unreachable);
    EXPECT_FALSE(journal.start(sealJob()));
    EXPECT_TRUE(journal.error().contains(unreachable)) << text(journal.error());
    EXPECT_FALSE(journal.progress(10, 1));
    EXPECT_FALSE(journal.end(JobOutcome::Done, {}, 20, 2));
    EXPECT_TRUE(journal.error().contains(unreachable)) << text(journal.error());
}

TEST_F(JobJournalTest, FileSha256DigestsTheContent)
{
    const QString seal = folder.filePath(QStringLiteral("seal.bmp"));
    QFile file(seal);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("abc");
    file.close();
    EXPECT_EQ(fileSha256(seal), QStringLiteral("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"));
    EXPECT_TRUE(fileSha256(folder.filePath(QStringLiteral("missing.bmp"))).isEmpty());
}

#ifdef Q_OS_UNIX
// The start record leaves the process before start() returns: a writer
// killed right after it still leaves the job in the journal. (That fsync puts
// it on the disk too only a power cut could show.)
TEST_F(JobJournalTest, TheStartRecordOutlivesAWriterKilledRightAfterIt)
{
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        JobJournal journal(path);
        if (!journal.start(sealJob()))
            _exit(1);
        ::raise(SIGKILL);
        _exit(2);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "writer status " << status;

    const JournalJob job = lastJob(path);
    EXPECT_TRUE(job.unfinished());
    EXPECT_EQ(job.start.totalBytes, 48000);
    EXPECT_EQ(job.start.settings, sealJob().settings);
}
#endif

}  // namespace

namespace {

// A job of the journal: its kind, seal content, how it ended and how far.
struct JobRun {
    JobKind kind;
    const char *content;
    std::optional<JobOutcome> outcome;  // none: cut short, no end record
    qint64 bytesHanded;
};

JobStart startOf(const JobRun &run)
{
    JobStart start = sealJob();
    start.kind = run.kind;
    start.sealSha256 = QString::fromLatin1(run.content);
    start.sealFile = run.kind == JobKind::SealImage ? QStringLiteral("C:/Seals/%1.bmp").arg(run.content) : QString();
    return start;
}

// Writes the runs in order; gives their ids.
std::vector<QString> writeRuns(JobJournal &journal, const std::vector<JobRun> &runs)
{
    std::vector<QString> ids;
    for (const JobRun &run : runs) {
        EXPECT_TRUE(journal.start(startOf(run))) << text(journal.error());
        ids.push_back(journal.jobId());
        EXPECT_TRUE(journal.progress(run.bytesHanded, 1));
        if (run.outcome)
            EXPECT_TRUE(journal.end(*run.outcome, {}, run.bytesHanded, 1));
        else
            journal = JobJournal(journal.filePath());  // the program killed: the next run's journal
    }
    return ids;
}

}  // namespace

// Every seal whose newest job did not end whole stays open, whatever ran
// after it; a job that handed nothing on changes nothing of its seal.
TEST_F(JobJournalTest, EverySealThatDidNotEndWholeStaysOpenWhateverRanAfter)
{
    using O = JobOutcome;
    struct Case {
        const char *name;
        std::vector<JobRun> runs;
        std::vector<int> open;  // indices of the runs that stay open, in order
    };
    const std::vector<Case> cases = {
        {"a stop, then a light-spot test and another seal",
         {{JobKind::SealImage, "a", O::StoppedByOperator, 9215},
          {JobKind::LightSpotTest, "", O::Done, 11217},
          {JobKind::SealImage, "b", O::Done, 500}},
         {0}},
        {"a failure, then the demo seal cut short",
         {{JobKind::SealImage, "a", O::Failed, 700}, {JobKind::DemoSeal, "demo", std::nullopt, 100}},
         {0, 1}},
        {"a resume that failed before its first byte leaves the offer",
         {{JobKind::SealImage, "a", O::Failed, 700}, {JobKind::SealImage, "a", O::Failed, 0}},
         {0}},
        {"a stop at once leaves it too",
         {{JobKind::SealImage, "a", std::nullopt, 700}, {JobKind::SealImage, "a", O::StoppedByOperator, 0}},
         {0}},
        {"a later stop after some bytes is the seal's newest state",
         {{JobKind::SealImage, "a", O::Failed, 700}, {JobKind::SealImage, "a", O::StoppedByOperator, 90}},
         {1}},
        {"a later whole job of the same content ends it",
         {{JobKind::SealImage, "a", O::Failed, 700}, {JobKind::SealImage, "b", O::Done, 500},
          {JobKind::SealImage, "a", O::Done, 800}},
         {}},
        {"the same content as a seal image and as the demo seal are two seals",
         {{JobKind::DemoSeal, "a", O::Failed, 700}, {JobKind::SealImage, "a", O::Done, 800}},
         {0}},
        {"a light-spot test cut short is no seal",
         {{JobKind::LightSpotTest, "", std::nullopt, 700}},
         {}},
    };
    for (const Case &c : cases) {
        QFile::remove(path);
        JobJournal journal(path);
        const std::vector<QString> ids = writeRuns(journal, c.runs);
        std::vector<QString> expected;
        for (int index : c.open)
            expected.push_back(ids[std::size_t(index)]);
        std::vector<QString> open;
        for (const JournalJob &job : openJobs(readJournal(path)))
            open.push_back(job.id);
        EXPECT_EQ(open, expected) << c.name;
    }
}

// The whole journal is read: the file set aside, and a journal an earlier
// build kept elsewhere; setting a full file aside takes the open jobs into
// the new one, so that the file set aside after it may go.
TEST_F(JobJournalTest, TheWholeJournalIsReadAndAFullFileTakesItsOpenJobsAlong)
{
    const QString former = folder.filePath(QStringLiteral("former/jobs.journal"));
    ASSERT_TRUE(QDir().mkpath(folder.filePath(QStringLiteral("former"))));
    JobJournal earlierBuild(former);
    const QString cutShortThen = writeRuns(earlierBuild, {{JobKind::SealImage, "old", std::nullopt, 300}}).front();

    JobJournal journal(path, 2000);
    journal.setFormerFile(former);
    const QString stopped = writeRuns(journal, {{JobKind::SealImage, "a", JobOutcome::StoppedByOperator, 9215}}).front();
    // Enough whole jobs of other seals to set the file aside twice over.
    for (int i = 0; i < 30; ++i)
        writeRuns(journal, {{JobKind::SealImage, "b", JobOutcome::Done, 500}});
    ASSERT_TRUE(QFile::exists(path + QStringLiteral(".1")));
    EXPECT_FALSE(contents(path + QStringLiteral(".1")).contains(stopped.toUtf8() + "\",\"time\""))
        << "the file that first held the job is gone";

    const JournalState whole = journal.read();
    ASSERT_TRUE(whole.error.isEmpty()) << text(whole.error);
    std::vector<QString> open;
    for (const JournalJob &job : openJobs(whole))
        open.push_back(job.id);
    EXPECT_EQ(open, (std::vector<QString>{cutShortThen, stopped}));
    const auto carried = std::find_if(whole.jobs.begin(), whole.jobs.end(),
                                      [&](const JournalJob &job) { return job.id == stopped; });
    ASSERT_NE(carried, whole.jobs.end());
    EXPECT_EQ(carried->outcome, JobOutcome::StoppedByOperator);
    EXPECT_EQ(carried->bytesHanded, 9215);
    EXPECT_EQ(carried->start.settings, sealJob().settings);
    EXPECT_EQ(carried->startedAt.isValid(), true);

    // One file of the journal that cannot be read: an error naming it, not
    // an empty journal.
    ASSERT_TRUE(QFile::remove(path + QStringLiteral(".1")));
    ASSERT_TRUE(QDir().mkpath(path + QStringLiteral(".1")));
    const JournalState unreadable = journal.read();
    EXPECT_TRUE(unreadable.error.contains(path + QStringLiteral(".1"))) << text(unreadable.error);
    EXPECT_TRUE(unreadable.jobs.empty());
}

// A start record that did not reach the disk opens no job: no progress or
// end record goes out under an id the journal does not hold.
TEST_F(JobJournalTest, AStartThatCannotBeWrittenOpensNoJob)
{
    QFile blocker(folder.filePath(QStringLiteral("blocker")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    JobJournal journal(folder.filePath(QStringLiteral("blocker/jobs.journal")));
    EXPECT_FALSE(journal.start(sealJob()));
    EXPECT_FALSE(journal.error().isEmpty());
    EXPECT_TRUE(journal.jobId().isEmpty());
    EXPECT_FALSE(journal.progress(10, 1));
    EXPECT_FALSE(journal.end(JobOutcome::Done, {}, 10, 1));
}

// The digest of the job's bytes reads back with the start.
TEST_F(JobJournalTest, TheJobsDigestReadsBack)
{
    JobJournal journal(path);
    JobStart start = sealJob();
    start.jobSha256 = QStringLiteral("0123abcd");
    ASSERT_TRUE(journal.start(start));
    EXPECT_EQ(lastJob(path).start.jobSha256, start.jobSha256);
}
