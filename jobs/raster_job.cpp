/*
 * Plans a seal job, prepares its pixels and feeds its rows as moves to a sink. Both kinds of seal
 * differ only in their planner and then share rasterJob, which carries a plan's error along.
 * rasterRows reads the finished job without changing it, so it can run again from another row.
 */
#include "jobs/raster_job.h"

#include <algorithm>
#include <utility>

#include "jobs/grade_map.h"
#include "jobs/vertical_raster.h"

namespace qm::jobs {

RasterJob rasterJob(SealJobPlan plan, QImage bits, const JobSettings &settings)
{
    RasterJob job;
    job.plan = std::move(plan);
    // A plan with an error returns before the costly steps, leaving bits and gradeMap empty.
    if (!job.ok())
        return job;
    job.bits = burnedBits(bits);
    bits = QImage();  // once converted, the original need not live on while the map is built
    if (job.plan.slope) {
        job.gradeMap = buildGradeMap(packedBits(job.bits), job.plan.gradeSteps, job.plan.gradeMargin);
        job.scale = {job.plan.gradeSteps, settings.power255, settings.power100};
    }
    return job;
}

RasterJob sealImageJob(const QImage &bits, const SealImageHeader &header, const JobSettings &settings,
                       int64_t byteLimit)
{
    return rasterJob(planSealJob(bits.width(), bits.height(), header, settings, byteLimit), bits, settings);
}

RasterJob demoSealJob(const QImage &bits, double sealWidth, double sealHeight, const JobSettings &settings)
{
    return rasterJob(planDemoSealJob(bits.width(), bits.height(), sealWidth, sealHeight, settings), bits, settings);
}

namespace {

// Takes the moves of the rows that are not sent.
class DroppedMoves : public link::PixelMoveSink {
public:
    void addPixelMove(int, int, int) override {}
    void addPixelPowerMove(int, int, int, int) override {}
};

}  // namespace

void rasterRows(const RasterJob &job, link::PixelMoveSink &sink, const std::function<void(int row)> &rowDone,
                int fromRow)
{
    if (!job.ok())
        return;
    DroppedMoves dropped;
    const SealJobPlan &plan = job.plan;
    // This is a view into job.bits, not a copy, so the job must stay alive and unchanged during
    // the loop.
    const PackedBits bits = packedBits(job.bits);
    // Each row reads only what its raster holds: a map of the planned size, or
    // the seal's own rows.
    const int rows = plan.slope ? int(job.gradeMap.size() / std::max<std::size_t>(plan.rasterWidth, 1))
                                : bits.height;
    RowDirection direction = RowDirection::Forward;
    // The loop ends only if rowStep is above 0.
    for (int row = 0; row < plan.rasterHeight && row < rows; row += plan.rowStep) {
        // With rowStep 2 and fromRow 5, rows 0, 2 and 4 go to the dropping sink, and row 6 is the
        // first one sent and reported.
        link::PixelMoveSink &to = row < fromRow ? dropped : sink;
        if (plan.slope)
            direction = rasterGradeRow(job.gradeMap.data() + std::size_t(row) * std::size_t(plan.rasterWidth),
                                       plan.rasterWidth, row, direction, job.scale, to);
        else
            direction = rasterVerticalRow(bits.row(row), bits.width, row, direction, to);
        if (rowDone && row >= fromRow)
            rowDone(row);
    }
}

}  // namespace qm::jobs
