// Slope engraving: the power along the slope, and the slope width field.
#include "app/form_window.h"

#include <QLineEdit>

#include "app/number_text.h"
#include "jobs/grade_raster.h"
#include "jobs/seal_job_plan.h"

int TQmLaserForm1::gradePower(int value) const
{
    return qm::jobs::GradeScale{gradeSteps, power255, power100}.power(value);
}

void TQmLaserForm1::Edit7Exit()
{
    gradeWidth = qm::jobs::slopeWidthFromText(Edit7->text());
    Edit7->setText(qm::app::formatFixed2(gradeWidth));
    settingsDirty = true;
}
