// Slope engraving: the grade map and its raster, and the slope width field.
#include "app/qmlaserform.h"

#include <QLineEdit>

#include "app/number_text.h"
#include "jobs/grade_map.h"
#include "jobs/grade_raster.h"
#include "jobs/seal_bitmap.h"
#include "jobs/seal_job_plan.h"

void TQmLaserForm1::buildGradeMap()
{
    workBitmap.clear();
    if (!sourceBitmap)
        return;
    const QImage bits = qm::jobs::burnedBits(*sourceBitmap);
    workBitmap = qm::jobs::buildGradeMap(qm::jobs::packedBits(bits), gradeSteps, gradeMargin);
}

int TQmLaserForm1::gradePower(int value) const
{
    return qm::jobs::GradeScale{gradeSteps, power255, power100}.power(value);
}

qm::jobs::RowDirection TQmLaserForm1::rasterGradeRow(int row, qm::jobs::RowDirection direction)
{
    // The map is bitmapWidth wide once the job has set the raster to its size.
    if (row < 0 || bitmapWidth <= 0 || std::size_t(row + 1) * std::size_t(bitmapWidth) > workBitmap.size())
        return direction;
    const uint8_t *grades = workBitmap.data() + std::size_t(row) * std::size_t(bitmapWidth);
    return qm::jobs::rasterGradeRow(grades, bitmapWidth, row, direction,
                                    {gradeSteps, power255, power100}, *this);
}

void TQmLaserForm1::Edit7Exit()
{
    gradeWidth = qm::jobs::slopeWidthFromText(Edit7->text());
    Edit7->setText(qm::formatFixed2(gradeWidth));
    settingsDirty = true;
}
