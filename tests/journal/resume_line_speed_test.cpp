// Going on with a seal at the line's real speed, through the window and a
// pseudo-terminal machine that takes 1920 bytes a second: a job stopped by
// the operator or by a vanishing device, and the program killed mid-job in
// automatic and in manual mode; each time the seal is completed from the
// proposed row, and the two burns together are the whole job's.
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <chrono>

#include "link/line_rate.h"
#include "resume_fixture.h"

namespace {

using namespace resumetest;
using qm::journal::JobOutcome;
using qm::link::kLineBytesPerSecond;

// Everything a resumed job must be: framed as a job, a travel to the row it
// goes on from and then the whole job's moves from there, its burn with the
// first one's the whole job's, and its journal records its own.
void expectResumedJob(const std::vector<uint8_t> &first, const std::vector<uint8_t> &second,
                      const std::vector<uint8_t> &whole, const qmwire::RasterGeometry &geometry, int fromRow,
                      const qm::journal::JournalJob &resumed, const QString &continues)
{
    EXPECT_TRUE(qmwire::decode(second).strayBytes.empty());
    EXPECT_EQ(framingOf(second), framingOf(whole)) << "framed as a job";
    const std::vector<qmwire::Move> moves = qmwire::moves(qmwire::decode(second));
    ASSERT_FALSE(moves.empty());
    EXPECT_EQ(moves.front().kind, int(Travel));
    const std::vector<qmwire::Move> expected = movesFromRow(qmwire::moves(qmwire::decode(whole)), fromRow, geometry);
    EXPECT_EQ(moves.front().y, expected.front().y) << "the travel goes to row " << fromRow;
    EXPECT_TRUE(sameMoves(moves, expected)) << moves.size() << " moves against " << expected.size();
    EXPECT_EQ(differingPixels(together(burnOf(first, geometry), burnOf(second, geometry)), burnOf(whole, geometry)),
              0)
        << "the two burns together are the whole job's";
    EXPECT_TRUE(resumed.endedWhole());
    EXPECT_EQ(resumed.start.firstRow, fromRow);
    EXPECT_EQ(resumed.start.continuesJob, continues);
    EXPECT_EQ(resumed.start.totalBytes, qint64(second.size()));
}

struct Interruption {
    const char *name;
    int gradeMode;
    bool vanishes;  // the device goes away; else the operator stops the job
};

class ResumeAtLineSpeed : public ResumeTest, public ::testing::WithParamInterface<Interruption> {};

TEST_P(ResumeAtLineSpeed, GoesOnFromTheProposedRowAndCompletesTheSeal)
{
    const Interruption &how = GetParam();
    showWindow();
    (how.gradeMode == 2 ? window.RadioButton14 : window.RadioButton12)->setChecked(true);
    const QString seal =
        selectQueued(QStringLiteral("QMLA@001.BMP"), how.gradeMode == 0 ? stripedSeal() : squaresSeal(112, 74));
    const std::vector<uint8_t> whole = wholeJobBytes(seal);
    const qmwire::RasterGeometry geometry = wholeJobGeometry;
    ASSERT_GT(whole.size(), 40'000u);
    ASSERT_LT(whole.size(), 52'000u);

    attachMachine();
    machine->setReadRate(kLineBytesPerSecond);
    window.linePace = kLineBytesPerSecond;
    const std::size_t at = whole.size() * 2 / 5;
    QTimer watch;
    watch.setInterval(20);
    std::optional<qm::journal::JournalJob> whileRunning;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (!whileRunning && window.jobRunning)
            whileRunning = lastJob();
        if (!how.vanishes && machine->received() >= at && window.StopButton->isVisible())
            QTest::mouseClick(window.StopButton, Qt::LeftButton);
    });
    watch.start();
    if (how.vanishes)
        machine->closeLeaderAfter(at);
    leftClick(window.Button4);
    watch.stop();
    const std::vector<uint8_t> first = receivedBytes();

    ASSERT_TRUE(whileRunning.has_value());
    EXPECT_TRUE(whileRunning->unfinished()) << "the start record is on the disk while the job runs";
    EXPECT_EQ(whileRunning->start.totalBytes, qint64(whole.size()));
    const qm::journal::JournalJob cutShort = lastJob();
    EXPECT_EQ(cutShort.outcome, how.vanishes ? JobOutcome::Failed : JobOutcome::StoppedByOperator);
    EXPECT_GE(first.size(), at);
    EXPECT_LT(first.size(), whole.size() / 2);
    EXPECT_TRUE(QFile::exists(seal));
    ASSERT_TRUE(window.ResumeButton->isVisible());

    // On a fresh machine, from the row proposed.
    answerResume();
    attachMachine();
    window.linePace = qmtest::kFastLinePace;
    leftClick(window.ResumeButton);
    const std::vector<uint8_t> second = receivedBytes();

    ASSERT_EQ(questions.size(), 1u);
    const int fromRow = questions.front().proposedRow;
    EXPECT_GT(fromRow, 0);
    EXPECT_EQ(questions.front().bytesFrom(fromRow), second.size());
    expectResumedJob(first, second, whole, geometry, fromRow, lastJob(), cutShort.id);
    EXPECT_FALSE(QFile::exists(seal)) << "whole now, so deleted";
    EXPECT_FALSE(window.ResumeButton->isVisible());
}

INSTANTIATE_TEST_SUITE_P(Jobs, ResumeAtLineSpeed,
                         ::testing::Values(Interruption{"VerticalStopped", 0, false},
                                           Interruption{"SlopeWithFrameOnAVanishingDevice", 2, true}),
                         [](const auto &info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// The program killed mid-job.

struct Kill {
    const char *name;
    bool automatic;  // the seal arrived in automatic mode; else from the queue in manual mode
};

class KilledMidJob : public ResumeTest, public ::testing::WithParamInterface<Kill> {};

TEST_P(KilledMidJob, TheSealIsKeptToldOfAtTheNextStartAndCompletedByGoingOn)
{
    const bool automatic = GetParam().automatic;
    // In automatic mode the seal arrives while the program runs; the start
    // would sweep away an arrival that came before it.
    QTemporaryDir design;
    const QString name = automatic ? QStringLiteral("SEAL@001.BMP") : QStringLiteral("QMLA@001.BMP");
    const QString seal = automatic ? design.filePath(name) : inStellmar(name);
    ASSERT_TRUE(qmtest::writeFile(seal.toStdString(), stripedSeal()));
    const std::vector<uint8_t> whole = wholeJobBytes(seal);
    const qmwire::RasterGeometry geometry = wholeJobGeometry;
    window.settingsDirty = true;  // the program and its next start read these
    ASSERT_TRUE(window.saveSettingsOrReport());

    attachMachine();
    machine->setReadRate(kLineBytesPerSecond);
    QProcess program;
    const QString port = QString::fromStdString(machine->path());
    program.start(QStringLiteral(QM_KILL_PROBE), automatic ? QStringList{QStringLiteral("automatic"), port, name, seal}
                                                           : QStringList{QStringLiteral("manual"), port, name});
    ASSERT_TRUE(program.waitForStarted());
    const std::size_t killAt = 15'911;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (machine->received() < killAt && std::chrono::steady_clock::now() < deadline)
        if (program.waitForFinished(5))
            break;
    program.kill();  // SIGKILL
    ASSERT_TRUE(program.waitForFinished());
    ASSERT_EQ(program.exitStatus(), QProcess::CrashExit) << program.readAllStandardError().toStdString();
    const std::vector<uint8_t> first = receivedBytes();
    ASSERT_GE(first.size(), killAt);

    // The next start.
    boxes.clear();
    TQmLaserForm1 restarted;
    restarted.Timer1->stop();
    restarted.linePace = qmtest::kFastLinePace;
    const QString queued = inStellmar(QStringLiteral("QMLA@001.BMP"));
    EXPECT_EQ(filesIn(stellmar), QStringList{QStringLiteral("QMLA@001.BMP")});
    const auto errors = boxes.ofKind(qm::window::BoxKind::Error);
    ASSERT_EQ(errors.size(), 1u);
    const QString box = errors.front().text;
    EXPECT_TRUE(box.contains(QDir::toNativeSeparators(queued))) << text(box);
    const QRegularExpressionMatch howFar =
        QRegularExpression(QString::fromUtf8("已送出 %1 位元組中的 (\\d+)").arg(whole.size())).match(box);
    ASSERT_TRUE(howFar.hasMatch()) << text(box);
    EXPECT_GT(howFar.captured(1).toLongLong(), 0);
    EXPECT_LE(howFar.captured(1).toLongLong(), qint64(first.size()));
    EXPECT_TRUE(restarted.RadioButton2->isChecked()) << "manual mode";

    // A new arrival goes into the queue; nothing is engraved on the blank.
    machine = std::make_unique<qmtest::MachinePty>();
    restarted.ComboBox1->setEditText(QString::fromStdString(machine->path()));
    const QString next = inStellmar(QStringLiteral("SEAL@002.BMP"));
    ASSERT_TRUE(qmtest::writeFile(next.toStdString(), stripedSeal(40, 12)));
    restarted.Timer1Timer();
    restarted.Timer1Timer();
    EXPECT_TRUE(receivedBytes().empty());
    EXPECT_TRUE(QFile::exists(inStellmar(QStringLiteral("QMLA@002.BMP"))));

    // Going on completes the seal.
    restarted.FormActivate();
    for (int i = 0; i < restarted.thumbCount; ++i)
        if (restarted.thumbFiles[i] == queued)
            restarted.selectQueuedImage(i);
    ASSERT_FALSE(restarted.ResumeButton->isHidden());
    answerResume();
    const QString cutShort = lastJob().id;
    restarted.ResumeButtonClick();
    const std::vector<uint8_t> second = receivedBytes();
    ASSERT_EQ(questions.size(), 1u);
    expectResumedJob(first, second, whole, geometry, questions.front().proposedRow, lastJob(), cutShort);
    EXPECT_FALSE(QFile::exists(queued)) << "whole now, so deleted";
}

INSTANTIATE_TEST_SUITE_P(Modes, KilledMidJob,
                         ::testing::Values(Kill{"AutomaticArrival", true}, Kill{"ManualFromTheQueue", false}),
                         [](const auto &info) { return std::string(info.param.name); });

}  // namespace
