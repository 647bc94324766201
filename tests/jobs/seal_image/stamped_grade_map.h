// The grade map built as its definition reads, level by level: for each level
// L = 1 .. G, every run of kept pixels writes L into its rectangle grown by
// G - L on every side, clipped to the map. The reference for the tests and
// the baseline of the benchmark.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "jobs/seal_bitmap.h"

namespace sealtest {

inline std::vector<uint8_t> stampedGradeMap(const qm::jobs::PackedBits &bits, int steps, int margin)
{
    const int width = bits.width, height = bits.height;
    const int mapWidth = width + 2 * margin, mapHeight = height + 2 * margin;
    std::vector<uint8_t> map(std::size_t(mapWidth) * mapHeight, 0);
    const auto stamp = [&](int xEnd, int row, int runLength, int level) {
        const int d = steps - level;
        const int top = std::max(row + margin - d, 0), bottom = std::min(row + margin + d, mapHeight - 1);
        const int left = std::max(xEnd - runLength + margin - d, 0);
        const int right = std::min(xEnd - 1 + margin + d, mapWidth - 1);
        if (left > right)
            return;
        for (int y = top; y <= bottom; ++y) {
            const auto row = map.begin() + std::ptrdiff_t(y) * mapWidth;
            std::fill(row + left, row + right + 1, static_cast<uint8_t>(level));
        }
    };
    for (int level = 1; level <= steps; ++level) {
        for (int row = 0; row < height; ++row) {
            int runLength = 0;
            for (int x = 0; x < width; ++x) {
                if (!bits.isSet(x, row)) {
                    ++runLength;
                } else if (runLength > 0) {
                    stamp(x, row, runLength, level);
                    runLength = 0;
                }
            }
            if (runLength > 0)
                stamp(width, row, runLength, level);
        }
    }
    return map;
}

}  // namespace sealtest
