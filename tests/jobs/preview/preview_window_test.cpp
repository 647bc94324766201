// The job builder against the window's own job, and the preview place's
// three views: the switch, the burn preview built off the event loop, the
// job's size and time.
#include <gtest/gtest.h>

#include <QButtonGroup>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "jobs/background_preview.h"
#include "jobs/demo_seal_drawing.h"
#include "jobs/job_build.h"
#include "jobs/job_encoding.h"
#include "jobs/job_time.h"
#include "support/bmp_writer.h"
#include "support/window_fixture.h"
#include "support/test_env.h"

namespace {

// '#' dark, kept; '.' light, burned.
const std::vector<std::string> kSeal = {
    "####################",
    "#..................#",
    "#..###.....#...##..#",
    "#..###....###..##..#",
    "#.........#.#......#",
    "#....##...###...#..#",
    "#...........####...#",
    "#..#..#..#.........#",
    "#............#######",
    "####################",
};
constexpr int kDpi = 254;  // a pixel is 0.1 mm

class PreviewWindow : public qmtest::WindowFixture {
protected:
    PreviewWindow()
    {
        // The job's inputs are set here, not left to the window's starting values, so that its
        // bytes and sizes do not hang on those. The jig entry set is the one at positionType's
        // index.
        window.positionType = 4;
        window.jigX[4] = window.jigY[4] = 100.0;
        window.homeX = window.homeY = 0;
        window.speed = 100;
        window.lowPower = 20;
        window.highPower = 30;
        window.power255 = 100;
        window.power100 = 50;
        window.gradeWidth = 0.3;  // 3 pixels at 254 dpi
        window.RadioButton12->setChecked(true);
    }

    QString writeSeal(const char *name, const std::vector<uint8_t> &bytes)
    {
        const QString path = folder.filePath(QString::fromLatin1(name));
        // An EXPECT, because the fatal ASSERT returns without a value and so fits only functions
        // returning void.
        EXPECT_TRUE(qmtest::writeFile(path.toStdString(), bytes));
        return path;
    }

    void setMode(int mode)
    {
        // The index is the carving mode, 0 to 2, and is not checked. Choosing another mode also
        // asks for a new preview when the burn view is up.
        QRadioButton *const modes[] = {window.RadioButton12, window.RadioButton13, window.RadioButton14};
        modes[mode]->setChecked(true);
    }

    // The bytes the builder gives for a seal image file with the window's settings now.
    std::vector<uint8_t> builtBytes(const QString &path)
    {
        // Goes through the builder alone, never the window's own sending. The settings are read at
        // the call, so call it again after a change of mode or power.
        const qm::jobs::SealImage image = qm::jobs::loadSealImage(path);
        EXPECT_TRUE(image.ok());
        const qm::jobs::JobRecords job = qm::jobs::sealImageRecords(image.bits, image.header, window.jobSettings(), 0);
        EXPECT_TRUE(job.ok()) << job.error.toStdString();
        return qm::jobs::inOnePiece(
            qm::jobs::encodeJob(qm::jobs::recordChunks(job.records), window.jobSettings(), window.jobEncoder()));
    }

    // The queue image as a selection leaves it.
    void selectImage(const QString &path)
    {
        // Button4 sends the image's job and Button1 the demo seal's, so just one of them shows.
        // This sets the window's state directly and asks for no preview; the tests do that next.
        window.currentFile = path;
        window.Button1->hide();
        window.Button4->show();
    }

    QAbstractButton *viewButton(TQmLaserForm1::PreviewView view)
    {
        // The group's button ids are the values of PreviewView. An id with no button would give
        // null.
        return window.viewButtons->button(static_cast<int>(view));
    }

    // Waits until the window has shown `count` previews in all.
    bool waitForPreviews(int count, int timeoutMs = 120000)
    {
        // The count runs on through the window's life, so a second preview is waited for with 2,
        // not 1. Waiting keeps the event loop running, which a preview needs to reach the window.
        return QTest::qWaitFor([&] { return window.burnPreviewsShown >= count; }, timeoutMs);
    }

