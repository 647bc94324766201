// Jobs at the line's real speed, through the window and a pseudo-terminal
// machine that takes 1920 bytes a second: a job arrives whole, a machine that
// stops or goes away leaves the file and says how far the job got, Stop ends
// the job cleanly, and the window answers while the job runs.
#include <gtest/gtest.h>

#include <QCloseEvent>
#include <QAbstractButton>
#include <QButtonGroup>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>
#include <vector>

#include "link/line_rate.h"
#include "support/bmp_writer.h"
#include "support/window_fixture.h"
#include "support/test_env.h"
#include "wire/wire_decoder.h"

namespace {

using qm::link::kLineBytesPerSecond;

// 254 dpi, so a pixel is 0.1 mm: dark (kept) columns and light (burned) runs
// two pixels wide, so every row cuts many short runs.
std::vector<uint8_t> stripedSeal(int width, int height)
{
    return qmtest::bmpOfPixels(width, height, {.dpi = 254}, [](int x, int y) { return (x / 2 + y) % 2 == 0; });
}

QStringList logOf(const TQmLaserForm1 &window)
{
    return window.Memo1->toPlainText().split(QLatin1Char('\n'));
}

// Runs `step` once `ms` after the next job has started, from the event loop
// the window runs while the job streams.
void duringJob(int ms, std::function<void()> step)
{
    QTimer::singleShot(ms, std::move(step));
}

class LineSpeed : public qmtest::WindowFixture {
protected:
    LineSpeed()
    {
        window.positionType = 4;
        window.jigX[4] = window.jigY[4] = 100.0;
        window.homeX = window.homeY = 0;
        window.RadioButton2->setChecked(true);
        window.RadioButton12->setChecked(true);
        window.doubleSpeed = 0;
        boxes.clear();
    }

    QString writeSeal(const QString &name, int width, int height)
    {
        const QString path = folder.filePath(name);
        EXPECT_TRUE(qmtest::writeFile(path.toStdString(), stripedSeal(width, height)));
        return path;
    }

    // The bytes of the job of `path` as a machine that drains at once gets
    // them: the reference the slow line must match.
    std::vector<uint8_t> referenceBytes(const QString &path)
    {
        const QString copy = path + QStringLiteral(".copy");
        EXPECT_TRUE(QFile::copy(path, copy));
        attachMachine();
        window.linePace = qmtest::kFastLinePace;
        window.currentFile = copy;
        window.Button4Click();
        return receivedBytes();
    }

    // From now on the machine and the pace are the line's.
    void atLineSpeed()
    {
        attachMachine();
        machine->setReadRate(kLineBytesPerSecond);
        window.linePace = kLineBytesPerSecond;
    }

    void engrave(const QString &path)
    {
        window.currentFile = path;
        window.Button4Click();
    }

