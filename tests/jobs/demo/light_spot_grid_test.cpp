// The light-spot test grid, without a window.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "jobs/light_spot_grid.h"

namespace {

using qm::jobs::SealMove;
using qm::jobs::lightSpotGridMoves;

TEST(LightSpotGrid, FourSizeSealAtTheDefaultPitch)
{
    const std::vector<SealMove> moves = lightSpotGridMoves(12.12, 12.12, 0.05);
    ASSERT_EQ(moves.size(), 976u);  // two full chunks of 400 and 176 more

    // 122 horizontal pairs from y = 0 to 12.10; the last line lies 0.03 mm
    // below the bottom edge. Then the same for the vertical lines.
    const std::size_t horizontal = 122 * 4;
    EXPECT_EQ(moves[0], (SealMove{0, 0.0, 0.0}));
    EXPECT_EQ(moves[1], (SealMove{1, 12.12, 0.0}));
    EXPECT_NEAR(moves[horizontal - 4].y, 12.10, 1e-9);
    EXPECT_NEAR(moves[horizontal - 1].y, 12.15, 1e-9);
    EXPECT_EQ(moves[horizontal], (SealMove{0, 0.0, 0.0}));
    EXPECT_EQ(moves[horizontal + 1], (SealMove{1, 0.0, 12.12}));
    EXPECT_NEAR(moves.back().x, 12.15, 1e-9);

    // Every line is a travel to one edge and a cut to exactly the other,
    // alternating direction.
    for (std::size_t i = 0; i < moves.size(); i += 2) {
        const SealMove &start = moves[i];
        const SealMove &end = moves[i + 1];
        EXPECT_EQ(start.cut, 0) << i;
        EXPECT_EQ(end.cut, 1) << i;
        const bool forward = (i / 2) % 2 == 0;
        if (i < horizontal) {
            EXPECT_EQ(start.y, end.y) << i;
            EXPECT_EQ(start.x, forward ? 0.0 : 12.12) << i;
            EXPECT_EQ(end.x, forward ? 12.12 : 0.0) << i;
        } else {
            EXPECT_EQ(start.x, end.x) << i;
            EXPECT_EQ(start.y, forward ? 0.0 : 12.12) << i;
            EXPECT_EQ(end.y, forward ? 12.12 : 0.0) << i;
        }
    }
}

TEST(LightSpotGrid, PitchBeyondTheAreaGivesOnePairEachWay)
{
    const std::vector<SealMove> expected{
        {0, 0.0, 0.0}, {1, 11.0, 0.0}, {0, 11.0, 20.0}, {1, 0.0, 20.0},
        {0, 0.0, 0.0}, {1, 0.0, 15.0}, {0, 20.0, 15.0}, {1, 20.0, 0.0},
    };
    EXPECT_EQ(lightSpotGridMoves(11.0, 15.0, 20.0), expected);
}

TEST(LightSpotGrid, PositionsGrowByRepeatedAddition)
{
    // Ten additions of 0.1 fall just short of 1.0, so a 1 mm area at 0.1 mm
    // gets a sixth pair starting at 0.9999999999999999.
    const std::vector<SealMove> moves = lightSpotGridMoves(1.0, 1.0, 0.1);
    ASSERT_EQ(moves.size(), 2u * 6 * 4);
    double y = 0.0;
    for (int line = 0; line < 10; ++line)
        y += 0.1;
    EXPECT_LT(y, 1.0);
    EXPECT_EQ(moves[20].y, y);
}

TEST(LightSpotGrid, UsablePitches)
{
    constexpr double infinity = std::numeric_limits<double>::infinity();
    for (double pitch : {0.0, -0.05, -infinity, infinity, std::nan(""), 0.0005})
        EXPECT_FALSE(qm::jobs::isUsableTestPitch(pitch)) << pitch;
    for (double pitch : {0.001, 0.05, 100.0})
        EXPECT_TRUE(qm::jobs::isUsableTestPitch(pitch)) << pitch;
}

TEST(LightSpotGrid, RefusalNamesThePitch)
{
    EXPECT_TRUE(qm::jobs::testPitchRefusal(-0.05).contains(QStringLiteral("-0.05")));
    EXPECT_TRUE(qm::jobs::testPitchRefusal(0.0).contains(QStringLiteral(" 0 mm")));
    EXPECT_TRUE(qm::jobs::testPitchRefusal(std::nan("")).contains(QStringLiteral("nan")));
}

}  // namespace
