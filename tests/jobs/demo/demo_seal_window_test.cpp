// The demo seal in the window: choosing a size, the preview, and what a
// demo job sends to the machine.
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QSerialPort>

#include <algorithm>

#include "burn_map.h"
#include "demo_window_fixture.h"
#include "jobs/demo_seal_drawing.h"
#include "port/machine_port.h"

namespace {

using DemoSealWindowTest = qmtest::DemoWindowFixture;

constexpr double kFourSize = 12.12;

int checkedSizeButton(const TQmLaserForm1 &window)
{
    const auto &buttons = window.sealSizeRadios;
    const auto checked = std::find_if(buttons.begin(), buttons.end(), [](QRadioButton *b) { return b->isChecked(); });
    return checked == buttons.end() ? -1 : int(checked - buttons.begin());
}

TEST_F(DemoSealWindowTest, SizeTableSetsTheSealAndChecksItsButton)
{
    struct Row {
        int code;
        int button;
        double millimetres;
    };
    // Each row differs from the one before, so every step changes something.
    for (const Row &row : {Row{10, 5, 30.3}, Row{0, 0, 11.0}, Row{5, 2, 15.15}, Row{6, 3, 18.18},
                           Row{8, 4, 24.24}, Row{4, 1, 12.12}}) {
        window.sealSize = row.code;
        window.drawDemoSeal();
        EXPECT_DOUBLE_EQ(window.sealWidth, row.millimetres) << row.code;
        EXPECT_DOUBLE_EQ(window.sealHeight, row.millimetres) << row.code;
        EXPECT_EQ(checkedSizeButton(window), row.button) << row.code;
        EXPECT_EQ(window.sealSize, row.code);
    }

    // A code outside the table keeps the size and the button.
    window.sealSize = 7;
    window.drawDemoSeal();
    EXPECT_DOUBLE_EQ(window.sealWidth, 12.12);
    EXPECT_DOUBLE_EQ(window.sealHeight, 12.12);
    EXPECT_EQ(checkedSizeButton(window), 1);
    EXPECT_EQ(window.sealSize, 7);
}

TEST_F(DemoSealWindowTest, SizeButtonsRecomputeTheOrigin)
{
    window.chooseSealSize(4);
    EXPECT_TRUE(window.Seal4->isChecked());
    EXPECT_NEAR(window.originX, 100.0 - 6.06, 1e-9);
    EXPECT_NEAR(window.originY, 100.0 - 6.06, 1e-9);
    const double originX = window.originX, originY = window.originY;

    window.Seal10->click();
    EXPECT_EQ(window.sealSize, 10);
    EXPECT_DOUBLE_EQ(window.sealWidth, 30.3);
    EXPECT_NEAR(window.originX - originX, -9.09, 1e-9);
    EXPECT_NEAR(window.originY - originY, -9.09, 1e-9);
}

TEST_F(DemoSealWindowTest, PreviewIsShownWithItsButton)
{
    window.Image1->clear();
    window.Button1->hide();
    window.Button4->show();
    window.bitmapWidth = window.bitmapHeight = 17;

    window.sealSize = 6;
    window.drawDemoSeal();

    const QImage shown = window.Image1->pixmap().toImage();
    ASSERT_EQ(shown.size(), QSize(400, 400));
    EXPECT_EQ(shown.pixel(5, 200), qRgb(255, 0, 0)) << "the frame";
    EXPECT_EQ(shown.pixel(200, 200), qRgb(255, 255, 255)) << "the centre gap";
    EXPECT_FALSE(window.Button1->isHidden());
    EXPECT_TRUE(window.Button4->isHidden());
    EXPECT_EQ(window.bitmapWidth, 400);
    EXPECT_EQ(window.bitmapHeight, 400);
}

// Without the encoder library nothing can reach the machine: both jobs say
// so instead of doing nothing silently, and leave the raster as it was.
TEST_F(DemoSealWindowTest, JobsWithoutTheEncoderSayWhy)
{
    attachMachine();
    window.chooseSealSize(4);
    window.gradeMode = 2;
    window.gradeSteps = 3;
    window.testPitch = 0.05;
    window.moveToFn = nullptr;
    receivedBytes();

    window.Button1->click();
    window.Button5->click();

    EXPECT_TRUE(receivedBytes().empty());
    ASSERT_EQ(boxes.size(), 2u);
    for (const qmtest::RecordedBox &box : boxes)
        EXPECT_TRUE(box.text.contains(QStringLiteral("QmParam"))) << box.text.toStdString();
    EXPECT_EQ(window.gradeSteps, 3);
    EXPECT_EQ(window.bitmapWidth, 400);
}

// A demo job of the four-size seal, with the machine attached.
class DemoJobTest : public qmtest::DemoWindowFixture {
protected:
    std::vector<qmwire::Move> engrave(int gradeMode, int doubleSpeed)
    {
        attachMachine();
        window.gradeMode = gradeMode;
        window.doubleSpeed = doubleSpeed;
        window.gradeWidth = 2.0;  // the demo seal ignores it
        window.chooseSealSize(4);
        window.edgeInset = 0.77;
        window.settingsDirty = true;
        receivedBytes();
        window.Button1->click();
        return receivedMoves();
    }