    QTemporaryDir folder;
};

// ---------------------------------------------------------------------------
// The builder gives the bytes the window sends.

struct ModeCase {
    const char *name;
    int mode;
    bool doubleSpeed;
};

class BuilderMatchesWindow : public PreviewWindow, public ::testing::WithParamInterface<ModeCase> {};

TEST_P(BuilderMatchesWindow, SealImageJobByteForByte)
{
    const ModeCase c = GetParam();
    ASSERT_NO_FATAL_FAILURE(attachMachine());
    setMode(c.mode);
    window.doubleSpeed = c.doubleSpeed ? 1 : 0;
    window.currentFile = writeSeal("QMLA@001.BMP", qmtest::bmpOfPicture(kSeal, {kDpi, 2}));
    const std::vector<uint8_t> built = builtBytes(window.currentFile);
    ASSERT_FALSE(built.empty());

    window.Button4->click();

    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(receivedBytes(), built);
}

// The window's demo job is captured where it is encoded, with no machine on
// the port: it is too large to wait for on the line.
std::vector<uint8_t> *encodedTape = nullptr;
// The window's encoder functions, kept here while the taping ones stand in for them. They are
// globals because a plain function pointer cannot carry a test's local state.
QM_ProcessStartFn realProcessStart;
QM_ProcessEndFn realProcessEnd;
QM_GroupStartFn realGroupStart;
QM_GroupEndFn realGroupEnd;
QM_MoveToFn realMoveTo;

// Appends the bytes the real call has just written to out, count of them, and passes the count on
// so the window works as usual.
int32_t taped(const uint8_t *out, int32_t count)
{
    encodedTape->insert(encodedTape->end(), out, out + count);
    return count;
}
int32_t tapeProcessStart(const ProcessRecord *r, uint8_t *out) { return taped(out, realProcessStart(r, out)); }
int32_t tapeProcessEnd(uint8_t *out) { return taped(out, realProcessEnd(out)); }
int32_t tapeGroupStart(const GroupRecord *r, uint8_t *out) { return taped(out, realGroupStart(r, out)); }
int32_t tapeGroupEnd(uint8_t *out) { return taped(out, realGroupEnd(out)); }
int32_t tapeMoveTo(const MoveRecord *r, uint32_t n, uint8_t *out) { return taped(out, realMoveTo(r, n, out)); }

TEST_P(BuilderMatchesWindow, DemoSealJobByteForByte)
{
    const ModeCase c = GetParam();
    window.ComboBox1->setEditText(QString());
    setMode(c.mode);
    window.doubleSpeed = c.doubleSpeed ? 1 : 0;
    window.chooseSealSize(4);
    // Taken and used before the window's functions are swapped, so that the builder's own bytes do
    // not land on the tape.
    const qm::jobs::JobEncoder encoder = window.jobEncoder();
    const qm::jobs::JobRecords job =
        qm::jobs::demoSealRecords(qm::jobs::demoSealBitmap(), window.sealWidth, window.sealHeight, window.jobSettings());
    const std::vector<uint8_t> built =
        qm::jobs::inOnePiece(qm::jobs::encodeJob(qm::jobs::recordChunks(job.records), window.jobSettings(), encoder));

    std::vector<uint8_t> tape;
    encodedTape = &tape;
    realProcessStart = window.processStartFn, realProcessEnd = window.processEndFn;
    realGroupStart = window.groupStartFn, realGroupEnd = window.groupEndFn, realMoveTo = window.moveToFn;
    window.processStartFn = tapeProcessStart, window.processEndFn = tapeProcessEnd;
    window.groupStartFn = tapeGroupStart, window.groupEndFn = tapeGroupEnd, window.moveToFn = tapeMoveTo;

    // The whole job must be encoded within this click, as the real functions go back right after
    // it.
    window.Button1->click();

    window.processStartFn = realProcessStart, window.processEndFn = realProcessEnd;
    window.groupStartFn = realGroupStart, window.groupEndFn = realGroupEnd, window.moveToFn = realMoveTo;
    // The tape is a local vector, so the global must not go on pointing at it after the test.
    encodedTape = nullptr;
    // Two empty jobs would be equal too; this makes sure there is something to compare.
    EXPECT_GT(built.size(), 10000u);
    // Compared as a plain truth so that a failure prints the two sizes and not the bytes.
    EXPECT_TRUE(tape == built) << "window " << tape.size() << " bytes, builder " << built.size();
}

INSTANTIATE_TEST_SUITE_P(CarvingModes, BuilderMatchesWindow,
                         ::testing::Values(ModeCase{"Vertical", 0, false}, ModeCase{"VerticalDoubleSpeed", 0, true},
                                           ModeCase{"SlopeIgnoresDoubleSpeed", 1, true},
                                           ModeCase{"SlopeWithFrame", 2, false}),
                         [](const auto &info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// The switch.

TEST_F(PreviewWindow, TheSwitchShowsOneViewAtATimeAndTheLogShowsItsLines)
{
    using View = TQmLaserForm1::PreviewView;
    // isVisible() is true only for a widget whose window is shown, so the checks below need this
    // first.
    showWindow();
    EXPECT_EQ(window.previewView, View::Image) << "the image is the view at start";
    EXPECT_TRUE(window.Image1->isVisible());
    EXPECT_FALSE(window.Memo1->isVisible());
    EXPECT_FALSE(window.BurnImage->isVisible());

    window.addLog(QStringLiteral("a line for the log view"));
    leftClick(viewButton(View::Log));
    EXPECT_EQ(window.previewView, View::Log);
    EXPECT_TRUE(window.Memo1->isVisible());
    EXPECT_FALSE(window.Image1->isVisible());
    EXPECT_TRUE(window.Memo1->toPlainText().contains(QStringLiteral("a line for the log view")));
    EXPECT_TRUE(window.ViewSwitch->isVisible()) << "the switch stays reachable over the log";

    leftClick(viewButton(View::Burn));
    EXPECT_TRUE(window.BurnImage->isVisible());
    EXPECT_TRUE(window.JobSizeLabel->isVisible());
    EXPECT_FALSE(window.Memo1->isVisible());
    ASSERT_TRUE(waitForPreviews(1));

    leftClick(viewButton(View::Image));
    EXPECT_TRUE(window.Image1->isVisible());
    EXPECT_FALSE(window.BurnImage->isVisible());
    EXPECT_FALSE(window.JobSizeLabel->isVisible());
}

TEST_F(PreviewWindow, TheSwitchAndTheSizeCoverNoOtherControl)
{
    showWindow();
    window.showPreviewView(TQmLaserForm1::PreviewView::Burn);
    // The three views share one place and the two added widgets lie over it, so all five are left
    // out of the overlap check.
    const QWidget *const views[] = {window.Image1, window.Memo1, window.BurnImage, window.ViewSwitch, window.JobSizeLabel};
    const QRect place = window.Image1->geometry();
    for (const QWidget *added : {window.ViewSwitch, static_cast<QWidget *>(window.JobSizeLabel)}) {
        EXPECT_TRUE(place.contains(added->geometry())) << added->objectName().toStdString();
        for (const QObject *child : window.children()) {
            // Children that are not widgets, such as timers, come out null. Direct children share
            // the window's coordinates, so their rectangles can be compared as they are.
            const auto *widget = qobject_cast<const QWidget *>(child);
            const bool isView = std::find(std::begin(views), std::end(views), widget) != std::end(views);
            // A child that is a window of its own has its position on the screen, not in this
            // window.
            if (!widget || widget->isWindow() || isView)
                continue;
            EXPECT_FALSE(widget->geometry().intersects(added->geometry()))
                << added->objectName().toStdString() << " covers " << widget->objectName().toStdString();
        }
    }
    EXPECT_FALSE(window.ViewSwitch->geometry().intersects(window.JobSizeLabel->geometry()));
}

// ---------------------------------------------------------------------------
// The burn preview in the window.

TEST_F(PreviewWindow, ThePreviewShowsTheSelectedImageWithTheJobsSizeAndTime)
{
    const QString path = writeSeal("QMLA@002.BMP", qmtest::bmpOfPicture(kSeal, {kDpi, 2}));
    selectImage(path);
    window.showPreviewView(TQmLaserForm1::PreviewView::Burn);
    ASSERT_TRUE(waitForPreviews(1));
    ASSERT_FALSE(window.BurnImage->pixmap().isNull());
    const QSize shown = window.BurnImage->pixmap().size();
    EXPECT_EQ(shown.width(), 400) << "the picture fills the place's width";
    // The outline adds 2 each way, so the 20 by 10 seal gives 22 by 12 and a height of 400 * 12 /
    // 22 = 218.
    EXPECT_EQ(shown.height(), 400 * (int(kSeal.size()) + 2) / (int(kSeal[0].size()) + 2)) << "aspect kept";
    EXPECT_TRUE(window.BurnImage->text().isEmpty());
    const std::vector<uint8_t> bytes = builtBytes(path);
    EXPECT_EQ(window.JobSizeLabel->text(), qm::jobs::jobSizeText(bytes.size()));
    EXPECT_TRUE(window.JobSizeLabel->text().endsWith(qm::jobs::clockText(qm::jobs::lineWholeSeconds(bytes.size()))));

    // A change of the carving mode redraws it.
    window.RadioButton13->setChecked(true);
    ASSERT_TRUE(waitForPreviews(2));
    EXPECT_EQ(window.JobSizeLabel->text(), qm::jobs::jobSizeText(builtBytes(path).size()));
    // The sizes must differ, or the label would look right even without a redraw.
    EXPECT_NE(builtBytes(path).size(), bytes.size());

    // So do the slope powers, once the field is left.
    window.Edit9->setText(QStringLiteral("10"));
    // setText() does not emit editingFinished, so leaving the field is played by hand: its exit
    // handler, then the signal.
    window.Edit9Exit();
    emit window.Edit9->editingFinished();
    ASSERT_TRUE(waitForPreviews(3));

    // A field left as it was, or the view shown again, builds nothing new.
    emit window.Edit7->editingFinished();
    window.showPreviewView(TQmLaserForm1::PreviewView::Burn);
    // Leaves time for an unwanted build to be shown; busy() below catches one still running.
    QTest::qWait(100);
    EXPECT_EQ(window.burnPreviewsShown, 3);
    EXPECT_FALSE(window.burnPreviews->busy());
}

TEST_F(PreviewWindow, AThumbnailClickRedrawsThePreviewForItsImage)
{
    const QString arrivals = QString::fromStdString(qmtest::driveRoot()) + QStringLiteral("/STELLMAR");
    ASSERT_TRUE(QDir().mkpath(arrivals));
    const QString path = arrivals + QStringLiteral("/QMLA@001.BMP");
    ASSERT_TRUE(qmtest::writeFile(path.toStdString(), qmtest::bmpOfPicture(kSeal, {kDpi, 2})));
    window.FormActivate();
    // The demo seal is previewed first, so the click has another job to replace and the size label
    // must change.
    window.drawDemoSeal();
    window.showPreviewView(TQmLaserForm1::PreviewView::Burn);
    ASSERT_TRUE(waitForPreviews(1));
    const QString demoSize = window.JobSizeLabel->text();

    QTest::mouseClick(window.Image2, Qt::LeftButton);

    ASSERT_TRUE(waitForPreviews(2));
    EXPECT_EQ(window.currentFile, path);
    EXPECT_EQ(window.JobSizeLabel->text(), qm::jobs::jobSizeText(builtBytes(path).size()));
    EXPECT_NE(window.JobSizeLabel->text(), demoSize);
    // The file lies outside the fixture's own folder and would otherwise still be there for later
    // tests.
    QFile::remove(path);
}

TEST_F(PreviewWindow, TheDemoSealIsPreviewedWhenItsButtonShows)
{
    window.drawDemoSeal();
    window.showPreviewView(TQmLaserForm1::PreviewView::Burn);
    ASSERT_TRUE(waitForPreviews(1));
    // Square, as high as the place leaves free above and below the switch's strip.
    const int room = window.BurnImage->height() - 2 * (window.ViewSwitch->height() + 2);
    // The strip counts twice, above and below: a switch 20 high would cost 44 of the height.
    EXPECT_EQ(window.BurnImage->pixmap().size(), QSize(room, room));
    const qm::jobs::JobRecords job =
        qm::jobs::demoSealRecords(qm::jobs::demoSealBitmap(), window.sealWidth, window.sealHeight, window.jobSettings());
    const qm::link::JobBytes bytes =
        qm::jobs::encodeJob(qm::jobs::recordChunks(job.records), window.jobSettings(), window.jobEncoder());
    EXPECT_EQ(window.JobSizeLabel->text(), qm::jobs::jobSizeText(bytes.size()));
}

TEST_F(PreviewWindow, WithoutAJobThePreviewSaysSo)
{
    selectImage(QString());
    window.showPreviewView(TQmLaserForm1::PreviewView::Burn);
    // An attempt that gives no picture counts as a preview shown as well, so the wait ends.
    ASSERT_TRUE(waitForPreviews(1));
    EXPECT_TRUE(window.BurnImage->pixmap().isNull());
    EXPECT_FALSE(window.JobSizeLabel->text().isEmpty());

    // A file that is not a seal image is named by its reason, not previewed.
    selectImage(writeSeal("QMLA@003.BMP", {'G', 'I', 'F'}));
    // selectImage() sets the window's members without telling it, so the new preview has to be
    // asked for here.
    window.burnPreviewChanged();
    ASSERT_TRUE(waitForPreviews(2));
    EXPECT_TRUE(window.BurnImage->pixmap().isNull());
    EXPECT_TRUE(window.JobSizeLabel->text().contains(QStringLiteral("BMP"))) << window.JobSizeLabel->text().toStdString();
}

// A 2400 px image: every 40th row and column kept, the rest burned.
std::vector<uint8_t> largeSeal()
{
    // The kept lines leave 60 by 60 squares of 39 by 39 burned pixels, which gives a sloped job a
    // great many walls.
    return qmtest::bmpOfPixels(2400, 2400, {600, 0}, [](int x, int y) { return x % 40 != 0 && y % 40 != 0; });
}

TEST_F(PreviewWindow, ALargeSlopeJobIsPreviewedWhileTheEventLoopRuns)
{
    window.gradeWidth = 0.5;  // 11 pixels at 600 dpi
    setMode(2);
    selectImage(writeSeal("QMLA@004.BMP", largeSeal()));
    int ticks = 0;
    QTimer ticker;
    // The timer fires on the test's own event loop, so ticks grows only if that loop keeps turning
    // during the build.
    QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
    ticker.start(10);

    window.showPreviewView(TQmLaserForm1::PreviewView::Burn);
    // The call has returned but the test has not yet waited on the event loop, so a preview
    // already counted would have been built inside the call.
    EXPECT_EQ(window.burnPreviewsShown, 0) << "built on the event loop's thread";
    ASSERT_TRUE(waitForPreviews(1));
    EXPECT_GE(ticks, 3) << "the timer stopped firing while the preview was built";
    EXPECT_FALSE(window.BurnImage->pixmap().isNull());
    // The colon is that of the time, as in 3:25, so the label shows a finished job.
    EXPECT_TRUE(window.JobSizeLabel->text().contains(QStringLiteral(":")));
}

TEST_F(PreviewWindow, ANewerRequestSupersedesTheOneBeingBuilt)
{
    window.gradeWidth = 0.5;
    setMode(2);
    const QString path = writeSeal("QMLA@005.BMP", largeSeal());
    selectImage(path);
    window.showPreviewView(TQmLaserForm1::PreviewView::Burn);
    // The test does not wait between the two requests, so the slope job's result is not yet shown
    // when the second is made.
    setMode(0);  // while the slope job is being built

    ASSERT_TRUE(waitForPreviews(1));
    // builtBytes() reads the settings now, with mode 0, so a label from the slope job would not
    // match.
    EXPECT_EQ(window.JobSizeLabel->text(), qm::jobs::jobSizeText(builtBytes(path).size())) << "not the newest request";
    // Gives the overtaken build time to arrive, if it were still going to.
    QTest::qWait(200);
    EXPECT_EQ(window.burnPreviewsShown, 1) << "the overtaken build was shown too";
}

}  // namespace
