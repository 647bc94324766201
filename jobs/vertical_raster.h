// The vertical raster: one row of a 1-bit seal image as travel and cut moves,
// straight walls, every burned pixel cut at the job's power.
#pragma once

#include <cstdint>

#include "jobs/row_direction.h"
#include "link/move_sink.h"

namespace qm::jobs {

// Appends the moves of pixel row `row` (width pixels of packed bits, leftmost
// pixel in the most significant bit, a set bit burned) and returns the
// direction of the next row. A run of burned pixels is a travel to its first
// pixel and a cut to the first kept pixel after it (or one past the row's
// end). A row without a burned pixel appends only its start and leaves the
// direction as it was.
RowDirection rasterVerticalRow(const uint8_t *bits, int width, int row, RowDirection direction,
                               link::PixelMoveSink &sink);

}  // namespace qm::jobs
