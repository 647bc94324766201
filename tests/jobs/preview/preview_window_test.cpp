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
        form.positionType = 4;
        form.jigX[4] = form.jigY[4] = 100.0;
        form.homeX = form.homeY = 0;
        form.speed = 100;
        form.lowPower = 20;
        form.highPower = 30;
        form.power255 = 100;
        form.power100 = 50;
        form.gradeWidth = 0.3;  // 3 pixels at 254 dpi
        form.RadioButton12->setChecked(true);
    }

    QString writeSeal(const char *name, const std::vector<uint8_t> &bytes)
    {
        const QString path = folder.filePath(QString::fromLatin1(name));
        EXPECT_TRUE(qmtest::writeFile(path.toStdString(), bytes));
        return path;
    }

    void setMode(int mode)
    {
        QRadioButton *const modes[] = {form.RadioButton12, form.RadioButton13, form.RadioButton14};
        modes[mode]->setChecked(true);
    }

    // The bytes the builder gives for a seal image file with the window's settings now.
    std::vector<uint8_t> builtBytes(const QString &path)
    {
        const qm::jobs::SealImage image = qm::jobs::loadSealImage(path);
        EXPECT_TRUE(image.ok());
        const qm::jobs::JobRecords job = qm::jobs::sealImageRecords(image.bits, image.header, form.jobSettings(), 0);
        EXPECT_TRUE(job.ok()) << job.error.toStdString();
        return qm::jobs::inOnePiece(
            qm::jobs::encodeJob(qm::jobs::recordChunks(job.records), form.jobSettings(), form.jobEncoder()));
    }

    // The queue image as a selection leaves it.
    void selectImage(const QString &path)
    {
        form.currentFile = path;
        form.Button1->hide();
        form.Button4->show();
    }

    QAbstractButton *viewButton(TQmLaserForm1::PreviewView view)
    {
        return form.viewButtons->button(static_cast<int>(view));
    }

    // Waits until the window has shown `count` previews in all.
    bool waitForPreviews(int count, int timeoutMs = 120000)
    {
        return QTest::qWaitFor([&] { return form.burnPreviewsShown >= count; }, timeoutMs);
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
    form.doubleSpeed = c.doubleSpeed ? 1 : 0;
    form.currentFile = writeSeal("QMLA@001.BMP", qmtest::bmpOfPicture(kSeal, {kDpi, 2}));
    const std::vector<uint8_t> built = builtBytes(form.currentFile);
    ASSERT_FALSE(built.empty());

    form.Button4->click();

    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(receivedBytes(), built);
}

// The window's demo job is captured where it is encoded, with no machine on
// the port: it is too large to wait for on the line.
std::vector<uint8_t> *encodedTape = nullptr;
QM_ProcessStartFn realProcessStart;
QM_ProcessEndFn realProcessEnd;
QM_GroupStartFn realGroupStart;
QM_GroupEndFn realGroupEnd;
QM_MoveToFn realMoveTo;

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
    form.ComboBox1->setEditText(QString());
    setMode(c.mode);
    form.doubleSpeed = c.doubleSpeed ? 1 : 0;
    form.chooseSealSize(4);
    const qm::jobs::JobEncoder encoder = form.jobEncoder();
    const qm::jobs::JobRecords job =
        qm::jobs::demoSealRecords(qm::jobs::demoSealBitmap(), form.sealWidth, form.sealHeight, form.jobSettings());
    const std::vector<uint8_t> built =
        qm::jobs::inOnePiece(qm::jobs::encodeJob(qm::jobs::recordChunks(job.records), form.jobSettings(), encoder));

    std::vector<uint8_t> tape;
    encodedTape = &tape;
    realProcessStart = form.processStartFn, realProcessEnd = form.processEndFn;
    realGroupStart = form.groupStartFn, realGroupEnd = form.groupEndFn, realMoveTo = form.moveToFn;
    form.processStartFn = tapeProcessStart, form.processEndFn = tapeProcessEnd;
    form.groupStartFn = tapeGroupStart, form.groupEndFn = tapeGroupEnd, form.moveToFn = tapeMoveTo;

    form.Button1->click();

    form.processStartFn = realProcessStart, form.processEndFn = realProcessEnd;
    form.groupStartFn = realGroupStart, form.groupEndFn = realGroupEnd, form.moveToFn = realMoveTo;
    encodedTape = nullptr;
    EXPECT_GT(built.size(), 10000u);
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
    showWindow();
    EXPECT_EQ(form.previewView, View::Image) << "the image is the view at start";
    EXPECT_TRUE(form.Image1->isVisible());
    EXPECT_FALSE(form.Memo1->isVisible());
    EXPECT_FALSE(form.BurnImage->isVisible());

    form.addLog(QStringLiteral("a line for the log view"));
    leftClick(viewButton(View::Log));
    EXPECT_EQ(form.previewView, View::Log);
    EXPECT_TRUE(form.Memo1->isVisible());
    EXPECT_FALSE(form.Image1->isVisible());
    EXPECT_TRUE(form.Memo1->toPlainText().contains(QStringLiteral("a line for the log view")));
    EXPECT_TRUE(form.ViewSwitch->isVisible()) << "the switch stays reachable over the log";

    leftClick(viewButton(View::Burn));
    EXPECT_TRUE(form.BurnImage->isVisible());
    EXPECT_TRUE(form.JobSizeLabel->isVisible());
    EXPECT_FALSE(form.Memo1->isVisible());
    ASSERT_TRUE(waitForPreviews(1));

    leftClick(viewButton(View::Image));
    EXPECT_TRUE(form.Image1->isVisible());
    EXPECT_FALSE(form.BurnImage->isVisible());
    EXPECT_FALSE(form.JobSizeLabel->isVisible());
}

