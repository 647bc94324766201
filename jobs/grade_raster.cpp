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

// Where the moves of one grade map row go, and which way the row runs.
struct GradeRowMoves {
    link::PixelMoveSink &sink;
    const GradeScale &scale;
    int row;
    bool forward;

    void travel(int x) const { sink.addPixelPowerMove(Travel, x, row, 0); }
    void cut(int x) const { sink.addPixelPowerMove(Cut, x, row, 0); }
    void powerCut(int x, int power) const { sink.addPixelPowerMove(PowerCut, x, row, power); }
    // The pixel `pixels` back from x, against the row's direction.
    int back(int x, int pixels) const { return forward ? x - pixels : x + pixels; }
};

// Pixels of one grade in a row, and the rise from the grade before them.
struct GradeRun {
    int grade = 0;
    int length = 0;  // 0: no run yet
    int rise = 0;
};

// The moves of `run`, which ends at x, where a run of grade `next` begins.
void endRun(const GradeRowMoves &moves, const GradeRun &run, int next, int x)
{
    const GradeScale &scale = moves.scale;
    const int top = scale.steps;
    if (run.grade == 0) {
        moves.cut(x);
    } else if (run.grade == top) {
        moves.travel(x);
    } else if (run.length >= kMergeRun) {
        moves.powerCut(moves.back(x, run.length), scale.power(run.grade));
        moves.powerCut(x, scale.power(run.grade));
    } else if (next == 0) {
        moves.powerCut(x, scale.power(0));
    } else if (next == top) {
        moves.powerCut(x, 0);
    } else if (next >= top - kNearRidge) {
        moves.powerCut(x, scale.power(run.grade));
    } else if (signOf(run.rise) == -signOf(next - run.grade)) {
        moves.powerCut(x, scale.power(run.grade));  // the profile turns at x
    }
}

// The moves of the row's last run, which ends on its last pixel, lastX; gives
// the direction of the next row.
RowDirection endRow(const GradeRowMoves &moves, const GradeRun &run, int lastX, int width,
                    RowDirection direction)
{
    const RowDirection turned = moves.forward ? RowDirection::Reverse : RowDirection::Forward;
    if (run.length == 0)
        return turned;
    if (run.grade == 0) {
        moves.cut(lastX);
    } else if (run.grade == moves.scale.steps) {
        if (run.length == width)
            return direction;  // nothing to burn: the next row starts at this side
        moves.travel(lastX);
    } else {
        // From the run's first pixel, as inside the row: one further back
        // would step onto the previous run, perhaps a kept pixel.
        const int power = moves.scale.power(run.grade);
        if (run.length > 1)
            moves.powerCut(moves.back(lastX, run.length - 1), power);
        moves.powerCut(lastX, power);
    }
    return turned;
}

}  // namespace

RowDirection rasterGradeRow(const uint8_t *grades, int width, int row, RowDirection direction,
                            const GradeScale &scale, link::PixelMoveSink &sink)
{
    const GradeRowMoves moves{sink, scale, row, direction == RowDirection::Forward};
    moves.travel(moves.forward ? 0 : width - 1);
    GradeRun run;
    int lastX = 0;
    for (int i = 0; i < width; ++i) {
        const int x = moves.forward ? i : width - 1 - i;
        const int grade = grades[x];
        if (grade == run.grade) {
            ++run.length;
        } else {
            if (run.length > 0)
                endRun(moves, run, grade, x);
            run = GradeRun{grade, 1, grade - run.grade};
        }
        lastX = x;
    }
    return endRow(moves, run, lastX, width, direction);
}

}  // namespace qm::jobs
