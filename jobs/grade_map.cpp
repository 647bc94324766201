#include "jobs/grade_map.h"

#include <algorithm>
#include <cstddef>

namespace qm::jobs {

namespace {

uint8_t lowered(uint8_t value)
{
    return value > 0 ? static_cast<uint8_t>(value - 1) : 0;
}

}  // namespace

std::vector<uint8_t> buildGradeMap(const PackedBits &source, int steps, int margin)
{
    steps = std::clamp(steps, 0, kMaxGradeSteps);
    margin = std::max(margin, 0);
    const std::ptrdiff_t mapWidth = source.width + 2 * std::ptrdiff_t(margin);
    const std::ptrdiff_t mapHeight = source.height + 2 * std::ptrdiff_t(margin);
    std::vector<uint8_t> map(static_cast<std::size_t>(mapWidth * mapHeight), 0);
    if (steps == 0 || mapWidth == 0)
        return map;

    for (int y = 0; y < source.height; ++y) {
        uint8_t *mapRow = map.data() + (y + margin) * mapWidth + margin;
        for (int x = 0; x < source.width; ++x)
            if (!source.isSet(x, y))
                mapRow[x] = static_cast<uint8_t>(steps);
    }

    // A chessboard distance transform in two raster passes, on heights instead
    // of distances: each pixel is at least one below its highest neighbour.
    // The first pass carries heights right and down from the left neighbour
    // and the three above, the second left and up from the right neighbour
    // and the three below; every shortest chessboard path splits into a part
    // of each, so two passes are exact.
    const auto takeFromRow = [mapWidth](uint8_t *row, const uint8_t *neighbourRow) {
        std::ptrdiff_t x = 0;
        row[x] = std::max({row[x], lowered(neighbourRow[x]),
                           mapWidth > 1 ? lowered(neighbourRow[x + 1]) : uint8_t(0)});
        for (x = 1; x + 1 < mapWidth; ++x) {
            const uint8_t highest = std::max({neighbourRow[x - 1], neighbourRow[x], neighbourRow[x + 1]});
            row[x] = std::max(row[x], lowered(highest));
        }
        if (mapWidth > 1) {
            x = mapWidth - 1;
            row[x] = std::max({row[x], lowered(neighbourRow[x]), lowered(neighbourRow[x - 1])});
        }
    };

    for (std::ptrdiff_t y = 0; y < mapHeight; ++y) {
        uint8_t *row = map.data() + y * mapWidth;
        if (y > 0)
            takeFromRow(row, row - mapWidth);
        for (std::ptrdiff_t x = 1; x < mapWidth; ++x)
            row[x] = std::max(row[x], lowered(row[x - 1]));
    }
    for (std::ptrdiff_t y = mapHeight - 1; y >= 0; --y) {
        uint8_t *row = map.data() + y * mapWidth;
        if (y + 1 < mapHeight)
            takeFromRow(row, row + mapWidth);
        for (std::ptrdiff_t x = mapWidth - 2; x >= 0; --x)
            row[x] = std::max(row[x], lowered(row[x + 1]));
    }
    return map;
}

}  // namespace qm::jobs