TEST_F(PreviewWindow, TheSwitchAndTheSizeCoverNoOtherControl)
{
    showWindow();
    form.showPreviewView(TQmLaserForm1::PreviewView::Burn);
    const QWidget *const views[] = {form.Image1, form.Memo1, form.BurnImage, form.ViewSwitch, form.JobSizeLabel};
    const QRect place = form.Image1->geometry();
    for (const QWidget *added : {form.ViewSwitch, static_cast<QWidget *>(form.JobSizeLabel)}) {
        EXPECT_TRUE(place.contains(added->geometry())) << added->objectName().toStdString();
        for (const QObject *child : form.children()) {
            const auto *widget = qobject_cast<const QWidget *>(child);
            const bool isView = std::find(std::begin(views), std::end(views), widget) != std::end(views);
            if (!widget || widget->isWindow() || isView)
                continue;
            EXPECT_FALSE(widget->geometry().intersects(added->geometry()))
                << added->objectName().toStdString() << " covers " << widget->objectName().toStdString();
        }
    }
    EXPECT_FALSE(form.ViewSwitch->geometry().intersects(form.JobSizeLabel->geometry()));
}

// ---------------------------------------------------------------------------
// The burn preview in the window.

TEST_F(PreviewWindow, ThePreviewShowsTheSelectedImageWithTheJobsSizeAndTime)
{
    const QString path = writeSeal("QMLA@002.BMP", qmtest::bmpOfPicture(kSeal, {kDpi, 2}));
    selectImage(path);
    form.showPreviewView(TQmLaserForm1::PreviewView::Burn);
    ASSERT_TRUE(waitForPreviews(1));
    ASSERT_FALSE(form.BurnImage->pixmap().isNull());
    const QSize shown = form.BurnImage->pixmap().size();
    EXPECT_EQ(shown.width(), 400) << "the picture fills the place's width";
    EXPECT_EQ(shown.height(), 400 * (int(kSeal.size()) + 2) / (int(kSeal[0].size()) + 2)) << "aspect kept";
    EXPECT_TRUE(form.BurnImage->text().isEmpty());
    const std::vector<uint8_t> bytes = builtBytes(path);
    EXPECT_EQ(form.JobSizeLabel->text(), qm::jobs::jobSizeText(bytes.size()));
    EXPECT_TRUE(form.JobSizeLabel->text().endsWith(qm::jobs::clockText(qm::jobs::lineWholeSeconds(bytes.size()))));

    // A change of the carving mode redraws it.
    form.RadioButton13->setChecked(true);
    ASSERT_TRUE(waitForPreviews(2));
    EXPECT_EQ(form.JobSizeLabel->text(), qm::jobs::jobSizeText(builtBytes(path).size()));
    EXPECT_NE(builtBytes(path).size(), bytes.size());

    // So do the slope powers, once the field is left.
    form.Edit9->setText(QStringLiteral("10"));
    form.Edit9Exit();
    emit form.Edit9->editingFinished();
    ASSERT_TRUE(waitForPreviews(3));

    // A field left as it was, or the view shown again, builds nothing new.
    emit form.Edit7->editingFinished();
    form.showPreviewView(TQmLaserForm1::PreviewView::Burn);
    QTest::qWait(100);
    EXPECT_EQ(form.burnPreviewsShown, 3);
    EXPECT_FALSE(form.burnPreviews->busy());
}

