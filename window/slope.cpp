// Slope engraving: the slope width field.
#include "window/main_window.h"

#include <QLineEdit>

#include "platform/number_text.h"
#include "jobs/seal_job_plan.h"

void TQmLaserForm1::Edit7Exit()
{
    gradeWidth = qm::jobs::slopeWidthFromText(Edit7->text());
    Edit7->setText(qm::platform::formatFixed2(gradeWidth));
    // saveSettings skips the store while this is false, so the new width could be lost.
    settingsDirty = true;
}
