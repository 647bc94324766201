#include "jobs/job_build.h"

#include <QPointF>
#include <QSizeF>

#include "jobs/raster_job.h"
#include "link/move_records.h"
#include "link/move_sink.h"
#include "panel/seal_geometry.h"

namespace qm::jobs {

namespace {

// Pixel moves as machine records, mapped as the window maps them.
class RecordList : public link::PixelMoveSink {
public:
    RecordList(const JobGeometry &geometry, std::vector<MoveRecord> &records)
        : geometry_(geometry), records_(records)
    {
    }

    void addPixelMove(int cut, int px, int py) override
    {
        records_.push_back(qm::link::moveTo(cut, machineX(px), machineY(py)));
    }
    void addPixelPowerMove(int kind, int px, int py, int power) override
    {
        records_.push_back(
            MoveRecord{.kind = kind, .value = static_cast<double>(power), .x = machineX(px), .y = machineY(py)});
    }

private:
    double machineX(int px) const
    {
        return qm::link::pixelToMachine(px, geometry_.sealWidth, geometry_.rasterWidth, geometry_.originX);
    }
    double machineY(int py) const
    {
        return qm::link::pixelToMachine(py, geometry_.sealHeight, geometry_.rasterHeight, geometry_.originY);
    }

    const JobGeometry &geometry_;
    std::vector<MoveRecord> &records_;
};

}  // namespace

JobRecords rasterJobRecords(const RasterJob &raster, const JobSettings &settings)
{
    JobRecords job;
    job.note = raster.plan.note;
    if (!raster.ok()) {
        job.error = raster.plan.error;
        return job;
    }
    JobGeometry &geometry = job.geometry;
    geometry.sealWidth = raster.plan.sealWidth;
    geometry.sealHeight = raster.plan.sealHeight;
    geometry.rasterWidth = raster.plan.rasterWidth;
    geometry.rasterHeight = raster.plan.rasterHeight;
    const QPointF origin = qm::panel::sealOrigin(settings.positionType, {settings.referenceX, settings.referenceY},
                                                 {geometry.sealWidth, geometry.sealHeight});
    geometry.originX = origin.x();
    geometry.originY = origin.y();

    RecordList sink(geometry, job.records);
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

std::vector<uint8_t> encodeJob(const std::vector<MoveRecord> &records, const JobSettings &settings,
                               const link::JobEncoder &encoder)
{
    link::JobBytes job = link::encodeJob(link::recordChunks(records),
                                         {settings.lowPower, settings.highPower, settings.speed}, encoder);
    std::vector<uint8_t> bytes = std::move(job.body);
    bytes.insert(bytes.end(), job.tail.begin(), job.tail.end());
    return bytes;
}

}  // namespace qm::jobs
