// A raster job, seal image or demo seal, as one value: its sizes, and the
// rows that become its moves (the seal's bits, or the grade map of a slope).
#pragma once

#include <QImage>

#include <cstdint>
#include <functional>
#include <vector>

#include "jobs/grade_raster.h"
#include "jobs/row_direction.h"
#include "jobs/seal_bitmap.h"
#include "jobs/seal_job_plan.h"
#include "link/move_sink.h"

namespace qm::jobs {

struct RasterJob {
    SealJobPlan plan;
    QImage bits;                    // the seal, as burnedBits() gives it
    std::vector<uint8_t> gradeMap;  // slope jobs: plan.rasterWidth grades a row
    GradeScale scale;               // slope jobs: the power along the slope
    bool ok() const { return plan.error.isEmpty(); }
};

// The rows of a planned job: the seal's bits, and for a slope its grade map,
// built here (the large and slow part of a job). A plan with an error gives
// a job with that error and no rows.
RasterJob rasterJob(SealJobPlan plan, QImage bits, const JobSettings &settings);

// The job of a seal image (its bits and header as loadSealImage gives them).
// byteLimit: the largest grade map that may be built (0: no limit).
RasterJob sealImageJob(const QImage &bits, const SealImageHeader &header, const JobSettings &settings,
                       int64_t byteLimit);

// The job of the demo seal drawing, engraved within the chosen seal size (mm).
RasterJob demoSealJob(const QImage &bits, double sealWidth, double sealHeight, const JobSettings &settings);

// Appends the moves of every row from the top, starting forward, plan.rowStep
// rows apart, each row's direction following from the one before. rowDone
// hears each row once its moves are in. From `fromRow` on only: the rows
// above it are rastered for their directions alone, and not heard of.
void rasterRows(const RasterJob &job, link::PixelMoveSink &sink, const std::function<void(int row)> &rowDone = {},
                int fromRow = 0);

}  // namespace qm::jobs
