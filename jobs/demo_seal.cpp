// The built-in demo seal: choosing its size, the preview, and engraving it.
#include "app/qmlaserform.h"

#include <QLabel>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>

#include "app/window_platform.h"
#include "jobs/demo_seal_drawing.h"

namespace {

// Slope width of the demo seal in pixels, whatever the slope setting; also
// the grade map's margin in mode 2.
constexpr int kDemoGradeSteps = 10;

// Every raster row from the top, starting forward, with the progress bar
// following the rows.
void engraveRows(TQmLaserForm1 &form, bool slope, int rowStep)
{
    form.ProgressBar1->setRange(0, form.bitmapHeight);
    form.ProgressBar1->setValue(0);
    qm::jobs::RowDirection direction = qm::jobs::RowDirection::Forward;
    for (int row = 0; row < form.bitmapHeight; row += rowStep) {
        direction = slope ? form.rasterGradeRow(row, direction) : form.rasterVerticalRow(row, direction);
        form.ProgressBar1->setValue(row);
    }
}

}  // namespace

void TQmLaserForm1::drawDemoSeal()
{
    if (const auto index = qm::jobs::demoSealSizeIndex(sealSize)) {
        sealWidth = sealHeight = qm::jobs::kDemoSealSizes[*index].millimetres;
        // Checking a button that is not yet checked runs its click handler.
        sealSizeRadios[*index]->setChecked(true);
    }
    bitmapWidth = bitmapHeight = qm::jobs::kDemoSealPixels;
    Image1->setPixmap(QPixmap::fromImage(qm::jobs::demoSealPreview()));
    Button1->show();
    Button4->hide();
}

void TQmLaserForm1::chooseSealSize(int size)
{
    sealSize = size;
    drawDemoSeal();
    updateOrigin();
}

void TQmLaserForm1::Button1Click()
{
    if (jobRunning)
        return;  // one job at a time; its controls are disabled meanwhile
    if (!encoderReady("demo seal job")) {
        qm::platform::showError(this, QString::fromUtf8("無法雕刻展示印章：雕刻指令程式庫 QmParam 未載入。"));
        return;
    }
    sourceBitmap = std::make_unique<QImage>(qm::jobs::demoSealBitmap());
    bitmapWidth = bitmapHeight = qm::jobs::kDemoSealPixels;
    gradeSteps = kDemoGradeSteps;
    gradeMargin = gradeMode == 2 ? kDemoGradeSteps : 0;
    const bool slope = gradeMode != 0;
    if (slope) {
        buildGradeMap();
        // The seal keeps its chosen size: in mode 2 the enlarged map is
        // engraved within it.
        bitmapWidth += 2 * gradeMargin;
        bitmapHeight += 2 * gradeMargin;
    }
    startRecords();
    updateOrigin();
    engraveRows(*this, slope, !slope && doubleSpeed == 1 ? 2 : 1);
    sourceBitmap.reset();
    workBitmap = {};
    const qm::link::StreamResult sent = sendJob();
    if (!sent.whole())
        reportUnfinishedJob(sent, QString());
}
