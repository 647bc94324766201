// The jig points. The fixture holds the seal by one of nine points, its
// position type, numbered row by row over a 3 x 3 grid: 0 top-left, 1 top
// middle, 2 top-right, 3 middle left, 4 centre, 5 middle right, 6 bottom-left,
// 7 bottom middle, 8 bottom-right. Each number has its own stored machine
// position, its jig point.
#pragma once

namespace qm::jobs {

constexpr int kJigPoints = 9;
constexpr int kDefaultJigPoint = 4;  // the centre

constexpr bool isJigPoint(int number)
{
    return number >= 0 && number < kJigPoints;
}

}  // namespace qm::jobs
