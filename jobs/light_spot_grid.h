// The light-spot test: a grid of cut lines at a chosen pitch, from
// which the width of the laser's cut can be judged.
#pragma once

#include <QString>

#include <vector>

namespace qm::jobs {

// A move in millimetres from the seal origin.
struct SealMove {
    int cut;  // 0 travel, 1 cut
    double x;
    double y;

    bool operator==(const SealMove &) const = default;
};

// Lines closer than the machine's micrometre step would land on one another,
// and a pitch that small never lets the grid finish on a large seal.
constexpr double kMinTestPitch = 0.001;

// True for a pitch the grid can be drawn at: a finite number of at least
// kMinTestPitch millimetres.
bool isUsableTestPitch(double pitch);

// The message that refuses an unusable pitch, naming it.
QString testPitchRefusal(double pitch);

// The grid over a width x height area: horizontal line pairs (left to right,
// then right to left), then vertical pairs (down, then up), each line after a
// travel to its start. Positions grow by repeated addition of the pitch and
// the loop condition is tested once per pair, so the last line of each
// direction may lie up to one pitch past the far edge. The pitch must be
// usable (isUsableTestPitch).
std::vector<SealMove> lightSpotGridMoves(double width, double height, double pitch);

}  // namespace qm::jobs
