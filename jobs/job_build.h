// A raster job built without a window: its move records from the seal's
// bits and the settings in force, then its bytes from the bound encoder.
// Takes values and gives values, so any thread may call it: the window's
// jobs (through the journal's buildRasterJob), 續刻 and the burn preview
// all build here.
#pragma once

#include <QImage>
#include <QString>

#include <cstdint>
#include <vector>

#include "QmParam.h"
#include "jobs/job_encoding.h"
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

// A raster job built whole: its plan, records and rows, and its bytes with
// where each row lies in them.
struct RasterJobBuild {
    SealJobPlan plan;  // its note and error are the build's
    JobRecords records;
    EncodedJob encoded;  // empty when the encoder is not bound
    bool ok() const { return records.ok(); }
    // The job sent from raster row `row` on (the first engraved row at or
    // after it): the records and bytes of the rows from there, as a job
    // built from that row would have them.
    RasterJobBuild fromRow(int row) const;
};

// The records of the raster job, and its bytes from `encoder`.
RasterJobBuild buildRasterJob(const RasterJob &raster, const JobSettings &settings, const JobEncoder &encoder);

}  // namespace qm::jobs
