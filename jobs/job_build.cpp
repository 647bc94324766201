/*
 * Turns a planned raster job into move records and then into encoder bytes, and can cut a finished
 * build down to the rows from a given one on. Seal image and demo jobs differ here only in how
 * their RasterJob is made; both pass through rasterJobRecords. Row starts are indexes into the
 * record list, so records and rows are filled and cut together.
 */
#include "jobs/job_build.h"

#include <algorithm>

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
    // Each call files its row under the record count left by the call before, then keeps the
    // present count for the next. If the first call finds 40 records, its row begins at 0 and the
    // second row at 40.
    rasterRows(raster, sink, [&job, &rowBegins](int row) {
        job.rows.push_back({row, rowBegins});
        rowBegins = job.records.size();
    });
    return job;
}

RasterJobBuild buildRasterJob(const RasterJob &raster, const JobSettings &settings, const JobEncoder &encoder)
{
    RasterJobBuild job;
    job.plan = raster.plan;
    job.records = rasterJobRecords(raster, settings);
    if (job.ok())
        job.encoded = encodeRows(job.records.records, job.records.rows, settings, encoder);
    return job;
}

RasterJobBuild RasterJobBuild::fromRow(int row) const
{
    RasterJobBuild job;
    job.plan = plan;
    job.records.geometry = records.geometry;
    job.records.note = records.note;
    job.records.error = records.error;
    const auto first = std::lower_bound(records.rows.begin(), records.rows.end(), row,
                                        [](const RowStart &start, int wanted) { return start.row < wanted; });
    // A row past the last engraved one skips all records.
    const std::size_t skipped = first == records.rows.end() ? records.records.size() : first->firstRecord;
    job.records.records.assign(records.records.begin() + std::ptrdiff_t(skipped), records.records.end());
    // Starts are counted from the new first record: 0, 40 and 90 cut at the second row become 0
    // and 50.
    for (auto start = first; start != records.rows.end(); ++start)
        job.records.rows.push_back({start->row, start->firstRecord - skipped});
    job.encoded = encodedFromRow(encoded, row);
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
