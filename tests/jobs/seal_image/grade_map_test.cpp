// The grade map against the level-by-level stamping that defines it.
#include <gtest/gtest.h>

#include <QImage>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <vector>

#include "jobs/grade_map.h"
#include "jobs/seal_bitmap.h"
#include "stamped_grade_map.h"

namespace {

// A 1-bit image with a set bit on every burned pixel.
QImage blankBits(int width, int height)
{
    QImage image(width, height, QImage::Format_Mono);
    image.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
    image.fill(1);
    return image;
}

QImage randomBits(int width, int height, double keptShare, std::mt19937 &random)
{
    QImage image = blankBits(width, height);
    std::bernoulli_distribution kept(keptShare);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (kept(random))
                image.setPixel(x, y, 0);
    return image;
}

std::vector<uint8_t> stampedGradeMap(const QImage &bits, int steps, int margin)
{
    return sealtest::stampedGradeMap(qm::jobs::packedBits(bits), steps, margin);
}

std::vector<uint8_t> gradeMap(const QImage &bits, int steps, int margin)
{
    return qm::jobs::buildGradeMap(qm::jobs::packedBits(bits), steps, margin);
}

TEST(GradeMap, RingsAroundASingleKeptPixel)
{
    QImage bits = blankBits(21, 21);
    bits.setPixel(10, 10, 0);
    const std::vector<uint8_t> map = gradeMap(bits, 3, 0);
    ASSERT_EQ(map.size(), 21u * 21u);
    for (int y = 0; y < 21; ++y) {
        for (int x = 0; x < 21; ++x) {
            const int ring = std::max(std::abs(x - 10), std::abs(y - 10));
            EXPECT_EQ(map[y * 21 + x], std::max(0, 3 - ring)) << "at " << x << "," << y;
        }
    }
}

struct MapCase {
    int width, height;
    double keptShare;
};

TEST(GradeMap, EqualsTheStampingOnRandomImages)
{
    std::mt19937 random(20070316);
    // Widths around whole bytes, single rows and columns, sparse and dense shapes.
    const MapCase images[] = {{1, 1, 0.5}, {1, 9, 0.3}, {9, 1, 0.3}, {8, 8, 0.05}, {13, 7, 0.3},
                              {31, 17, 0.02}, {40, 33, 0.5}, {40, 33, 0.9}, {17, 24, 0.0}};
    for (const MapCase &image : images) {
        const QImage bits = randomBits(image.width, image.height, image.keptShare, random);
        for (const int steps : {0, 1, 2, 5, 17}) {
            // Without a margin the slope is cut off at the edge; with one of G
            // it is complete; any other margin works alike.
            for (const int margin : {0, steps, 3}) {
                EXPECT_EQ(gradeMap(bits, steps, margin), stampedGradeMap(bits, steps, margin))
                    << image.width << " x " << image.height << " kept " << image.keptShare << ", G " << steps
                    << ", margin " << margin;
            }
        }
    }
}

TEST(GradeMap, EqualsTheStampingAtTheWidestSlope)
{
    // Two diagonal kept pixels: the stamping of a 512 x 512 map stays quick.
    QImage small = blankBits(2, 2);
    small.setPixel(0, 0, 0);
    small.setPixel(1, 1, 0);
    EXPECT_EQ(gradeMap(small, 255, 255), stampedGradeMap(small, 255, 255));
    std::mt19937 random(1300);
    const QImage larger = randomBits(40, 33, 0.1, random);
    EXPECT_EQ(gradeMap(larger, 255, 0), stampedGradeMap(larger, 255, 0));
}

TEST(GradeMap, SlopeOfAnEdgePixelWithAndWithoutMargin)
{
    QImage bits = blankBits(5, 5);
    bits.setPixel(0, 0, 0);
    // With a margin of G the slope around the corner pixel is complete ...
    const std::vector<uint8_t> framed = gradeMap(bits, 3, 3);
    ASSERT_EQ(framed.size(), 11u * 11u);
    EXPECT_EQ(framed[3 * 11 + 3], 3);
    EXPECT_EQ(framed[1 * 11 + 1], 1);
    EXPECT_EQ(framed[0], 0);
    // ... without one it stops at the map's edge.
    const std::vector<uint8_t> cut = gradeMap(bits, 3, 0);
    EXPECT_EQ(cut[0], 3);
    EXPECT_EQ(cut[2 * 5 + 1], 1);
}

}  // namespace
