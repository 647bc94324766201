#include "jobs/raster_job.h"

#include <algorithm>
#include <utility>

#include "jobs/grade_map.h"
#include "jobs/vertical_raster.h"

namespace qm::jobs {

namespace {

// The rows of a planned job: a slope's grade map is built here, once.
RasterJob withRows(SealJobPlan plan, const QImage &image, const JobSettings &settings)
{
    RasterJob job;
    job.plan = std::move(plan);
    job.bits = burnedBits(image);
    if (!job.ok())
        return job;
    if (job.plan.slope) {
        job.gradeMap = buildGradeMap(packedBits(job.bits), job.plan.gradeSteps, job.plan.gradeMargin);
        job.scale = {job.plan.gradeSteps, settings.power255, settings.power100};
    }
    return job;
}

}  // namespace

RasterJob sealImageJob(const QImage &bits, const SealImageHeader &header, const JobSettings &settings,
                       int64_t byteLimit)
{
    return withRows(planSealJob(bits.width(), bits.height(), header, settings, byteLimit), bits, settings);
}

RasterJob demoSealJob(const QImage &bits, double sealWidth, double sealHeight, const JobSettings &settings)
{
    return withRows(planDemoSealJob(bits.width(), bits.height(), sealWidth, sealHeight, settings), bits, settings);
}

void rasterRows(const RasterJob &job, link::PixelMoveSink &sink, const std::function<void(int row)> &rowDone)
{
    if (!job.ok())
        return;
    const SealJobPlan &plan = job.plan;
    const PackedBits bits = packedBits(job.bits);
    // Each row reads only what its raster holds: a map of the planned size, or
    // the seal's own rows.
    const int rows = plan.slope ? int(job.gradeMap.size() / std::max<std::size_t>(plan.rasterWidth, 1))
                                : bits.height;
    RowDirection direction = RowDirection::Forward;
    for (int row = 0; row < plan.rasterHeight && row < rows; row += plan.rowStep) {
        if (plan.slope)
            direction = rasterGradeRow(job.gradeMap.data() + std::size_t(row) * std::size_t(plan.rasterWidth),
                                       plan.rasterWidth, row, direction, job.scale, sink);
        else
            direction = rasterVerticalRow(bits.row(row), bits.width, row, direction, sink);
        if (rowDone)
            rowDone(row);
    }
}

}  // namespace qm::jobs
