// The grade raster of slope engraving: one row of a grade map as travel, cut
// and power-cut moves.
#pragma once

#include <cstdint>

#include "jobs/row_direction.h"
#include "link/move_sink.h"

namespace qm::jobs {

// Laser power along the slope: from the bottom value at the floor (grade 0)
// down to the ridge value next to the kept shapes (grade steps), both in
// percent, as a level 0..255.
struct GradeScale {
    int steps = 0;          // grade levels G of the map
    int bottomPercent = 0;  // power at the foot of the slope
    int ridgePercent = 0;   // power at its top

    // min(255, ((bottom - ((bottom - ridge) * value) / G) * 255) / 100), with
    // integer division truncating toward zero and no lower bound. Without
    // levels (G of 0 or below) the power is the bottom value.
    int power(int value) const;
};

// Appends the moves of grade map row `row` (width grade values) and returns
// the direction of the next row. Kept pixels (grade G) are crossed with the
// laser off, the floor (grade 0) is cut at the job's power, and the slope
// with power cuts whose power follows the grade; short runs on a steady slope
// are merged into the next segment. A row of kept pixels only appends its
// start and leaves the direction as it was.
RowDirection rasterGradeRow(const uint8_t *grades, int width, int row, RowDirection direction,
                            const GradeScale &scale, link::PixelMoveSink &sink);

}  // namespace qm::jobs
