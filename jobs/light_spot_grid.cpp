/*
 * Checks a grid's pitch, words its refusal and lists the grid's moves. The move builder does not
 * check the pitch, so callers must.
 */
#include "jobs/light_spot_grid.h"

#include <cmath>

namespace qm::jobs {

bool isUsableTestPitch(double pitch)
{
    // Infinity would pass the comparison alone.
    return std::isfinite(pitch) && pitch >= kMinTestPitch;
}

QString testPitchRefusal(double pitch)
{
    return QString::fromUtf8("光點測試未開始：切割行距 %1 mm 無效，須為 %2 mm 以上的數值。")
        .arg(QString::number(pitch), QString::number(kMinTestPitch));
}

std::vector<SealMove> lightSpotGridMoves(double width, double height, double pitch)
{
    std::vector<SealMove> moves;
    // Height 1 and pitch 0.4 cut at 0, 0.4, 0.8 and 1.2: the second pair starts below the height
    // and is drawn whole.
    for (double y = 0.0; y < height;) {
        moves.push_back({0, 0.0, y});
        moves.push_back({1, width, y});
        y += pitch;
        moves.push_back({0, width, y});
        moves.push_back({1, 0.0, y});
        y += pitch;
    }
    for (double x = 0.0; x < width;) {
        moves.push_back({0, x, 0.0});
        moves.push_back({1, x, height});
        x += pitch;
        moves.push_back({0, x, height});
        moves.push_back({1, x, 0.0});
        x += pitch;
    }
    return moves;
}

}  // namespace qm::jobs
