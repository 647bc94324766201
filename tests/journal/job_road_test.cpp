// A job's road without a window: the job prepared from its records, the
// journal kept by the recorder on a fake clock and a scripted line, the plan
// of going on with a seal, and the settings the journal keeps of a job.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <string>
#include <vector>

#include "QmParam.h"
#include "jobs/job_build.h"
#include "jobs/seal_digest.h"
#include "journal/job_recorder.h"
#include "journal/journalled_job.h"
#include "journal/job_setting_table.h"
#include "journal/resume_plan.h"
#include "support/bmp_writer.h"

namespace {

using namespace qm::jobs;
using namespace qm::journal;
using Outcome = qm::link::StreamResult::Outcome;

// '#' dark, kept; '.' light, burned.
const std::vector<std::string> kSeal = {
    "....................",
    "...###.......#......",
    "...###......###.....",
    "####################",
    "......##....###.....",
    "......##............",
    "...........####.....",
    "....................",
    "...#...#...#........",
    "....................",
};

std::string text(const QString &value)
{
    return value.toStdString();
}

JobEncoder libraryEncoder()
{
    return {&QM_ProcessStart, &QM_ProcessEnd, &QM_GroupStart, &QM_GroupEnd, &QM_MoveTo};
}

JobSettings settings()
{
    JobSettings s;
    s.gradeMode = 1;
    s.gradeWidth = 0.3;  // 3 pixels at 254 dpi
    s.lowPower = 20;
    s.highPower = 30;
    s.speed = 100;
    s.power255 = 100;
    s.power100 = 40;
    s.positionType = 4;
    s.referenceX = s.referenceY = 104.0;
    return s;
}

// The seal's job from its first row, built and prepared as the window
// builds and sends it.
PreparedJob sealJob(const QString &path, const JobSettings &s)
{
    const SealImage image = loadSealImage(path);
    EXPECT_TRUE(image.ok()) << text(image.error);
    JournalledRasterJob built =
        buildRasterJob(sealImageJob(image.bits, image.header, s, 0),
                       {.kind = JobKind::SealImage, .file = path, .content = image.sha256}, s, libraryEncoder());
    EXPECT_TRUE(built.ok()) << text(built.job.records.error);
    return preparedJob(std::move(built));
}

qm::link::StreamResult streamed(Outcome outcome, std::size_t sent, std::size_t bodySent = 0)
{
    qm::link::StreamResult result;
    result.outcome = outcome;
    result.sent = sent;
    result.bodySent = bodySent;
    return result;
}

int progressRecords(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? int(file.readAll().count("\"type\":\"progress\"")) : -1;
}

class JobRoadTest : public ::testing::Test {
protected:
    QTemporaryDir folder;
    QString path = folder.filePath(QStringLiteral("jobs.journal"));
    QString sealPath = folder.filePath(QStringLiteral("seal.bmp"));
    qint64 now = 0;  // the recorder's clock, ms
    JobRecorder::Clock clock = [this] { return now; };

