#include "jobs/job_build.h"

#include "jobs/raster_job.h"
#include "link/move_records.h"
#include "link/move_sink.h"

namespace qm::jobs {

JobRecords rasterJobRecords(const RasterJob &raster, const JobSettings &settings)
{
    JobRecords job;
    job.note = raster.plan.note;
    if (!raster.ok()) {
        job.error = raster.plan.error;
        return job;
    }
    job.geometry = rasterGeometry(raster.plan, settings);
    link::RecordSink sink(job.geometry, [&job](const MoveRecord &record) { job.records.push_back(record); });
    std::size_t rowBegins = 0;
    rasterRows(raster, sink, [&job, &rowBegins](int row) {
        job.rows.push_back({row, rowBegins});
        rowBegins = job.records.size();
    });
    return job;
}

JobRecords sealImageRecords(const QImage &image, const SealImageHeader &header, const JobSettings &settings,
                            int64_t byteLimit)
{
    return rasterJobRecords(sealImageJob(image, header, settings, byteLimit), settings);
}

JobRecords demoSealRecords(const QImage &image, double sealWidth, double sealHeight, const JobSettings &settings)
{
    return rasterJobRecords(demoSealJob(image, sealWidth, sealHeight, settings), settings);
}

}  // namespace qm::jobs
