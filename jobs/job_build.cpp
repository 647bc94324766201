#include "jobs/job_build.h"

#include <QPointF>
#include <QSizeF>

#include <algorithm>

#include "jobs/grade_map.h"
#include "jobs/grade_raster.h"
#include "jobs/seal_job_plan.h"
#include "jobs/vertical_raster.h"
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

void placeSeal(JobGeometry &geometry, const JobSettings &settings)
{
    const QPointF origin = qm::panel::sealOrigin(settings.positionType, {settings.referenceX, settings.referenceY},
                                          {geometry.sealWidth, geometry.sealHeight});
    geometry.originX = origin.x();
    geometry.originY = origin.y();
}

// Every raster row from the top, starting forward.
void verticalRows(const QImage &bits, int rowStep, RecordList &sink)
{
    const PackedBits rows = packedBits(bits);
    RowDirection direction = RowDirection::Forward;
    for (int row = 0; row < rows.height; row += rowStep)
        direction = rasterVerticalRow(rows.row(row), rows.width, row, direction, sink);
}

void gradeRows(const QImage &bits, int steps, int margin, const JobSettings &settings, int width, int height,
               RecordList &sink)
{
    const std::vector<uint8_t> map = buildGradeMap(packedBits(bits), steps, margin);
    const GradeScale scale{steps, settings.power255, settings.power100};
    RowDirection direction = RowDirection::Forward;
    for (int row = 0; row < height; ++row)
        direction = rasterGradeRow(map.data() + std::size_t(row) * std::size_t(width), width, row, direction, scale,
                                   sink);
}

}  // namespace

JobRecords sealImageRecords(const QImage &image, const SealImageHeader &header, const JobSettings &settings,
                            int64_t byteLimit)
{
    JobRecords job;
    const QImage bits = burnedBits(image);
    const SealJobPlan plan = planSealJob(bits.width(), bits.height(), header,
                                         {settings.gradeMode, settings.gradeWidth, settings.doubleSpeed}, byteLimit);
    job.note = plan.note;
    if (!plan.error.isEmpty()) {
        job.error = plan.error;
        return job;
    }
    job.geometry.sealWidth = plan.sealWidth;
    job.geometry.sealHeight = plan.sealHeight;
    job.geometry.rasterWidth = plan.rasterWidth;
    job.geometry.rasterHeight = plan.rasterHeight;
    placeSeal(job.geometry, settings);

    RecordList sink(job.geometry, job.records);
    if (plan.slope)
        gradeRows(bits, plan.gradeSteps, plan.gradeMargin, settings, plan.rasterWidth, plan.rasterHeight, sink);
    else
        verticalRows(bits, plan.rowStep, sink);
    return job;
}

JobRecords demoSealRecords(const QImage &image, double sealWidth, double sealHeight, const JobSettings &settings)
{
    JobRecords job;
    const QImage bits = burnedBits(image);
    const bool slope = settings.gradeMode != 0;
    const int margin = settings.gradeMode == 2 ? kDemoGradeSteps : 0;
    job.geometry.sealWidth = sealWidth;
    job.geometry.sealHeight = sealHeight;
    job.geometry.rasterWidth = bits.width() + (slope ? 2 * margin : 0);
    job.geometry.rasterHeight = bits.height() + (slope ? 2 * margin : 0);
    placeSeal(job.geometry, settings);

    RecordList sink(job.geometry, job.records);
    if (slope)
        gradeRows(bits, kDemoGradeSteps, margin, settings, job.geometry.rasterWidth, job.geometry.rasterHeight,
                  sink);
    else
        verticalRows(bits, settings.doubleSpeed ? 2 : 1, sink);
    return job;
}

std::vector<uint8_t> encodeJob(const std::vector<MoveRecord> &records, const JobSettings &settings,
                               const JobEncoder &encoder)
{
    std::vector<uint8_t> bytes;
    if (!encoder.bound())
        return bytes;
    // The encoder writes at most 18 bytes a record and checks no room.
    uint8_t packet[link::kChunkRecords * 18 + 64];
    const auto append = [&](int32_t count) { bytes.insert(bytes.end(), packet, packet + std::max(count, 0)); };
    bytes.reserve(64 + records.size() * 11);

    const ProcessRecord process = qm::link::jobProcess();
    append(encoder.processStart(&process, packet));
    const GroupRecord group = qm::link::jobGroup(settings.lowPower, settings.highPower, 3, settings.speed);
    append(encoder.groupStart(&group, packet));
    for (std::size_t first = 0; first < records.size(); first += link::kChunkRecords) {
        const std::size_t count = std::min<std::size_t>(link::kChunkRecords, records.size() - first);
        append(encoder.moveTo(records.data() + first, static_cast<uint32_t>(count), packet));
    }
    append(encoder.groupEnd(packet));
    append(encoder.processEnd(packet));
    return bytes;
}

}  // namespace qm::jobs