    void SetUp() override
    {
        ASSERT_TRUE(qmtest::writeFile(sealPath.toStdString(), qmtest::bmpOfPicture(kSeal, {.dpi = 254})));
    }
    PreparedJob job() const { return sealJob(sealPath, settings()); }
};

TEST_F(JobRoadTest, APreparedJobIsKnownByItsBytesAndRows)
{
    const PreparedJob job = this->job();
    ASSERT_TRUE(job.start.has_value());
    EXPECT_EQ(job.start->totalBytes, qint64(job.bytes.size()));
    EXPECT_EQ(job.start->jobSha256, jobBytesSha256(job.bytes));
    ASSERT_TRUE(job.layout.hasRows());
    EXPECT_EQ(job.layout.totalBytes(), job.bytes.size());
    EXPECT_EQ(job.start->sealFile, sealPath);
    EXPECT_EQ(job.start->sealSha256, fileSha256(sealPath));

    // A job that goes on keeps its first job's digest and says which job it
    // continues; a job the journal does not keep has bytes only, the same.
    const SealImage image = loadSealImage(sealPath);
    const JournalledRasterJob whole = buildRasterJob(sealImageJob(image.bits, image.header, settings(), 0),
                                                     {.kind = JobKind::SealImage, .file = sealPath,
                                                      .content = image.sha256},
                                                     settings(), libraryEncoder());
    const JournalledRasterJob resumed = whole.fromRow(job.layout.rows.back(), QStringLiteral("first"));
    EXPECT_EQ(resumed.start.jobSha256, job.start->jobSha256);
    EXPECT_EQ(resumed.start.continuesJob, QStringLiteral("first"));
    EXPECT_EQ(resumed.start.firstRow, job.layout.rows.back());
    EXPECT_EQ(resumed.start.totalBytes, qint64(job.layout.fromRow(job.layout.rows.back()).totalBytes()));
    const JobRecords records = sealImageRecords(image.bits, image.header, settings(), 0);
    const PreparedJob unkept = prepareJob(recordChunks(records.records), settings(), libraryEncoder(), std::nullopt);
    EXPECT_FALSE(unkept.start.has_value());
    EXPECT_EQ(inOnePiece(unkept.bytes), inOnePiece(job.bytes));
}

// The start is on the disk before a byte goes; progress at most once a
// second while the count moves; a stop's last count and its end close it.
TEST_F(JobRoadTest, TheRecorderKeepsTheJournalsRules)
{
    const PreparedJob job = this->job();
    JobJournal journal(path);
    JobRecorder recorder(journal, *job.start, job.layout, clock);
    ASSERT_TRUE(recorder.start());
    JournalJob started = readJournal(path).lastJob.value_or(JournalJob{});
    EXPECT_TRUE(started.unfinished());
    EXPECT_EQ(started.start.jobSha256, job.start->jobSha256);

    const struct {
        qint64 at;
        std::size_t handed;
        int records;  // progress records after it
    } line[] = {
        {0, 0, 0},       // nothing handed yet
        {10, 100, 1},    // the first count that moved
        {500, 200, 1},   // within the second
        {1100, 200, 2},  // a second on
        {2500, 200, 2},  // the count stood still
        {2600, 300, 3},
    };
    for (const auto &step : line) {
        now = step.at;
        recorder.handed(step.handed);
        EXPECT_EQ(progressRecords(path), step.records) << "at " << step.at << " ms";
    }
    EXPECT_EQ(readJournal(path).lastJob->bytesHanded, 300);

    const qm::link::StreamResult stopped = streamed(Outcome::Stopped, 350, 340);
    ASSERT_TRUE(recorder.finish(stopped));
    const JournalJob ended = readJournal(path).lastJob.value_or(JournalJob{});
    EXPECT_EQ(progressRecords(path), 4);
    EXPECT_EQ(ended.outcome, JobOutcome::StoppedByOperator);
    EXPECT_EQ(ended.bytesHanded, 350);
    EXPECT_EQ(ended.row, std::max(job.layout.rowReached(340), 0));

    const std::vector<JournalJob> open = recorder.openJobsAfter({}, stopped);
    ASSERT_EQ(open.size(), 1u);
    EXPECT_EQ(open.front().id, ended.id);
}

// A journal too full that cannot be set aside (its older file cannot be
// removed) still takes the job's start; the failure is told, and the job's
// end is written all the same, so that a seal carved whole is not told as
// cut short at the next start.
TEST_F(JobRoadTest, AJournalThatCannotBeSetAsideStillEndsTheJobItStarted)
{
    const PreparedJob job = this->job();
    JobJournal journal(path, 1);  // full from its first record on
    {
        JobRecorder first(journal, *job.start, job.layout, clock);
        ASSERT_TRUE(first.start());
        ASSERT_TRUE(first.finish(streamed(Outcome::Whole, job.bytes.size(), job.layout.bodyBytes)));
    }
    // A folder in the older file's place: it cannot be removed.
    ASSERT_TRUE(QDir(folder.path()).mkpath(QStringLiteral("jobs.journal.1/kept")));

    JobRecorder recorder(journal, *job.start, job.layout, clock);
    EXPECT_FALSE(recorder.start()) << "the journal could not be set aside";
    EXPECT_FALSE(journal.error().isEmpty());
    EXPECT_TRUE(recorder.finish(streamed(Outcome::Whole, job.bytes.size(), job.layout.bodyBytes)));
    // Read without the folder in the older file's place.
    const QString copy = folder.filePath(QStringLiteral("copy.journal"));
    ASSERT_TRUE(QFile::copy(path, copy));
    const JournalState state = readJournal(copy);
    ASSERT_EQ(state.jobs.size(), 2u);
    EXPECT_TRUE(state.jobs.back().endedWhole()) << "the second job's end is in the journal";
    EXPECT_TRUE(openJobs(state).empty());
}

// A journal that cannot be written gets no record; the open jobs of the
// same seal are dropped once bytes went out, for the seal may have changed.
TEST_F(JobRoadTest, AJobTheJournalDoesNotHoldDropsItsSealsOpenJobs)
{
    QFile blocker(folder.filePath(QStringLiteral("blocker")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const PreparedJob job = this->job();
    JobJournal journal(folder.filePath(QStringLiteral("blocker/jobs.journal")));
    JobRecorder recorder(journal, *job.start, job.layout, clock);
    EXPECT_FALSE(recorder.start());
    now = 5000;
    recorder.handed(100);
    EXPECT_TRUE(recorder.finish(streamed(Outcome::Whole, 100)));  // nothing to end

    JournalJob sameSeal, otherSeal;
    sameSeal.start = *job.start;
    otherSeal.start.kind = JobKind::SealImage;
    otherSeal.start.sealSha256 = QStringLiteral("ab12");
    const std::vector<JournalJob> before = {sameSeal, otherSeal};
    const std::vector<JournalJob> afterBytes =
        recorder.openJobsAfter(before, streamed(Outcome::Failed, 1));
    ASSERT_EQ(afterBytes.size(), 1u);
    EXPECT_EQ(afterBytes.front().start.sealSha256, QStringLiteral("ab12"));
    EXPECT_EQ(recorder.openJobsAfter(before, streamed(Outcome::Failed, 0)).size(), 2u);
}

// The seal's job stopped at a row, and what became of it since.
struct ResumeCase {
    const char *name;
    void (*change)(JournalJob &last, ResumeInputs &inputs);
    const char *refusalLogHas;  // nullptr: the job goes on
};
const ResumeCase kResumeCases[] = {
    {"as it was", [](JournalJob &, ResumeInputs &) {}, nullptr},
    {"a journal without the digest", [](JournalJob &last, ResumeInputs &) { last.start.jobSha256.clear(); }, nullptr},
    {"another speed", [](JournalJob &, ResumeInputs &inputs) { inputs.settings.speed = 90; }, "speed 100 -> 90"},
    {"another digest",
     [](JournalJob &last, ResumeInputs &) { last.start.jobSha256 = QString(64, QLatin1Char('0')); }, "SHA-256"},
    {"another size", [](JournalJob &last, ResumeInputs &) { last.start.totalBytes += 1; }, "位元組"},
};

TEST_F(JobRoadTest, AResumePlanGoesOnOnlyWithTheSameJob)
{
    const PreparedJob job = this->job();
    const JobSeal seal{.kind = JobKind::SealImage, .file = sealPath, .content = fileSha256(sealPath)};
    for (const ResumeCase &c : kResumeCases) {
        JournalJob last;
        last.id = QStringLiteral("j1");
        last.start = *job.start;
        last.outcome = JobOutcome::StoppedByOperator;
        last.row = 7;
        last.bytesHanded = 1000;
        ResumeInputs inputs{.settings = settings(), .encoder = libraryEncoder(), .words = {},
                            .demoWidth = 0, .demoHeight = 0, .byteLimit = 0};
        c.change(last, inputs);
        ASSERT_TRUE(resumableJob({last}, seal).has_value()) << c.name;

        const ResumePlan plan = planResume(seal, last, inputs);
        if (c.refusalLogHas) {
            EXPECT_FALSE(plan.canGoOn()) << c.name;
            EXPECT_TRUE(plan.refusalLog.contains(QString::fromUtf8(c.refusalLogHas))) << c.name << ": "
                                                                                      << text(plan.refusalLog);
            EXPECT_FALSE(plan.refusal.isEmpty()) << c.name;
            continue;
        }
        ASSERT_TRUE(plan.canGoOn()) << c.name << ": " << text(plan.refusal);
        EXPECT_EQ(plan.proposedRow, 7) << c.name;
        EXPECT_EQ(plan.whole.start.jobSha256, job.start->jobSha256) << c.name;
        EXPECT_EQ(inOnePiece(plan.jobFrom(0).job.encoded.bytes), inOnePiece(job.bytes)) << c.name;
        EXPECT_EQ(plan.subject, QDir::toNativeSeparators(sealPath)) << c.name;
        EXPECT_FALSE(plan.preview.isNull()) << c.name;
    }
}

TEST_F(JobRoadTest, ASealsFileIsFoundWhereItIsNow)
{
    const auto write = [this](const char *name, const QByteArray &bytes) {
        QFile file(folder.filePath(QLatin1String(name)));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return file.fileName();
    };
    JournalJob job;
    job.start.kind = JobKind::SealImage;
    job.start.sealFile = write("old.bmp", "seal");
    job.start.sealSha256 = fileSha256(job.start.sealFile);
    const QString other = write("other.bmp", "other");
    const QString moved = write("queued.bmp", "seal");
    int listed = 0;
    const auto queue = [&] {
        ++listed;
        return QStringList{other, moved};
    };
    EXPECT_EQ(sealFileNow(job, queue), job.start.sealFile);
    EXPECT_EQ(listed, 0);  // the queue is read only when the file is not where it was
    ASSERT_TRUE(QFile::remove(job.start.sealFile));
    EXPECT_EQ(sealFileNow(job, queue), moved);
    ASSERT_TRUE(QFile::remove(moved));
    EXPECT_EQ(sealFileNow(job, queue), QString());
}

// The journal keeps each job's settings under these names, in these JSON
// types: journals on disk are compared with them byte for byte.
TEST(JobSettingTable, TheJournalsSettingsOfEachJob)
{
    JobSettings s = settings();
    s.gradeWidth = 0.3;
    s.doubleSpeed = true;
    const auto json = [](const QJsonObject &object) {
        return QJsonDocument(object).toJson(QJsonDocument::Compact).toStdString();
    };
    const std::string placing = R"("highPower":30,"lowPower":20,"positionType":4,)";
    JobSettings vertical = s;
    vertical.gradeMode = 0;
    EXPECT_EQ(json(rasterJobSettings(JobKind::SealImage, vertical, 2.6, 1.0)),
              R"({"doubleSpeed":true,"gradeMode":0,)" + placing +
                  R"("referenceX":104,"referenceY":104,"sealHeight":1,"sealWidth":2.6,"speed":100})");
    EXPECT_EQ(json(rasterJobSettings(JobKind::SealImage, s, 2.6, 1.0)),
              R"({"gradeMode":1,"gradeWidth":0.3,)" + placing +
                  R"("power100":40,"power255":100,"referenceX":104,"referenceY":104,"sealHeight":1,"sealWidth":2.6,"speed":100})");
    EXPECT_EQ(json(rasterJobSettings(JobKind::DemoSeal, s, 12.12, 12.12)),
              R"({"gradeMode":1,)" + placing +
                  R"("power100":40,"power255":100,"referenceX":104,"referenceY":104,"sealHeight":12.12,"sealWidth":12.12,"speed":100})");
    EXPECT_EQ(json(lightSpotSettings(s, 11, 11, 0.05)),
              "{" + placing + R"("referenceX":104,"referenceY":104,"sealHeight":11,"sealWidth":11,"speed":100,"testPitch":0.05})");

    // Every setting has its own key, and a caption here unless a control of
    // the window shows it (the window's test names those by its controls).
    QStringList keys;
    for (const JobSettingDescription &setting : jobSettingTable()) {
        keys << QLatin1String(setting.key);
        EXPECT_TRUE(!setting.caption || *setting.caption) << setting.key;
    }
    EXPECT_EQ(keys.removeDuplicates(), 0);
}

}  // namespace
