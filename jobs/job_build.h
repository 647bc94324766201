// A seal job built without a window: its move records from the seal's bits
// and the settings in force, then its bytes from the bound encoder. Takes
// values and gives values, so any thread may call it; the window's own job
// gives the same records, and encodeJob (jobs/job_encoding.h) the same bytes.
#pragma once

#include <QImage>
#include <QString>

#include <cstdint>
#include <vector>

#include "QmParam.h"
#include "jobs/job_rows.h"
#include "jobs/seal_bitmap.h"
#include "jobs/seal_job_plan.h"
#include "wire/raster_geometry.h"

namespace qm::jobs {

// A job's move records, in the order they are sent.
struct JobRecords {
    qmwire::RasterGeometry geometry;
    std::vector<MoveRecord> records;
    std::vector<RowStart> rows;  // where each engraved row begins among them
    QString note;   // a log line when the settings could not be followed as they stand
    QString error;  // why no job could be built; empty when it was
    bool ok() const { return error.isEmpty(); }
};

// The records of a seal image job. bits: the image as loadSealImage gives it;
// byteLimit: the largest grade map that may be built (0: no limit).
JobRecords sealImageRecords(const QImage &bits, const SealImageHeader &header, const JobSettings &settings,
                            int64_t byteLimit);

// The records of a demo seal job: bits as demoSealBitmap() gives them,
// engraved within the chosen seal size (mm) in every mode.
JobRecords demoSealRecords(const QImage &bits, double sealWidth, double sealHeight, const JobSettings &settings);

struct RasterJob;
// The records of a raster job already built (rasterJob), the seal placed at
// the reference point of the settings.
JobRecords rasterJobRecords(const RasterJob &raster, const JobSettings &settings);

}  // namespace qm::jobs