    QTemporaryDir folder;
};

TEST_F(LineSpeed, AJobOfFortyKilobytesArrivesWholeAtTheLineRate)
{
    const QString seal = writeSeal(QStringLiteral("striped.bmp"), 176, 46);
    const std::vector<uint8_t> reference = referenceBytes(seal);
    ASSERT_GE(reference.size(), 40'000u);

    atLineSpeed();
    engrave(seal);
    EXPECT_EQ(receivedBytes(), reference);
    EXPECT_FALSE(QFile::exists(seal)) << "engraved, so deleted";
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(window.ProgressBar1->maximum(), int(reference.size()));
}

// A machine that stops taking bytes, and one that goes away: the operator is
// told how far the job got, the file stays, and the next job on a working
// machine goes out whole.
struct Fault {
    const char *name;
    bool vanishes;  // the device goes away; else the machine stops reading
};

class LineFault : public LineSpeed, public ::testing::WithParamInterface<Fault> {};

TEST_P(LineFault, LeavesTheFileAndReportsHowFarTheJobGot)
{
    const QString seal = writeSeal(QStringLiteral("striped.bmp"), 176, 46);
    const std::vector<uint8_t> reference = referenceBytes(seal);
    // At the line's speed: the machine that stops must be told from a slow
    // line that is still moving.
    atLineSpeed();
    const std::size_t at = 2'000;
    if (GetParam().vanishes)
        machine->closeLeaderAfter(at);
    else
        machine->stopReadingAfter(at);
    const QString port = window.ComboBox1->currentText();
    engrave(seal);

    EXPECT_TRUE(QFile::exists(seal)) << "not engraved, so kept";
    const auto errors = boxes.ofKind(qm::window::BoxKind::Error);
    ASSERT_EQ(errors.size(), 1u);
    const QString box = errors.front().text;
    EXPECT_TRUE(box.contains(port + QString::fromUtf8("：寫入失敗（"))) << box.toStdString();
    const QString sentPart = QString::fromUtf8("已送出 %1 位元組中的 ").arg(reference.size());
    EXPECT_TRUE(box.contains(sentPart)) << box.toStdString();
    EXPECT_TRUE(box.contains(QDir::toNativeSeparators(seal))) << "names the file kept: " << box.toStdString();
    EXPECT_TRUE(logOf(window).last().startsWith(port + QString::fromUtf8("：寫入失敗（"))) << "the box's line";
    EXPECT_EQ(window.portOpen, 0);
    const std::vector<uint8_t> got = machine->drain();
    ASSERT_LE(got.size(), reference.size());
    EXPECT_TRUE(std::equal(got.begin(), got.end(), reference.begin())) << "a prefix of the job";

    boxes.clear();
    attachMachine();
    window.linePace = qmtest::kFastLinePace;
    engrave(seal);
    EXPECT_EQ(receivedBytes(), reference);
    EXPECT_FALSE(QFile::exists(seal));
    EXPECT_TRUE(boxes.empty());
}

INSTANTIATE_TEST_SUITE_P(Machines, LineFault,
                         ::testing::Values(Fault{"StopsReading", false}, Fault{"Vanishes", true}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(LineSpeed, AnAutomaticJobThatFailsSwitchesToManualModeAndSaysSo)
{
    const QString arrivals = QString::fromStdString(qmtest::driveRoot()) + QStringLiteral("/STELLMAR");
    ASSERT_TRUE(QDir().mkpath(arrivals));
    const QString seal = arrivals + QStringLiteral("/SEAL@321.BMP");
    ASSERT_TRUE(qmtest::writeFile(seal.toStdString(), stripedSeal(176, 46)));
    attachMachine();
    machine->closeLeaderAfter(5000);
    window.RadioButton1->setChecked(true);
    window.Timer1Timer();  // seen
    window.Timer1Timer();  // steady: engraved

    const QString queued = arrivals + QStringLiteral("/QMLA@321.BMP");
    EXPECT_TRUE(QFile::exists(queued)) << "kept, in the queue, where no start-up sweep takes it";
    EXPECT_FALSE(QFile::exists(seal));
    EXPECT_TRUE(window.RadioButton2->isChecked());
    EXPECT_EQ(window.autoMode, 0);
    QFile store(QString::fromStdString(qmtest::configRoot()) + QStringLiteral("/Velquist/QmLaser.reg"));
    ASSERT_TRUE(store.open(QIODevice::ReadOnly));
    EXPECT_TRUE(store.readAll().contains("\"Auto Mode\"=dword:00000000")) << "manual mode after a restart too";
    const auto errors = boxes.ofKind(qm::window::BoxKind::Error);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_TRUE(errors.front().text.contains(QString::fromUtf8("手動模式"))) << errors.front().text.toStdString();
    QFile::remove(queued);
}

// Stop during a job at the line's speed; meanwhile the window answers a page
// tab and starts nothing else.
TEST_F(LineSpeed, StopEndsTheJobCleanlyAndTheWindowAnswersMeanwhile)
{
    showWindow();
    const QString seal = writeSeal(QStringLiteral("striped.bmp"), 176, 46);
    const std::vector<uint8_t> reference = referenceBytes(seal);
    const QString waiting = writeSeal(QStringLiteral("waiting.bmp"), 8, 8);
    const QString arrivals = QString::fromStdString(qmtest::driveRoot()) + QStringLiteral("/STELLMAR");
    ASSERT_TRUE(QDir().mkpath(arrivals));
    const QString arrival = arrivals + QStringLiteral("/SEAL@654.BMP");
    ASSERT_TRUE(qmtest::writeFile(arrival.toStdString(), stripedSeal(8, 8)));
    atLineSpeed();

    bool tabAnswered = false, stillRunning = false, startsDisabled = false, tickStartedNothing = false,
         logShown = false;
    duringJob(800, [&] {
        const int before = window.PageControl1->currentIndex();
        QTest::mouseClick(window.PageControl1->tabBar(), Qt::LeftButton, {},
                          window.PageControl1->tabBar()->tabRect((before + 1) % 5).center());
        tabAnswered = window.PageControl1->currentIndex() == (before + 1) % 5;
        stillRunning = window.jobRunning;
        startsDisabled = !window.Button4->isEnabled() && !window.Button1->isEnabled() && !window.Button3->isEnabled() &&
                         !window.ComboBox1->isEnabled() && window.StopButton->isVisible();
        // The log stays within reach.
        QTest::mouseClick(window.viewButtons->button(int(TQmLaserForm1::PreviewView::Log)), Qt::LeftButton);
        logShown = window.Memo1->isVisible();
        // A tick with an arrival waiting, the queue not held (as after a
        // refresh), and a click that got through: nothing starts.
        const QString job = window.currentFile;
        window.queueBusy = 0;
        window.Timer1Timer();
        window.Timer1Timer();
        window.Button4Click();
        tickStartedNothing = window.currentFile == job && QFile::exists(arrival);
    });
    duringJob(1200, [&] {
        // For a look at the window mid-job: QM_SCREENSHOT_DIR=folder.
        if (const QString shots = qEnvironmentVariable("QM_SCREENSHOT_DIR"); !shots.isEmpty())
            window.grab().save(shots + QStringLiteral("/window-mid-job.png"));
    });
    duringJob(1500, [&] { QTest::mouseClick(window.StopButton, Qt::LeftButton); });
    engrave(seal);

    EXPECT_TRUE(tabAnswered);
    EXPECT_TRUE(stillRunning);
    EXPECT_TRUE(startsDisabled);
    EXPECT_TRUE(logShown);
    EXPECT_TRUE(tickStartedNothing);
    EXPECT_TRUE(QFile::exists(seal)) << "stopped, so kept";
    EXPECT_TRUE(QFile::exists(waiting));
    QFile::remove(arrival);
    EXPECT_FALSE(window.StopButton->isVisible());
    EXPECT_TRUE(window.Button4->isEnabled());

    const std::vector<uint8_t> got = receivedBytes();
    const std::vector<uint8_t> tail = {0xE0, 0x00, 0xD0};  // group end, process end
    ASSERT_GT(got.size(), tail.size());
    ASSERT_LT(got.size(), reference.size() / 2) << "stopped early";
    const std::size_t body = got.size() - tail.size();
    EXPECT_TRUE(std::equal(got.begin(), got.begin() + std::ptrdiff_t(body), reference.begin())) << "a prefix";
    EXPECT_GE(reference[body], 0x80) << "ends where a packet of the job starts";
    EXPECT_EQ(std::vector<uint8_t>(got.begin() + std::ptrdiff_t(body), got.end()), tail);
    EXPECT_TRUE(qmwire::decode(got).strayBytes.empty());
    EXPECT_TRUE(boxes.ofKind(qm::window::BoxKind::Error).empty());
    EXPECT_EQ(logOf(window).last(),
              QString::fromUtf8("操作員停止了雕刻，已送出 %1 位元組中的 %2").arg(reference.size()).arg(got.size()));

    // The next job goes out normally.
    attachMachine();
    window.linePace = qmtest::kFastLinePace;
    engrave(seal);
    EXPECT_EQ(receivedBytes(), reference);
    EXPECT_FALSE(QFile::exists(seal));
}

TEST_F(LineSpeed, ClosingDuringAJobAsksThenStopsAndCloses)
{
    showWindow();
    const QString seal = writeSeal(QStringLiteral("striped.bmp"), 176, 46);
    atLineSpeed();
    QStringList questions;
    qm::window::setQuestionHook([&](const QString &text) {
        questions << text;
        return questions.size() > 1;  // no the first time, yes the second
    });
    bool keptOpenOnNo = false;
    duringJob(500, [&] {
        window.close();
        keptOpenOnNo = window.isVisible() && window.jobRunning;
    });
    duringJob(900, [&] { window.close(); });
    engrave(seal);
    QTest::qWait(50);  // the close waits for the job's end
    qm::window::setQuestionHook({});

    EXPECT_EQ(questions.size(), 2);
    EXPECT_TRUE(keptOpenOnNo);
    EXPECT_FALSE(window.isVisible());
    EXPECT_TRUE(QFile::exists(seal));
    EXPECT_TRUE(logOf(window).last().startsWith(QString::fromUtf8("操作員停止了雕刻，")));
    const std::vector<uint8_t> got = receivedBytes();
    ASSERT_GE(got.size(), 3u);
    EXPECT_EQ(std::vector<uint8_t>(got.end() - 3, got.end()), (std::vector<uint8_t>{0xE0, 0x00, 0xD0}));
}

}  // namespace
