// A shop's day around a seal that did not go out whole, through the window:
// the seal stays resumable whatever ran after it, the start-up never sweeps
// a seal it cannot rule out, no timer job runs while a job's box is open,
// the journal knows a seal by the bytes the job read, an engraved file that
// cannot go is told, and a quit during a job waits without spinning.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QTemporaryDir>
#include <QTimer>

#include <sys/resource.h>

#include "jobs/demo_seal_drawing.h"
#include "resume_fixture.h"

namespace {

using namespace resumetest;
using qm::journal::JobKind;
using qm::journal::JobOutcome;

class OpenJobsWindow : public ResumeTest {
protected:
    // A port box naming a device that is not there (the USB adapter unplugged).
    void unplugMachine()
    {
        machine.reset();
        window.ComboBox1->setEditText(QStringLiteral("/nonexistent/ttyUSB9"));
    }

    // A job of the selected seal that fails after about 3000 bytes.
    void failSelectedSeal()
    {
        attachMachine();
        machine->closeLeaderAfter(3000);
        window.Button4Click();
        boxes.clear();
    }

    void selectAgain(const QString &path)
    {
        window.FormActivate();
        for (int i = 0; i < window.thumbCount; ++i)
            if (window.thumbFiles[i] == path)
                window.selectQueuedImage(i);
        ASSERT_EQ(window.currentFile, path);
    }

