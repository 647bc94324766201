// Jig points, the seal origin, the measure and nudge buttons.
#include "window/main_window.h"

#include <QLineEdit>
#include <QRadioButton>

#include "platform/number_text.h"
#include "jobs/jig_points.h"
#include "jobs/seal_geometry.h"
#include "panel/machine_settings.h"

// `positionType` is always a jig point: the settings loader repairs the
// stored type and the radio buttons choose only jig points, so its readers
// index the jig tables with it as it is. Should a number be written into the
// field from elsewhere, this, the tables' one writer, stores nothing for it,
// a job reads the default point's table entry, and the next updateOrigin
// makes it the default.
void TQmLaserForm1::storeJigPoint()
{
    if (!qm::jobs::isJigPoint(positionType))
        return;
    jigX[positionType] = refX;
    jigY[positionType] = refY;
}

void TQmLaserForm1::updateOrigin()
{
    showReferencePoint();
    placeSealAtReference();
}

void TQmLaserForm1::showReferencePoint()
{
    positionType = qm::panel::repairPositionType(positionType);
    const int type = positionType;
    refX = jigX[type];
    refY = jigY[type];
    Edit1->setText(qm::platform::formatFixed2(refX));
    Edit2->setText(qm::platform::formatFixed2(refY));
    // When the button was not checked yet (start-up with a stored type other
    // than the centre), checking it runs its handler, which comes back here.
    positionRadios[type]->setChecked(true);
}

void TQmLaserForm1::placeSealAtReference()
{
    placeSealAt(qm::jobs::sealOrigin(positionType, {refX, refY}, {sealWidth, sealHeight}));
}

void TQmLaserForm1::placeSealAt(QPointF origin)
{
    originX = origin.x();
    originY = origin.y();
    addLog(QString::asprintf("P%d X = %5.3f Y = %5.3f", positionType, refX, refY));
    addLog(QString::asprintf("S%d X = %5.3f Y = %5.3f", sealSize, originX, originY));
}

void TQmLaserForm1::choosePositionType(int type)
{
    storeJigPoint();  // the type being left keeps its reference point
    positionType = type;
    updateOrigin();
    settingsDirty = true;
}

void TQmLaserForm1::PageControl1Change()
{
    updateOrigin();
    addLog(QStringLiteral("Gen Base Posn"));
}

void TQmLaserForm1::measureClick(int button)
{
    const QPointF target =
        qm::jobs::measureTarget(button, {originX, originY}, {sealWidth, sealHeight}, edgeInset);
    headX = target.x();
    headY = target.y();
    moveHeadTo(headX, headY);
}

// The reference point, the origin and the head move together, so the jig
// point of the current type keeps the correction and no updateOrigin is needed.
void TQmLaserForm1::nudgeClick(int button, double step)
{
    const qm::jobs::NudgeDirection direction = qm::jobs::nudgeDirection(button);
    if (direction.dx != 0) {
        const double delta = direction.dx * step;
        headX += delta;
        refX += delta;
        originX += delta;
        Edit1->setText(qm::platform::formatFixed2(refX));
    }
    if (direction.dy != 0) {
        const double delta = direction.dy * step;
        headY += delta;
        refY += delta;
        originY += delta;
        Edit2->setText(qm::platform::formatFixed2(refY));
    }
    storeJigPoint();
    moveHeadTo(headX, headY);
    settingsDirty = true;
}

// Right click on the standby button: back to the last manual head target.
void TQmLaserForm1::BitBtn14ContextPopup()
{
    Edit1->setText(qm::platform::formatFixed2(refX));
    Edit2->setText(qm::platform::formatFixed2(refY));
    moveHeadTo(headX, headY);
}
