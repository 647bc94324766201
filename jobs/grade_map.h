// The grade map of slope engraving: for every pixel its height on the slope
// around the kept shapes of a 1-bit seal image.
#pragma once

#include <cstdint>
#include <vector>

#include "jobs/seal_bitmap.h"

namespace qm::jobs {

// Levels a grade map byte can hold.
constexpr int kMaxGradeSteps = 255;

// The (width + 2 margin) x (height + 2 margin) map, row after row, one byte a
// pixel; source pixel (x, y) lies at map pixel (x + margin, y + margin). Each
// byte is max(0, steps - D), D the square (chessboard) distance to the
// nearest kept source pixel: steps on kept pixels, one less per pixel of
// distance, 0 on the floor. steps is taken within 0..255, margin from 0.
// Time and memory grow with the map's size only, not with steps.
std::vector<uint8_t> buildGradeMap(const PackedBits &source, int steps, int margin);

}  // namespace qm::jobs