    bool thumbnailShows(const QString &path) const
    {
        for (int i = 0; i < window.thumbCount; ++i)
            if (window.thumbFiles[i] == path && !window.thumbImages[std::size_t(i)]->isHidden())
                return true;
        return false;
    }
};

// A light-spot test, the demo seal and a 續刻 tried while the adapter is
// unplugged come between: the seal still goes on, from the row it reached.
TEST_F(OpenJobsWindow, ASealThatFailedStaysResumableWhateverRunsAfterIt)
{
    showWindow();
    const QString seal = selectQueued(QStringLiteral("QMLA@001.BMP"), stripedSeal());
    failSelectedSeal();
    const qm::journal::JournalJob failed = lastJob();
    ASSERT_TRUE(window.ResumeButton->isVisible());

    attachMachine();
    window.Button5Click();
    window.Button1Click();
    EXPECT_FALSE(receivedBytes().empty());
    selectAgain(seal);
    EXPECT_TRUE(window.ResumeButton->isVisible()) << "a light-spot test and the demo seal hide nothing";

    answerResume();
    unplugMachine();
    window.ResumeButtonClick();
    ASSERT_EQ(questions.size(), 1u);
    const int proposed = questions.front().proposedRow;
    EXPECT_GT(proposed, 0);
    EXPECT_EQ(lastJob().bytesHanded, 0) << "the resume failed before its first byte";
    selectAgain(seal);
    EXPECT_TRUE(window.ResumeButton->isVisible()) << "the earlier offer stands";

    questions.clear();
    boxes.clear();
    attachMachine();
    window.ResumeButtonClick();
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_EQ(questions.front().proposedRow, proposed) << "from the row the failed job reached";
    EXPECT_TRUE(lastJob().endedWhole());
    EXPECT_EQ(lastJob().start.continuesJob, failed.id);
    EXPECT_FALSE(QFile::exists(seal)) << "whole: the file went";
}

// A journal that cannot be read: any arrival may be a seal cut short, so
// none is swept; the operator is told once and automatic mode goes off.
TEST_F(OpenJobsWindow, AnUnreadableJournalSweepsNoArrivalAndIsToldOnce)
{
    ASSERT_TRUE(QDir().mkpath(journalPath()));  // a folder where the file should be
    for (const char *name : {"SEAL@001.BMP", "SEAL@002.BMP"})
        ASSERT_TRUE(qmtest::writeFile(inStellmar(QLatin1String(name)).toStdString(), stripedSeal(40, 12)));
    window.RadioButton1->setChecked(true);
    ASSERT_TRUE(window.saveSettingsOrReport());

    TQmLaserForm1 restarted;
    restarted.Timer1->stop();
    EXPECT_EQ(filesIn(stellmar), QStringList({QStringLiteral("SEAL@001.BMP"), QStringLiteral("SEAL@002.BMP")}));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(boxes.front().text.contains(journalPath())) << text(boxes.front().text);
    EXPECT_TRUE(restarted.RadioButton2->isChecked());
    QDir(journalPath()).removeRecursively();
}

// An automatic job that fails while its queue name is taken: the arrival
// joins the queue under a free name, where the operator sees it, and the
// next start keeps it.
TEST_F(OpenJobsWindow, AFailedAutomaticJobsArrivalJoinsTheQueueUnderAFreeName)
{
    const QString taken = inStellmar(QStringLiteral("QMLA@001.BMP"));
    ASSERT_TRUE(qmtest::writeFile(taken.toStdString(), stripedSeal(40, 12)));
    const QString arrival = inStellmar(QStringLiteral("SEAL@001.BMP"));
    ASSERT_TRUE(qmtest::writeFile(arrival.toStdString(), stripedSeal()));
    const QByteArray content = queuetest::readFile(arrival);
    window.RadioButton1->setChecked(true);
    window.idleTicks = 100;  // no prompt
    unplugMachine();
    tick(2);

    const QString queued = inStellmar(QStringLiteral("QMLA@999.BMP"));
    EXPECT_FALSE(QFile::exists(arrival));
    EXPECT_EQ(queuetest::readFile(queued), content);
    EXPECT_TRUE(window.RadioButton2->isChecked());
    window.FormActivate();
    EXPECT_TRUE(thumbnailShows(queued)) << "in the queue's row";

    boxes.clear();
    TQmLaserForm1 restarted;
    restarted.Timer1->stop();
    EXPECT_EQ(filesIn(stellmar), QStringList({QStringLiteral("QMLA@001.BMP"), QStringLiteral("QMLA@999.BMP")}));
}

// While a box of a demo or light-spot job is open, a timer tick runs no
// automatic job onto the blank in the jig.
TEST_F(OpenJobsWindow, NoTimerJobRunsWhileAJobsBoxIsOpen)
{
    struct Case {
        const char *name;
        std::function<void(TQmLaserForm1 &)> run;
    };
    const std::vector<Case> cases = {
        {"demo seal", [](TQmLaserForm1 &window) { window.Button1Click(); }},
        {"light-spot test", [](TQmLaserForm1 &window) { window.Button5Click(); }},
    };
    QTemporaryDir data;
    QFile blocker(data.filePath(QStringLiteral("blocker")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const QString arrival = inStellmar(QStringLiteral("SEAL@001.BMP"));
    window.RadioButton1->setChecked(true);
    for (const Case &c : cases) {
        ASSERT_TRUE(qmtest::writeFile(arrival.toStdString(), stripedSeal(40, 12)));
        window.jobJournal = qm::journal::JobJournal(data.filePath(QStringLiteral("blocker/jobs.journal")));
        window.journalFailureShown = false;
        attachMachine();
        int ticksInBox = 0;
        boxes.onBox = [&] {
            tick(2);
            ++ticksInBox;
        };
        c.run(window);
        boxes.onBox = {};
        EXPECT_GE(ticksInBox, 1) << c.name << ": the journal's box opened";
        EXPECT_TRUE(QFile::exists(arrival)) << c.name << ": no automatic job ran";
        boxes.clear();
    }
}

// The seal-change prompt is open while the seal-design program rewrites the
// file: the journal knows the seal by the bytes the job read and carved.
TEST_F(OpenJobsWindow, TheJournalKnowsTheSealByTheBytesTheJobRead)
{
    const QString arrival = inStellmar(QStringLiteral("SEAL@001.BMP"));
    ASSERT_TRUE(qmtest::writeFile(arrival.toStdString(), stripedSeal()));
    const QString carved = qm::jobs::fileSha256(arrival);
    window.RadioButton1->setChecked(true);
    window.idleTicks = 0;  // the operator is at the machine: prompted
    attachMachine();
    boxes.onBox = [&] { qmtest::writeFile(arrival.toStdString(), stripedSeal(40, 12)); };
    tick(2);
    boxes.onBox = {};
    ASSERT_EQ(promptCount(), 1);
    EXPECT_EQ(lastJob().start.sealSha256, carved);
    EXPECT_TRUE(lastJob().endedWhole());
}

// The file of a seal engraved whole that cannot be deleted: told in a box
// and renamed out of the queue, so that it is not engraved again.
TEST_F(OpenJobsWindow, AnEngravedFileThatCannotBeDeletedIsToldAndSetAside)
{
    const QString seal = selectQueued(QStringLiteral("QMLA@001.BMP"), stripedSeal(40, 12));
    attachMachine();
    // While the job streams, something puts a folder where the file was.
    QTimer::singleShot(0, [&] {
        QFile::remove(seal);
        QDir().mkpath(seal + QStringLiteral("/held"));
    });
    window.Button4Click();
    EXPECT_FALSE(receivedBytes().empty());
    ASSERT_EQ(errorBoxes().size(), 1u);
    EXPECT_TRUE(errorBoxes().front().text.contains(QString::fromUtf8("已雕刻，但無法刪除")))
        << text(errorBoxes().front().text);
    EXPECT_FALSE(QFileInfo::exists(seal)) << "not in the queue any more";
    EXPECT_TRUE(QFileInfo(seal + QStringLiteral(".rejected")).isDir());
}

// The job's bytes are the guard: the same settings building other bytes
// (another encoder library) refuse 續刻, saying so.
TEST_F(OpenJobsWindow, ResumeIsRefusedWhenTheJobsBytesDiffer)
{
    showWindow();
    selectQueued(QStringLiteral("QMLA@001.BMP"), stripedSeal());
    failSelectedSeal();
    const QString digest = lastJob().start.jobSha256;
    ASSERT_EQ(digest.size(), 64);
    QFile journal(journalPath());
    ASSERT_TRUE(journal.open(QIODevice::ReadOnly));
    QByteArray records = journal.readAll();
    journal.close();
    records.replace(digest.toLatin1(), QByteArray(64, '0'));
    ASSERT_TRUE(journal.open(QIODevice::WriteOnly | QIODevice::Truncate));
    journal.write(records);
    journal.close();
    window.openJournalJobs = qm::journal::openJobs(qm::journal::readJournal(journalPath()));

    answerResume();
    attachMachine();
    window.ResumeButtonClick();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(boxes.front().text.contains(QString::fromUtf8("雕刻的位元組與當時不一樣"))) << text(boxes.front().text);
    EXPECT_TRUE(questions.empty());
    EXPECT_TRUE(receivedBytes().empty());
}

// A job cut short while the journal was the user's own (an earlier build):
// told at the next start and resumable.
TEST_F(OpenJobsWindow, AJobCutShortInTheFormerJournalIsToldAndCanGoOn)
{
    const QString seal = inStellmar(QStringLiteral("QMLA@001.BMP"));
    ASSERT_TRUE(qmtest::writeFile(seal.toStdString(), stripedSeal()));
    qm::journal::JobStart start;
    start.kind = JobKind::SealImage;
    start.sealFile = seal;
    start.sealSha256 = qm::jobs::fileSha256(seal);
    start.totalBytes = 46285;
    start.totalRows = 46;
    QFile::remove(qm::journal::formerJournalPath());
    qm::journal::JobJournal former(qm::journal::formerJournalPath());
    ASSERT_TRUE(former.start(start)) << text(former.error());
    ASSERT_TRUE(former.progress(9000, 8));

    TQmLaserForm1 restarted;
    restarted.Timer1->stop();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(boxes.front().text.contains(QDir::toNativeSeparators(seal))) << text(boxes.front().text);
    restarted.FormActivate();
    restarted.selectQueuedImage(0);
    EXPECT_FALSE(restarted.ResumeButton->isHidden());
    QFile::remove(qm::journal::formerJournalPath());
}

double cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// The application is asked to quit during a job at the line's pace: the job
// runs to its end, the window waiting on events, not spinning.
TEST_F(OpenJobsWindow, AQuitDuringAJobWaitsWithoutSpinning)
{
    selectQueued(QStringLiteral("QMLA@001.BMP"), stripedSeal(176, 10));
    attachMachine();
    window.linePace = qm::link::kLineBytesPerSecond;
    double cpu = 0;
    qint64 wallMs = 0;
    QTimer::singleShot(0, [&] {
        QTimer::singleShot(200, [&] {
            cpu = cpuSeconds();
            QCoreApplication::quit();
        });
        QElapsedTimer wall;
        wall.start();
        window.Button4Click();
        wallMs = wall.elapsed() - 200;
        cpu = cpuSeconds() - cpu;
    });
    QCoreApplication::exec();  // the program's own loop, which the quit ends
    ASSERT_GT(wallMs, 1000) << "the job ran on after the quit";
    EXPECT_TRUE(lastJob().endedWhole());
    // A spinning wait takes a whole core; waiting on events, a small part.
    EXPECT_LT(cpu, 0.5 * double(wallMs) / 1000.0) << "cpu " << cpu << " s in " << wallMs << " ms";
}

}  // namespace
