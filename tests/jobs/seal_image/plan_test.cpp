// Sizes of a seal image job in the three carving modes, and the slope width.
#include <gtest/gtest.h>

#include "platform/number_text.h"
#include "jobs/seal_job_plan.h"

namespace {

// The rows fill this aggregate by position, so a new or moved field shifts the values after it and
// every row must follow. The double fields are millimetres, the raster sizes pixels.
struct PlanCase {
    const char *name;
    int width, height, dpi, inset, mode;
    double slopeWidth;
    bool doubleSpeed;
    // expected
    bool slope;
    int steps, margin, rasterWidth, rasterHeight, rowStep;
    // Raster pixels times 25.4 / dpi: 430 pixels at 800 dpi make 13.6525 mm. The inset takes in
    // the margin too: (40 + 15) * 25.4 / 800 = 1.74625.
    double sealWidth, sealHeight, edgeInset;
    bool logged;
};

// Settings not set here keep the defaults of JobSettings.
qm::jobs::JobSettings carving(int mode, double slopeWidth, bool doubleSpeed)
{
    qm::jobs::JobSettings settings;
    settings.gradeMode = mode;
    settings.gradeWidth = slopeWidth;
    settings.doubleSpeed = doubleSpeed;
    return settings;
}

// GoogleTest finds this through argument-dependent lookup and prints the row's name in a failure,
// not the raw bytes of the struct.
void PrintTo(const PlanCase &c, std::ostream *out) { *out << c.name; }

class SealJobSizes : public ::testing::TestWithParam<PlanCase> {};

TEST_P(SealJobSizes, FollowTheImageAndTheCarvingMode)
{
    const PlanCase &c = GetParam();
    // The last argument is the limit on the grade map. With 0 no row may be refused, not even the
    // one with a 610 x 610 map.
    const qm::jobs::SealJobPlan plan =
        qm::jobs::planSealJob(c.width, c.height, {c.dpi, c.inset}, carving(c.mode, c.slopeWidth, c.doubleSpeed), 0);
    EXPECT_TRUE(plan.error.isEmpty()) << plan.error.toStdString();
    EXPECT_EQ(plan.slope, c.slope);
    EXPECT_EQ(plan.gradeSteps, c.steps);
    EXPECT_EQ(plan.gradeMargin, c.margin);
    EXPECT_EQ(plan.rasterWidth, c.rasterWidth);
    EXPECT_EQ(plan.rasterHeight, c.rasterHeight);
    EXPECT_EQ(plan.rowStep, c.rowStep);
    EXPECT_NEAR(plan.sealWidth, c.sealWidth, 1e-9);
    EXPECT_NEAR(plan.sealHeight, c.sealHeight, 1e-9);
    // A plan without an inset turns into -1, which no row expects, so it cannot pass for the real
    // inset of 0 in WholePixelSlope.
    EXPECT_NEAR(plan.edgeInset.value_or(-1), c.edgeInset, 1e-9);
    EXPECT_EQ(!plan.note.isEmpty(), c.logged) << plan.note.toStdString();
}

// The row names become test names, so they must be unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Modes, SealJobSizes,
    ::testing::Values(
        PlanCase{"Vertical", 400, 400, 800, 40, 0, 0.5, false, false, 15, 0, 400, 400, 1, 12.7, 12.7, 1.27, false},
        PlanCase{"VerticalDoubleSpeed", 400, 400, 800, 40, 0, 0.5, true, false, 15, 0, 400, 400, 2, 12.7, 12.7, 1.27,
                 false},
        // Double speed is for vertical carving only.
        PlanCase{"SlopeWithoutFrame", 400, 400, 800, 40, 1, 0.5, true, true, 15, 0, 400, 400, 1, 12.7, 12.7, 1.27,
                 false},
        // The map grows by the slope on every side: 30 pixels, 0.9525 mm.
        PlanCase{"SlopeWithFrame", 400, 400, 800, 40, 2, 0.5, false, true, 15, 15, 430, 430, 1, 13.6525, 13.6525,
                 1.74625, false},
        PlanCase{"SlopeWithFrameOblong", 300, 200, 800, 0, 2, 0.5, false, true, 15, 15, 330, 230, 1, 10.4775, 7.3025,
                 0.47625, false},
        // 254 dpi and 0.30 mm are exactly 3 pixels.
        PlanCase{"WholePixelSlope", 100, 50, 254, 0, 1, 0.3, false, true, 3, 0, 100, 50, 1, 10.0, 5.0, 0.0, false},
        // Under one pixel of slope: vertical carving, every row, and a log line.
        PlanCase{"SlopeUnderAPixel", 400, 400, 800, 40, 2, 0.03, true, false, 0, 0, 400, 400, 1, 12.7, 12.7, 1.27,
                 true},
        // 5 mm at 1400 dpi would be 275 levels; a map byte holds 255.
        PlanCase{"SlopeAboveAByte", 100, 100, 1400, 0, 2, 5.0, false, true, 255, 255, 610, 610, 1,
                 610 * 25.4 / 1400, 610 * 25.4 / 1400, 255 * 25.4 / 1400, true}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(SealJobPlan, RefusesAGradeMapBeyondTheLimit)
{
    // The slope adds 15 pixels on each side and the limit applies to the grown map: 1030 x 1030 =
    // 1,060,900 is over a million, 930 x 930 = 864,900 is under it.
    const qm::jobs::JobSettings framed = carving(2, 0.5, false);
    const int64_t limit = 1000 * 1000;
    EXPECT_FALSE(qm::jobs::planSealJob(1000, 1000, {800, 0}, framed, limit).error.isEmpty());
    EXPECT_TRUE(qm::jobs::planSealJob(900, 900, {800, 0}, framed, limit).error.isEmpty());
    // Vertical carving builds no map.
    EXPECT_TRUE(qm::jobs::planSealJob(1000, 1000, {800, 0}, carving(0, 0.5, false), limit).error.isEmpty());
}

TEST(SlopeSteps, TruncateButKeepWholePixels)
{
    EXPECT_EQ(qm::jobs::slopeSteps(800, 0.5), 15);
    // 0.6 * 127 / 25.4 is exactly 3, but floating point can land a hair below, where plain
    // truncation would give 2. The 15.7 pixels of the line above do drop to 15.
    EXPECT_EQ(qm::jobs::slopeSteps(127, 0.6), 3);
    EXPECT_EQ(qm::jobs::slopeSteps(254, 1.0), 10);
    EXPECT_EQ(qm::jobs::slopeSteps(254, 0.99), 9);
    EXPECT_EQ(qm::jobs::slopeSteps(800, 0.0), 0);
    EXPECT_EQ(qm::jobs::slopeSteps(800, -1.0), 0);
}

TEST(SlopeWidthText, IsReadClampedAndShownWithTwoDecimals)
{
    struct Entry {
        const char *typed;
        double width;
        const char *shown;
    };
    // The range is 0 to 5 mm. A leading number counts even with a unit behind it. NaN fails every
    // comparison, so a clamp built on comparisons alone could let it through. 1.234 stays whole in
    // the width; only the shown text is rounded.
    for (const Entry &e : {Entry{"-1", 0.0, "0.00"}, Entry{"7", 5.0, "5.00"}, Entry{"abc", 0.0, "0.00"},
                           Entry{"1.234", 1.234, "1.23"}, Entry{"0.5mm", 0.5, "0.50"}, Entry{"nan", 0.0, "0.00"}}) {
        const double width = qm::jobs::slopeWidthFromText(QString::fromLatin1(e.typed));
        EXPECT_DOUBLE_EQ(width, e.width) << e.typed;
        EXPECT_EQ(qm::platform::formatFixed2(width).toStdString(), e.shown) << e.typed;
    }
}

}  // namespace
