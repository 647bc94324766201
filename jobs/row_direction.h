// Direction of one raster row: forward runs left to right, reverse right to
// left.
#pragma once

namespace qm::jobs {

enum class RowDirection { Forward, Reverse };

}  // namespace qm::jobs
