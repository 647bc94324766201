// The light-spot test in the window: what reaches the machine, and the
// pitches it refuses.
#include <QPushButton>

#include <cmath>
#include <limits>

#include "demo_window_fixture.h"

namespace {

using LightSpotWindowTest = qmtest::DemoWindowFixture;

int32_t micrometres(double millimetres)
{
    // Adding half before the cast rounds to the nearest micrometre, for values from zero up: 93.94
    // mm gives 93940 even if the product falls just short of it.
    return int32_t(millimetres * 1000 + 0.5);
}

TEST_F(LightSpotWindowTest, GridOverTheFourSizeSeal)
{
    attachMachine();
    window.chooseSealSize(4);
    window.testPitch = 0.05;
    // Empties what has arrived so far, so that the moves read below come from the click alone.
    receivedBytes();

    window.Button5->click();

    const std::vector<qmwire::Move> moves = receivedMoves();
    // Lines lie at 0, 0.05 and so on to 12.15 mm, the first past the 12.12 mm edge: 244 lines each
    // way, two moves a line.
    ASSERT_EQ(moves.size(), 976u);
    for (std::size_t i = 0; i < moves.size(); ++i)
        EXPECT_EQ(moves[i].kind, i % 2 == 0 ? Travel : Cut) << i;
    const double originX = 100.0 - 6.06, originY = 100.0 - 6.06;
    EXPECT_EQ(moves[0].x, micrometres(originX));
    EXPECT_EQ(moves[0].y, micrometres(originY));
    EXPECT_EQ(moves[1].x, micrometres(originX + 12.12));
    // The last horizontal line, 0.03 mm below the bottom edge.
    EXPECT_NEAR(moves[487].y, micrometres(originY + 12.15), 1);
    EXPECT_EQ(moves[487].x, micrometres(originX));
    // The last vertical line, as far right of the right edge.
    EXPECT_NEAR(moves.back().x, micrometres(originX + 12.15), 1);
    EXPECT_EQ(moves.back().y, micrometres(originY));
    EXPECT_TRUE(boxes.empty());
}

TEST_F(LightSpotWindowTest, PitchLargerThanTheSealGivesOnePairEachWay)
{
    attachMachine();
    window.chooseSealSize(0);
    window.testPitch = 20.0;
    receivedBytes();

    window.Button5->click();

    const std::vector<qmwire::Move> moves = receivedMoves();
    // Each direction has a line at 0 and one at 20 mm, past the far edge: two lines of two moves,
    // twice.
    ASSERT_EQ(moves.size(), 8u);
    const double originY = 100.0 - 5.5;
    EXPECT_EQ(moves[3].y, micrometres(originY + 20.0));
}

TEST_F(LightSpotWindowTest, UnusablePitchSendsNothingAndSaysWhy)
{
    attachMachine();
    window.chooseSealSize(4);
    receivedBytes();
    constexpr double infinity = std::numeric_limits<double>::infinity();
    // Besides zero and a negative pitch: values that are not finite, and 0.0001 mm, finer than the
    // whole micrometres a move carries.
    for (double pitch : {0.0, -0.05, std::nan(""), infinity, 0.0001}) {
        boxes.clear();
        window.testPitch = pitch;

        window.Button5->click();

        EXPECT_TRUE(receivedBytes().empty()) << pitch;
        ASSERT_EQ(boxes.size(), 1u) << pitch;
        EXPECT_TRUE(boxes[0].text.contains(QString::number(pitch))) << boxes[0].text.toStdString();
        EXPECT_DOUBLE_EQ(window.sealWidth, 12.12);
    }

    // The button works again once the pitch is usable.
    boxes.clear();
    window.testPitch = 0.05;
    window.Button5->click();
    EXPECT_EQ(receivedMoves().size(), 976u);
    EXPECT_TRUE(boxes.empty());
}

}  // namespace