TEST_F(PreviewWindow, AThumbnailClickRedrawsThePreviewForItsImage)
{
    const QString arrivals = QString::fromStdString(qmtest::driveRoot()) + QStringLiteral("/STELLMAR");
    ASSERT_TRUE(QDir().mkpath(arrivals));
    const QString path = arrivals + QStringLiteral("/QMLA@001.BMP");
    ASSERT_TRUE(qmtest::writeFile(path.toStdString(), qmtest::bmpOfPicture(kSeal, {kDpi, 2})));
    form.FormActivate();
    form.drawDemoSeal();
    form.showPreviewView(TQmLaserForm1::PreviewView::Burn);
    ASSERT_TRUE(waitForPreviews(1));
    const QString demoSize = form.JobSizeLabel->text();

    QTest::mouseClick(form.Image2, Qt::LeftButton);

    ASSERT_TRUE(waitForPreviews(2));
    EXPECT_EQ(form.currentFile, path);
    EXPECT_EQ(form.JobSizeLabel->text(), qm::jobs::jobSizeText(builtBytes(path).size()));
    EXPECT_NE(form.JobSizeLabel->text(), demoSize);
    QFile::remove(path);
}

TEST_F(PreviewWindow, TheDemoSealIsPreviewedWhenItsButtonShows)
{
    form.drawDemoSeal();
    form.showPreviewView(TQmLaserForm1::PreviewView::Burn);
    ASSERT_TRUE(waitForPreviews(1));
    // Square, as high as the place leaves free above and below the switch's strip.
    const int room = form.BurnImage->height() - 2 * (form.ViewSwitch->height() + 2);
    EXPECT_EQ(form.BurnImage->pixmap().size(), QSize(room, room));
    const qm::jobs::JobRecords job =
        qm::jobs::demoSealRecords(qm::jobs::demoSealBitmap(), form.sealWidth, form.sealHeight, form.jobSettings());
    const qm::link::JobBytes bytes =
        qm::jobs::encodeJob(qm::jobs::recordChunks(job.records), form.jobSettings(), form.jobEncoder());
    EXPECT_EQ(form.JobSizeLabel->text(), qm::jobs::jobSizeText(bytes.size()));
}

TEST_F(PreviewWindow, WithoutAJobThePreviewSaysSo)
{
    selectImage(QString());
    form.showPreviewView(TQmLaserForm1::PreviewView::Burn);
    ASSERT_TRUE(waitForPreviews(1));
    EXPECT_TRUE(form.BurnImage->pixmap().isNull());
    EXPECT_FALSE(form.JobSizeLabel->text().isEmpty());

    // A file that is not a seal image is named by its reason, not previewed.
    selectImage(writeSeal("QMLA@003.BMP", {'G', 'I', 'F'}));
    form.burnPreviewChanged();
    ASSERT_TRUE(waitForPreviews(2));
    EXPECT_TRUE(form.BurnImage->pixmap().isNull());
    EXPECT_TRUE(form.JobSizeLabel->text().contains(QStringLiteral("BMP"))) << form.JobSizeLabel->text().toStdString();
}

// A 2400 px image: every 40th row and column kept, the rest burned.
std::vector<uint8_t> largeSeal()
{
    return qmtest::bmpOfPixels(2400, 2400, {600, 0}, [](int x, int y) { return x % 40 != 0 && y % 40 != 0; });
}

TEST_F(PreviewWindow, ALargeSlopeJobIsPreviewedWhileTheEventLoopRuns)
{
    form.gradeWidth = 0.5;  // 11 pixels at 600 dpi
    setMode(2);
    selectImage(writeSeal("QMLA@004.BMP", largeSeal()));
    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
    ticker.start(10);

    form.showPreviewView(TQmLaserForm1::PreviewView::Burn);
    EXPECT_EQ(form.burnPreviewsShown, 0) << "built on the event loop's thread";
    ASSERT_TRUE(waitForPreviews(1));
    EXPECT_GE(ticks, 3) << "the timer stopped firing while the preview was built";
    EXPECT_FALSE(form.BurnImage->pixmap().isNull());
    EXPECT_TRUE(form.JobSizeLabel->text().contains(QStringLiteral(":")));
}

TEST_F(PreviewWindow, ANewerRequestSupersedesTheOneBeingBuilt)
{
    form.gradeWidth = 0.5;
    setMode(2);
    const QString path = writeSeal("QMLA@005.BMP", largeSeal());
    selectImage(path);
    form.showPreviewView(TQmLaserForm1::PreviewView::Burn);
    setMode(0);  // while the slope job is being built

    ASSERT_TRUE(waitForPreviews(1));
    EXPECT_EQ(form.JobSizeLabel->text(), qm::jobs::jobSizeText(builtBytes(path).size())) << "not the newest request";
    QTest::qWait(200);
    EXPECT_EQ(form.burnPreviewsShown, 1) << "the overtaken build was shown too";
}

}  // namespace
