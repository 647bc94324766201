// The numeric parameter fields: each commits its text when the operator
// leaves it or presses Enter in it, applies its limits, shows the corrected
// value where the field has one, and marks the settings as changed.
#include "window/main_window.h"

#include <QLineEdit>

#include "platform/number_text.h"
#include "panel/field_limits.h"

// The reference point fields keep the text as typed; the next updateOrigin
// shows the value with two decimals. The seal moves with the committed point
// at once, so that the outline, the measure buttons and the next job go where
// the fields say. A text that still shows the current value keeps it whole
// (committedDecimal). The jig point of the current type keeps the value.
void TQmLaserForm1::Edit1Exit()
{
    refX = qm::panel::committedDecimal(Edit1->text(), refX);
    storeJigPoint();
    placeSealAtReference();
    settingsDirty = true;
}

void TQmLaserForm1::Edit2Exit()
{
    refY = qm::panel::committedDecimal(Edit2->text(), refY);
    storeJigPoint();
    placeSealAtReference();
    settingsDirty = true;
}

void TQmLaserForm1::Edit3Exit()
{
    speed = qm::panel::integerFieldValue(Edit3->text());
    settingsDirty = true;
}

// A later change of the high power leaves the low power as it is.
void TQmLaserForm1::Edit4Exit()
{
    highPower = qm::panel::integerFieldValue(Edit4->text());
    settingsDirty = true;
}

void TQmLaserForm1::Edit5Exit()
{
    lowPower = qm::panel::limitLowPower(qm::panel::integerFieldValue(Edit5->text()), highPower);
    Edit5->setText(QString::number(lowPower));
    settingsDirty = true;
}

// The pitch keeps its full value while the field shows two decimals; the
// field's tool tip shows the value the light-spot test uses.
void TQmLaserForm1::Edit6Exit()
{
    testPitch = qm::panel::committedDecimal(Edit6->text(), testPitch);
    Edit6->setText(qm::platform::formatFixed2(testPitch));
    Edit6->setToolTip(qm::panel::exactMillimetres(testPitch));
    settingsDirty = true;
}

void TQmLaserForm1::Edit8Exit()
{
    power255 = qm::panel::limitBottomValue(qm::panel::integerFieldValue(Edit8->text()), power100);
    Edit8->setText(QString::number(power255));
    settingsDirty = true;
}

void TQmLaserForm1::Edit9Exit()
{
    power100 = qm::panel::limitRidgeValue(qm::panel::integerFieldValue(Edit9->text()), power255);
    Edit9->setText(QString::number(power100));
    settingsDirty = true;
}

void TQmLaserForm1::Edit10Exit()
{
    homeX = qm::panel::limitStandby(qm::panel::integerFieldValue(Edit10->text()));
    Edit10->setText(QString::number(homeX));
    settingsDirty = true;
}

void TQmLaserForm1::Edit11Exit()
{
    homeY = qm::panel::limitStandby(qm::panel::integerFieldValue(Edit11->text()));
    Edit11->setText(QString::number(homeY));
    settingsDirty = true;
}
