// A seal job built without a window: its move records from the seal's bits
// and the settings in force, then its bytes from the bound encoder. Takes
// values and gives values, so any thread may call it; the window's own job
// gives the same records and the same bytes.
#pragma once

#include <QImage>
#include <QString>

#include <cstdint>
#include <vector>

#include "QmParam.h"
#include "jobs/seal_bitmap.h"

namespace qm::jobs {

// The settings a job is built with, as the window holds them.
struct JobSettings {
    int gradeMode = 0;         // 0 vertical, 1 slope, 2 slope with the outer frame
    double gradeWidth = 0;     // slope width, mm (seal images only)
    bool doubleSpeed = false;  // vertical carving engraves every second row
    int lowPower = 0, highPower = 0;  // percent
    int speed = 0;
    int power255 = 0, power100 = 0;   // slope power at the floor and at the ridge, percent
    int positionType = 4;             // the seal point the fixture holds
    double referenceX = 0, referenceY = 0;  // where that point lies, mm
    bool operator==(const JobSettings &) const = default;
};

// Where the raster lies on the machine.
struct JobGeometry {
    double originX = 0, originY = 0;       // top-left corner, mm
    double sealWidth = 0, sealHeight = 0;  // mm the raster spans
    int rasterWidth = 0, rasterHeight = 0; // pixels
};

// A job's move records, in the order they are sent.
struct JobRecords {
    JobGeometry geometry;
    std::vector<MoveRecord> records;
    QString note;   // a log line when the settings could not be followed as they stand
    QString error;  // why no job could be built; empty when it was
    bool ok() const { return error.isEmpty(); }
};

// The records of a seal image job. bits: the image as loadSealImage gives it;
// byteLimit: the largest grade map that may be built (0: no limit).
JobRecords sealImageRecords(const QImage &bits, const SealImageHeader &header, const JobSettings &settings,
                            int64_t byteLimit);

// Slope width of the demo seal in pixels, whatever the slope setting; also
// the grade map's margin with the outer frame.
constexpr int kDemoGradeSteps = 10;

// The records of a demo seal job: bits as demoSealBitmap() gives them,
// engraved within the chosen seal size (mm) in every mode.
JobRecords demoSealRecords(const QImage &bits, double sealWidth, double sealHeight, const JobSettings &settings);

// The encoder entry points a job is encoded with.
struct JobEncoder {
    QM_ProcessStartFn processStart = nullptr;
    QM_ProcessEndFn processEnd = nullptr;
    QM_GroupStartFn groupStart = nullptr;
    QM_GroupEndFn groupEnd = nullptr;
    QM_MoveToFn moveTo = nullptr;
    bool bound() const { return processStart && processEnd && groupStart && groupEnd && moveTo; }
    bool operator==(const JobEncoder &) const = default;
};

// The bytes of a job as the window sends them: process start, group start
// of an engraving job, the records in chunks, group end, process end.
// Nothing when the encoder is not bound.
std::vector<uint8_t> encodeJob(const std::vector<MoveRecord> &records, const JobSettings &settings,
                               const JobEncoder &encoder);

}  // namespace qm::jobs
