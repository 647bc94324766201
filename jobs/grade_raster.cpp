#include "jobs/grade_raster.h"

#include <algorithm>
#include <climits>
#include <cstdint>

#include "QmParam.h"

namespace qm::jobs {

int GradeScale::power(int value) const
{
    const int64_t bottom = bottomPercent;
    const int64_t fall = steps > 0 ? (bottom - ridgePercent) * value / steps : 0;
    const int64_t level = std::min<int64_t>(255, (bottom - fall) * 255 / 100);
    return static_cast<int>(std::max<int64_t>(level, INT_MIN));
}

namespace {

constexpr int kMergeRun = 3;   // shorter runs on a steady slope join the next segment
constexpr int kNearRidge = 3;  // grades this close below the ridge always get their own cut

int signOf(int value)
{
    return (value > 0) - (value < 0);
}

}  // namespace

RowDirection rasterGradeRow(const uint8_t *grades, int width, int row, RowDirection direction,
                            const GradeScale &scale, link::PixelMoveSink &sink)
{
    const bool forward = direction == RowDirection::Forward;
    const int top = scale.steps;
    const auto travel = [&](int x) { sink.addPixelPowerMove(Travel, x, row, 0); };
    const auto cut = [&](int x) { sink.addPixelPowerMove(Cut, x, row, 0); };
    const auto powerCut = [&](int x, int power) { sink.addPixelPowerMove(PowerCut, x, row, power); };

    int runLength = 0;
    int previous = 0;
    int step = 0;
    int lastX = 0;
    travel(forward ? 0 : width - 1);
    for (int i = 0; i < width; ++i) {
        const int x = forward ? i : width - 1 - i;
        const int current = grades[x];
        if (current == previous) {
            ++runLength;
        } else {
            // The run of `previous` ends here; x is the first pixel of the next.
            if (runLength > 0) {
                if (previous == 0) {
                    cut(x);
                } else if (previous == top) {
                    travel(x);
                } else if (runLength >= kMergeRun) {
                    powerCut(forward ? x - runLength : x + runLength, scale.power(previous));
                    powerCut(x, scale.power(previous));
                } else if (current == 0) {
                    powerCut(x, scale.power(0));
                } else if (current == top) {
                    powerCut(x, 0);
                } else if (current >= top - kNearRidge) {
                    powerCut(x, scale.power(previous));
                } else if (signOf(step) == -signOf(current - previous)) {
                    powerCut(x, scale.power(previous));  // the profile turns at x
                }
            }
            runLength = 1;
            step = current - previous;
        }
        previous = current;
        lastX = x;
    }

    RowDirection next = forward ? RowDirection::Reverse : RowDirection::Forward;
    if (runLength > 0) {
        if (previous == 0) {
            cut(lastX);
        } else if (previous == top && runLength == width) {
            next = direction;  // nothing to burn: the next row starts at this side
        } else if (previous == top) {
            travel(lastX);
        } else {
            // From the run's first pixel, as inside the row: one further back
            // would step onto the previous run, perhaps a kept pixel.
            if (runLength > 1)
                powerCut(forward ? lastX - runLength + 1 : lastX + runLength - 1, scale.power(previous));
            powerCut(lastX, scale.power(previous));
        }
    }
    return next;
}

}  // namespace qm::jobs
