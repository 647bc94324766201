// The two rasters, row by row, and the power of a grade value.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "jobs/grade_raster.h"
#include "jobs/vertical_raster.h"
#include "recording_sink.h"

namespace {

using sealtest::PixelMove;
using sealtest::RecordingSink;

constexpr int kRow = 7;
constexpr qm::jobs::RowDirection Fwd = qm::jobs::RowDirection::Forward;
constexpr qm::jobs::RowDirection Rev = qm::jobs::RowDirection::Reverse;

PixelMove T(int x) { return {Travel, x, kRow, 0}; }
PixelMove C(int x) { return {Cut, x, kRow, 0}; }
PixelMove P(int x, int power) { return {PowerCut, x, kRow, power}; }

// '#' burned, '.' kept, packed with the leftmost pixel in the top bit.
std::vector<uint8_t> packRow(const std::string &pixels)
{
    std::vector<uint8_t> bits((pixels.size() + 7) / 8 + 1, 0);
    for (std::size_t x = 0; x < pixels.size(); ++x)
        if (pixels[x] == '#')
            bits[x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
    return bits;
}

struct VerticalCase {
    const char *name;
    std::string pixels;
    qm::jobs::RowDirection direction;
    std::vector<PixelMove> moves;
    qm::jobs::RowDirection next;
};

void PrintTo(const VerticalCase &c, std::ostream *out) { *out << c.name; }

class VerticalRow : public ::testing::TestWithParam<VerticalCase> {};

TEST_P(VerticalRow, AppendsTheRunsOfTheRow)
{
    const VerticalCase &c = GetParam();
    RecordingSink sink;
    const std::vector<uint8_t> bits = packRow(c.pixels);
    const qm::jobs::RowDirection next =
        qm::jobs::rasterVerticalRow(bits.data(), static_cast<int>(c.pixels.size()), kRow, c.direction, sink);
    EXPECT_EQ(sink.moves, c.moves);
    EXPECT_EQ(next, c.next);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, VerticalRow,
    ::testing::Values(
        // A row with nothing to burn: only its start, and the next row runs the same way.
        VerticalCase{"AllKeptForward", ".....", Fwd, {T(0)}, Fwd},
        VerticalCase{"AllKeptReverse", ".....", Rev, {T(5)}, Rev},
        VerticalCase{"AllBurnedForward", "####", Fwd, {T(0), T(0), C(4)}, Rev},
        VerticalCase{"AllBurnedReverse", "####", Rev, {T(4), T(3), C(-1)}, Fwd},
        VerticalCase{"SixPixelsForward", "..###.", Fwd, {T(0), T(2), C(5), T(6)}, Rev},
        VerticalCase{"SixPixelsReverse", "..###.", Rev, {T(6), T(4), C(1), T(-1)}, Fwd},
        VerticalCase{"BurnedAtBothEndsReverse", "#..#", Rev, {T(4), T(3), C(2), T(0), C(-1)}, Fwd},
        VerticalCase{"RunsAcrossBytes", "........##.......#.", Fwd, {T(0), T(8), C(10), T(17), C(18), T(19)}, Rev}),
    [](const auto &info) { return std::string(info.param.name); });

// Bottom value 100 %, ridge value 50 %, as the settings start.
const qm::jobs::GradeScale kScale{10, 100, 50};

struct GradeCase {
    const char *name;
    std::vector<uint8_t> grades;
    qm::jobs::RowDirection direction;
    std::vector<PixelMove> moves;
    qm::jobs::RowDirection next;
};

void PrintTo(const GradeCase &c, std::ostream *out) { *out << c.name; }

class GradeRow : public ::testing::TestWithParam<GradeCase> {};

TEST_P(GradeRow, AppendsTheSegmentsOfTheRow)
{
    const GradeCase &c = GetParam();
    RecordingSink sink;
    const qm::jobs::RowDirection next = qm::jobs::rasterGradeRow(c.grades.data(), static_cast<int>(c.grades.size()), kRow,
                                                       c.direction, kScale, sink);
    EXPECT_EQ(sink.moves, c.moves);
    EXPECT_EQ(next, c.next);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, GradeRow,
    ::testing::Values(
        GradeCase{"AllKeptForward", {10, 10, 10, 10}, Fwd, {T(0)}, Fwd},
        GradeCase{"AllKeptReverse", {10, 10, 10, 10}, Rev, {T(3)}, Rev},
        GradeCase{"AllFloorForward", {0, 0, 0}, Fwd, {T(0), C(2)}, Rev},
        GradeCase{"AllFloorReverse", {0, 0, 0}, Rev, {T(2), C(0)}, Fwd},
        GradeCase{"SlopeOverARidgeForward",
                  {7, 7, 7, 8, 9, 10, 10, 9},
                  Fwd,
                  {T(0), P(0, 165), P(3, 165), P(4, 153), P(5, 0), T(7), P(7, 140)},
                  Rev},
        GradeCase{"SlopeOverARidgeReverse",
                  {7, 7, 7, 8, 9, 10, 10, 9},
                  Rev,
                  {T(7), P(6, 0), T(4), P(3, 140), P(2, 153), P(2, 165), P(0, 165)},
                  Fwd},
        // Short runs on a steady slope are merged until the profile turns.
        GradeCase{"MergedShortRuns", {0, 1, 2, 3, 2}, Fwd, {T(0), C(1), P(4, 216), P(4, 229)}, Rev},
        GradeCase{"BackToTheFloor", {0, 0, 5, 5, 0}, Fwd, {T(0), C(2), P(4, 255), C(4)}, Rev},
        GradeCase{"LongRunReverse", {0, 4, 4, 4, 0}, Rev, {T(4), C(3), P(3, 204), P(0, 204), C(0)}, Fwd},
        // A slope run that reaches the row's end is cut from its own first
        // pixel, never from the kept pixel before it.
        GradeCase{"SlopeRunEndsTheRowForward", {10, 10, 9, 9, 9}, Fwd, {T(0), T(2), P(2, 140), P(4, 140)}, Rev},
        GradeCase{"SlopeRunEndsTheRowReverse", {8, 8, 10, 10}, Rev, {T(3), T(1), P(1, 153), P(0, 153)}, Fwd}),
    [](const auto &info) { return std::string(info.param.name); });

struct PowerCase {
    int steps, bottom, ridge, value, power;
};

TEST(GradePower, FallsFromTheBottomValueToTheRidgeValue)
{
    const PowerCase cases[] = {
        {10, 100, 50, 0, 255}, {10, 100, 50, 1, 242}, {10, 100, 50, 5, 191}, {10, 100, 50, 7, 165},
        {10, 100, 50, 8, 153}, {10, 100, 50, 9, 140}, {10, 100, 50, 10, 127},
        // Equal values: one power along the whole slope.
        {10, 60, 60, 0, 153}, {10, 60, 60, 5, 153}, {10, 60, 60, 10, 153},
        // A ridge value of 0 switches the laser off next to the shapes.
        {10, 100, 0, 10, 0}, {10, 100, 0, 5, 127},
        // Never above 255.
        {10, 120, 50, 0, 255},
        // No levels: the bottom value, without dividing by zero.
        {0, 100, 50, 0, 255},
    };
    for (const PowerCase &c : cases) {
        EXPECT_EQ((qm::jobs::GradeScale{c.steps, c.bottom, c.ridge}.power(c.value)), c.power)
            << "G " << c.steps << ", " << c.bottom << " % to " << c.ridge << " %, value " << c.value;
    }
}

}  // namespace
