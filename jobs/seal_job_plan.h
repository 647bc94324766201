// The sizes of a raster job, seal image or demo seal: which raster, how many
// slope steps, and the raster's size on the seal, from the image and the
// carving settings.
#pragma once

#include <QString>

#include <cstdint>
#include <optional>

#include "jobs/seal_bitmap.h"
#include "jobs/jig_points.h"
#include "wire/raster_geometry.h"

namespace qm::jobs {

// Slope width in pixels: dpi x width / 25.4, truncated, at least 0. A width
// that is a whole number of pixels gives that number, not one less.
int slopeSteps(int dpi, double widthMm);

// The slope width of the edit box text: its leading number, 0 when there is
// none or it is below 0, at most 5 mm.
double slopeWidthFromText(const QString &text);
constexpr double kMaxSlopeWidthMm = 5.0;

// The settings a job is built with, as the window holds them.
struct JobSettings {
    int gradeMode = 0;         // 0 vertical, 1 slope, 2 slope with the outer frame
    double gradeWidth = 0;     // slope width, mm (seal images only)
    bool doubleSpeed = false;  // vertical carving engraves every second row
    int lowPower = 0, highPower = 0;  // percent
    int speed = 0;
    int power255 = 0, power100 = 0;   // slope power at the floor and at the ridge, percent
    int positionType = jobs::kDefaultJigPoint;  // the seal point the fixture holds
    double referenceX = 0, referenceY = 0;  // where that point lies, mm
    bool operator==(const JobSettings &) const = default;
};

struct SealJobPlan {
    bool slope = false;      // grade map and grade raster; else the vertical raster
    int gradeSteps = 0;      // G, within 0..255
    int gradeMargin = 0;     // map margin on every side: G with the outer frame, else 0
    int rasterWidth = 0;     // pixels of the raster that makes the records
    int rasterHeight = 0;
    int rowStep = 1;         // 2 with double speed
    double sealWidth = 0;    // mm
    double sealHeight = 0;
    std::optional<double> edgeInset;  // mm; a demo seal leaves the inset as it was
    QString note;            // a log line when the settings could not be followed as they stand
    QString error;           // for the operator when the job cannot be built
};

// A seal image of width x height pixels. byteLimit: the largest grade map
// that may be built (0: no limit).
SealJobPlan planSealJob(int width, int height, const SealImageHeader &header, const JobSettings &settings,
                        int64_t byteLimit);

// Slope width of the demo seal in pixels, whatever the slope setting; also
// the grade map's margin with the outer frame.
constexpr int kDemoGradeSteps = 10;

// The demo seal drawing of width x height pixels, engraved within the chosen
// seal size (mm) in every mode.
SealJobPlan planDemoSealJob(int width, int height, double sealWidth, double sealHeight,
                            const JobSettings &settings);

// Where the plan's raster lies on the machine: the seal placed by its jig
// point at the reference point of the settings. Built once a job; the moves,
// the window's fields and the burn preview all take it from here.
qmwire::RasterGeometry rasterGeometry(const SealJobPlan &plan, const JobSettings &settings);

}  // namespace qm::jobs
