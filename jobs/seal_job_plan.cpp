/*
 * Works out, before anything is engraved, the raster size, slope steps, margin, row step and size
 * in millimetres that a job will use. The slope width text becomes a width, the width becomes
 * whole pixels, and a plan is filled from those pixels, the image size and the carving settings. A
 * plan for a seal image can end early with an error, while a demo plan has fixed steps and takes
 * its size from the caller. The finished plan and the same settings then give the raster's place
 * on the machine. Nothing here keeps state between calls.
 */
#include "jobs/seal_job_plan.h"

#include <algorithm>
#include <cmath>

#include "platform/number_text.h"
#include "jobs/grade_map.h"
#include "jobs/seal_geometry.h"

namespace qm::jobs {

namespace {

// Widths carry up to three decimals, so dpi x width / 25.4 is a multiple of
// 1/25400: either a whole number, which rounding may leave a hair below, or
// at least 1/25400 below the next one. The tolerance lies between the two.
constexpr double kWholePixelTolerance = 1e-7;

}  // namespace

int slopeSteps(int dpi, double widthMm)
{
    // The negated comparison also catches a NaN width, which would pass a plain `<= 0` test.
    if (dpi <= 0 || !(widthMm > 0))
        return 0;
    // At 300 dpi, 0.254 mm is exactly 3 pixels, but the quotient may come out just under 3; the
    // tolerance lifts it over before floor cuts it. A true 2.9 still gives 2.
    const double steps = std::floor(dpi * widthMm / kMillimetresPerInch + kWholePixelTolerance);
    // Converting a double beyond the int range is undefined, so a huge width is held at INT32_MAX
    // before the cast.
    return steps >= INT32_MAX ? INT32_MAX : static_cast<int>(steps);
}

double slopeWidthFromText(const QString &text)
{
    const double width = platform::parseLeadingDouble(text);
    // Written this way round so that NaN gives 0 as well as a negative number.
    if (!(width >= 0))
        return 0;
    return std::min(width, kMaxSlopeWidthMm);
}

SealJobPlan planSealJob(int width, int height, const SealImageHeader &header, const JobSettings &settings,
                        int64_t byteLimit)
{
    SealJobPlan plan;
    if (header.dpi <= 0) {
        plan.error = dpiRefusal(header.dpi);
        return plan;
    }
    const int steps = slopeSteps(header.dpi, settings.gradeWidth);
    plan.gradeSteps = std::min(steps, kMaxGradeSteps);
    plan.slope = settings.gradeMode != 0;
    if (plan.slope && steps > kMaxGradeSteps) {
        plan.note = QString::fromUtf8("斜坡寬 %1 像素，限制為 %2 像素（%3 mm，%4 dpi）")
                        .arg(steps)
                        .arg(kMaxGradeSteps)
                        .arg(platform::formatFixed2(settings.gradeWidth))
                        .arg(header.dpi);
    }
    // A slope narrower than one pixel falls back to vertical carving instead of refusing the job.
    // The row step stays 1 even with double speed, since that also asks for gradeMode 0.
    if (plan.slope && steps == 0) {
        plan.slope = false;
        plan.note = QString::fromUtf8("斜坡寬度 %1 mm 在 %2 dpi 下不到一個像素：改為垂直雕刻")
                        .arg(platform::formatFixed2(settings.gradeWidth))
                        .arg(header.dpi);
    }
    plan.gradeMargin = settings.gradeMode == 2 ? plan.gradeSteps : 0;

    const int margin = plan.slope ? plan.gradeMargin : 0;
    // The margin lies on both sides: 400 x 300 pixels with a margin of 10 make 420 x 320. The sums
    // are 64-bit so that a width near the int limit cannot overflow before it is checked.
    const int64_t rasterWidth = int64_t(width) + 2 * margin;
    const int64_t rasterHeight = int64_t(height) + 2 * margin;
    const bool tooLarge = (byteLimit > 0 && rasterWidth * rasterHeight > byteLimit) ||
                          rasterWidth > INT32_MAX || rasterHeight > INT32_MAX;
    // Without a slope the margin is 0 and the raster is the image itself, which already fits an
    // int, so only a slope job is refused here.
    if (plan.slope && tooLarge) {
        plan.error = QString::fromUtf8("斜坡圖 %1 x %2 像素，超過影像讀取器允許的 %3 MB")
                         .arg(rasterWidth)
                         .arg(rasterHeight)
                         .arg(byteLimit >> 20);
        return plan;
    }
    plan.rasterWidth = static_cast<int>(rasterWidth);
    plan.rasterHeight = static_cast<int>(rasterHeight);
    plan.rowStep = !plan.slope && settings.gradeMode == 0 && settings.doubleSpeed ? 2 : 1;
    const std::optional<SealSize> size = sealSizeOf({.width = plan.rasterWidth,
                                                     .height = plan.rasterHeight,
                                                     .edgeInset = header.insetPx + int64_t(margin),
                                                     .dpi = header.dpi});
    plan.sealWidth = size->width;
    plan.sealHeight = size->height;
    plan.edgeInset = size->edgeInset;
    return plan;
}

SealJobPlan planDemoSealJob(int width, int height, double sealWidth, double sealHeight,
                            const JobSettings &settings)
{
    SealJobPlan plan;
    plan.slope = settings.gradeMode != 0;
    plan.gradeSteps = kDemoGradeSteps;
    plan.gradeMargin = settings.gradeMode == 2 ? kDemoGradeSteps : 0;
    const int margin = plan.slope ? plan.gradeMargin : 0;
    plan.rasterWidth = width + 2 * margin;
    plan.rasterHeight = height + 2 * margin;
    // The grade raster needs each row, so double speed counts for vertical carving only.
    plan.rowStep = !plan.slope && settings.doubleSpeed ? 2 : 1;
    plan.sealWidth = sealWidth;
    plan.sealHeight = sealHeight;
    return plan;
}

qmwire::RasterGeometry rasterGeometry(const SealJobPlan &plan, const JobSettings &settings)
{
    const QPointF origin = sealOrigin(settings.positionType, {settings.referenceX, settings.referenceY},
                                      {plan.sealWidth, plan.sealHeight});
    return {.originX = origin.x(),
            .originY = origin.y(),
            .sealWidth = plan.sealWidth,
            .sealHeight = plan.sealHeight,
            .rasterWidth = plan.rasterWidth,
            .rasterHeight = plan.rasterHeight};
}

}  // namespace qm::jobs
