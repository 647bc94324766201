// Direction of one raster row: forward runs left to right, reverse right to
// left.
#pragma once

enum class RowDirection { Forward, Reverse };
