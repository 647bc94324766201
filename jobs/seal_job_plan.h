// The sizes of a seal image job: which raster, how many slope steps, and the
// raster's size on the seal, from the image and the carving settings.
#pragma once

#include <QString>

#include <cstdint>

#include "jobs/seal_bitmap.h"

namespace qm::jobs {

// Slope width in pixels: dpi x width / 25.4, truncated, at least 0. A width
// that is a whole number of pixels gives that number, not one less.
int slopeSteps(int dpi, double widthMm);

// The slope width of the edit box text: its leading number, 0 when there is
// none or it is below 0, at most 5 mm.
double slopeWidthFromText(const QString &text);
constexpr double kMaxSlopeWidthMm = 5.0;

struct SealJobSettings {
    int gradeMode = 0;        // 0 vertical, 1 slope, 2 slope with the outer frame
    double gradeWidth = 0;    // slope width, mm
    bool doubleSpeed = false; // vertical raster engraves every second row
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
    double edgeInset = 0;    // mm
    QString note;            // a log line when the settings could not be followed as they stand
    QString error;           // for the operator when the job cannot be built
};

// byteLimit: the largest grade map that may be built (0: no limit).
SealJobPlan planSealJob(int width, int height, const SealImageHeader &header,
                        const SealJobSettings &settings, int64_t byteLimit);

}  // namespace qm::jobs