    qmtest::RasterPlacement placement() const
    {
        return {window.originX, window.originY, window.sealWidth / window.bitmapWidth, window.sealHeight / window.bitmapHeight,
                window.bitmapWidth, window.bitmapHeight};
    }

    // What a demo job leaves as it found it: no settings saved, the port
    // open, the edge inset and the seal size untouched.
    void expectNothingElseChanged()
    {
        EXPECT_TRUE(window.settingsDirty) << "the settings were saved";
        EXPECT_TRUE(window.portHandle && window.portHandle->isOpen()) << "the port was closed";
        EXPECT_DOUBLE_EQ(window.edgeInset, 0.77);
        EXPECT_DOUBLE_EQ(window.sealWidth, kFourSize);
        EXPECT_DOUBLE_EQ(window.sealHeight, kFourSize);
        EXPECT_EQ(window.gradeSteps, 10);
    }
};

class DemoVerticalJob : public DemoJobTest, public ::testing::WithParamInterface<int> {};

// Straight walls: every background pixel of an engraved row is cut and
// nothing else; under double speed only the even rows are engraved.
TEST_P(DemoVerticalJob, BurnsExactlyTheBackground)
{
    const int doubleSpeed = GetParam();
    const std::vector<qmwire::Move> moves = engrave(0, doubleSpeed);
    ASSERT_FALSE(moves.empty()) << "nothing reached the machine";
    EXPECT_EQ(window.bitmapWidth, 400);
    EXPECT_EQ(window.bitmapHeight, 400);
    EXPECT_EQ(window.gradeMargin, 0);
    expectNothingElseChanged();

    const qmtest::BurnMap burn(moves, placement());
    const QImage bitmap = qm::jobs::demoSealBitmap();
    int wrong = 0;
    for (int y = 0; y < 400; ++y) {
        const bool engraved = doubleSpeed == 0 || y % 2 == 0;
        for (int x = 0; x < 400; ++x) {
            const bool expected = engraved && qGray(bitmap.pixel(x, y)) >= 128;
            if (burn.burned(x, y) != expected && wrong++ == 0)
                ADD_FAILURE() << "first wrong pixel " << x << "," << y << (expected ? " not burned" : " burned");
        }
    }
    EXPECT_EQ(wrong, 0);
    EXPECT_FALSE(burn.burned(0, 0)) << "frame corner";
    EXPECT_FALSE(burn.burned(200, 6)) << "top edge of the frame";
    EXPECT_TRUE(burn.burned(200, 200)) << "centre gap";
}

INSTANTIATE_TEST_SUITE_P(DoubleSpeed, DemoVerticalJob, ::testing::Values(0, 1));

struct SlopeCase {
    int gradeMode;
    int mapSide;
    int margin;
};

void PrintTo(const SlopeCase &slope, std::ostream *out)
{
    *out << "mode " << slope.gradeMode << ", map " << slope.mapSide << ", margin " << slope.margin;
}

class DemoSlopeJob : public DemoJobTest, public ::testing::WithParamInterface<SlopeCase> {};

// Sloped walls: the grade map is engraved within the chosen size, nothing
// kept is cut, the floor and the slope are.
TEST_P(DemoSlopeJob, EngravesTheGradeMapWithinTheSize)
{
    const SlopeCase slope = GetParam();
    const std::vector<qmwire::Move> moves = engrave(slope.gradeMode, 1);
    ASSERT_FALSE(moves.empty()) << "nothing reached the machine";
    EXPECT_EQ(window.bitmapWidth, slope.mapSide);
    EXPECT_EQ(window.bitmapHeight, slope.mapSide);
    EXPECT_EQ(window.gradeMargin, slope.margin);
    expectNothingElseChanged();

    const qmtest::BurnMap burn(moves, placement());
    const QImage bitmap = qm::jobs::demoSealBitmap();
    const int m = slope.margin;
    int keptCut = 0;
    for (int y = 0; y < 400; ++y)
        for (int x = 0; x < 400; ++x)
            keptCut += qGray(bitmap.pixel(x, y)) < 128 && burn.burned(x + m, y + m) ? 1 : 0;
    EXPECT_EQ(keptCut, 0);
    EXPECT_TRUE(burn.burned(200 + m, 200 + m)) << "centre gap";
    EXPECT_TRUE(burn.burned(200 + m, 199 + m)) << "every row is engraved: double speed is for straight walls";
    // Outside the frame only the enlarged map has room for a slope.
    EXPECT_EQ(burn.burned(3, 200 + m), m > 0);

    const bool powerCuts = std::any_of(moves.begin(), moves.end(),
                                       [](const qmwire::Move &move) { return move.kind == PowerCut; });
    EXPECT_TRUE(powerCuts);
    for (const qmwire::Move &move : moves) {
        EXPECT_GE(move.x, std::lround(window.originX * 1000) - 1);
        EXPECT_LE(move.x, std::lround((window.originX + kFourSize) * 1000) + 1);
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, DemoSlopeJob,
                         ::testing::Values(SlopeCase{1, 400, 0}, SlopeCase{2, 420, 10}),
                         [](const auto &info) { return info.param.gradeMode == 1 ? "NoFrameSlope" : "FrameSlope"; });

}  // namespace
