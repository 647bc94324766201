// The pixels of a raster job that the laser passes over while it burns,
// read back from the moves the machine received.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "QmParam.h"
#include "wire/wire_decoder.h"

namespace qmtest {

// Where a raster of width x height pixels lies on the machine.
struct RasterPlacement {
    double originX = 0, originY = 0;  // mm
    double pixelWidth = 0, pixelHeight = 0;  // mm
    int width = 0, height = 0;
};

class BurnMap {
public:
    BurnMap(const std::vector<qmwire::Move> &moves, const RasterPlacement &placement)
        : width_(placement.width), height_(placement.height),
          burned_(std::size_t(placement.width) * std::size_t(placement.height), false)
    {
        bool havePrevious = false;
        int previousX = 0, previousY = 0;
        for (const qmwire::Move &move : moves) {
            const int x = toPixel(move.x, placement.originX, placement.pixelWidth);
            const int y = toPixel(move.y, placement.originY, placement.pixelHeight);
            if (isBurning(move.kind)) {
                EXPECT_TRUE(havePrevious) << "a cut with no start";
                EXPECT_EQ(y, previousY) << "a raster cut leaves its row";
                burnRow(previousY, previousX, x);
            }
            havePrevious = true;
            previousX = x;
            previousY = y;
        }
    }

    bool burned(int x, int y) const { return burned_[std::size_t(y) * std::size_t(width_) + std::size_t(x)]; }

private:
    static bool isBurning(int kind) { return kind == Cut || kind == PowerCut || kind == PowerCutAlt; }

    static int toPixel(int32_t micrometres, double origin, double pixelSize)
    {
        const double pixel = (micrometres / 1000.0 - origin) / pixelSize;
        EXPECT_NEAR(pixel, std::round(pixel), 0.05) << "a move between pixels";
        return int(std::lround(pixel));
    }

    // A cut from pixel a towards pixel b burns a and everything before b.
    void burnRow(int y, int from, int to)
    {
        if (y < 0 || y >= height_)
            return;
        const int step = to > from ? 1 : -1;
        for (int x = from; x != to; x += step) {
            if (x >= 0 && x < width_)
                burned_[std::size_t(y) * std::size_t(width_) + std::size_t(x)] = true;
        }
    }

    int width_, height_;
    std::vector<bool> burned_;
};

}  // namespace qmtest
