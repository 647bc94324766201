// Engraving a seal image file: vertical raster or slope engraving.
#include "app/qmlaserform.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QProgressBar>
#include <QScopedValueRollback>

#include "app/window_platform.h"
#include "jobs/seal_bitmap.h"
#include "jobs/seal_job_plan.h"
#include "jobs/vertical_raster.h"

namespace {

void showRefusal(TQmLaserForm1 &form, const QString &path, const QString &reason)
{
    form.addLog(QStringLiteral("Seal image refused: %1").arg(path));
    qm::platform::showError(&form, QString::fromUtf8("無法雕刻印章圖檔 %1：\n%2")
                                       .arg(QDir::toNativeSeparators(path), reason));
}

}  // namespace

TQmLaserForm1::SealJobOutcome TQmLaserForm1::engraveSealImage(bool prompt)
{
    const QString path = currentFile;
    if (path.isEmpty() || !QFileInfo::exists(path))
        return SealJobOutcome::FileMissing;

    // Everything is checked before the image is shown or a record is built.
    qm::jobs::SealImage image = qm::jobs::loadSealImage(path);
    if (!image.ok()) {
        showRefusal(*this, path, image.error);
        return SealJobOutcome::Refused;
    }
    const int width = image.bits.width();
    const int height = image.bits.height();
    const qm::jobs::SealJobPlan plan =
        qm::jobs::planSealJob(width, height, image.header, {gradeMode, gradeWidth, doubleSpeed == 1},
                              int64_t(QImageReader::allocationLimit()) << 20);
    if (!plan.error.isEmpty()) {
        showRefusal(*this, path, plan.error);
        return SealJobOutcome::Refused;
    }
    if (!encoderReady("seal image job")) {
        showRefusal(*this, path, QString::fromUtf8("雕刻指令程式庫 QmParam 未載入，無法送出"));
        return SealJobOutcome::Refused;
    }

    sourceBitmap = std::make_unique<QImage>(std::move(image.bits));
    Image1->setPixmap(QPixmap::fromImage(*sourceBitmap));
    if (prompt)
        qm::platform::showInformation(this, QString::fromUtf8("請更換印章"), QString::fromUtf8("自動雕刻"));

    bitmapWidth = width;
    bitmapHeight = height;
    gradeSteps = plan.gradeSteps;
    gradeMargin = plan.gradeMargin;
    if (!plan.note.isEmpty())
        addLog(plan.note);
    if (plan.slope)
        buildGradeMap();
    bitmapWidth = plan.rasterWidth;
    bitmapHeight = plan.rasterHeight;
    sealWidth = plan.sealWidth;
    sealHeight = plan.sealHeight;
    edgeInset = plan.edgeInset;

    updateOrigin();
    startRecords();
    ProgressBar1->setRange(0, bitmapHeight);
    ProgressBar1->setValue(0);
    qm::jobs::RowDirection direction = qm::jobs::RowDirection::Forward;
    for (int row = 0; row < bitmapHeight; row += plan.rowStep) {
        direction = plan.slope ? rasterGradeRow(row, direction) : rasterVerticalRow(row, direction);
        ProgressBar1->setValue(row);
    }
    sourceBitmap.reset();
    workBitmap = {};

    const qm::link::StreamResult sent = sendJob();
    saveSettingsOrReport();  // a store that fails is reported; the job has ended either way
    if (!sent.whole()) {
        reportUnfinishedJob(sent, path);
        return SealJobOutcome::Unfinished;
    }
    return SealJobOutcome::Engraved;
}

qm::jobs::RowDirection TQmLaserForm1::rasterVerticalRow(int row, qm::jobs::RowDirection direction)
{
    if (!sourceBitmap || row < 0 || row >= sourceBitmap->height())
        return direction;
    // Normalise once, not per row: a bitmap already in burned-bit form is
    // shared, any other is converted here and kept converted.
    *sourceBitmap = qm::jobs::burnedBits(*sourceBitmap);
    return qm::jobs::rasterVerticalRow(sourceBitmap->constScanLine(row), sourceBitmap->width(), row, direction,
                                       *this);
}

void TQmLaserForm1::Button4Click()
{
    if (jobRunning)
        return;  // one job at a time; its controls are disabled meanwhile
    // A message box inside the job runs the event loop: no queue tick may
    // start a second job meanwhile.
    const QScopedValueRollback<int> busy(queueBusy, 1);
    const SealJobOutcome outcome = engraveSealImage(false);
    if (outcome == SealJobOutcome::Refused || outcome == SealJobOutcome::Unfinished)
        return;  // the operator's file stays for another try
    if (!currentFile.isEmpty())
        QFile::remove(currentFile);
    currentFile.clear();
    FormActivate();
}

namespace {

void showSlopeFields(TQmLaserForm1 &form, bool visible)
{
    for (QWidget *field : {static_cast<QWidget *>(form.Label8), static_cast<QWidget *>(form.Edit7),
                           static_cast<QWidget *>(form.Edit8), static_cast<QWidget *>(form.Edit9)})
        field->setVisible(visible);
}

}  // namespace

void TQmLaserForm1::RadioButton12Click()
{
    gradeMode = 0;
    showSlopeFields(*this, false);
    settingsDirty = true;
}

void TQmLaserForm1::RadioButton13Click()
{
    gradeMode = 1;
    showSlopeFields(*this, true);
    settingsDirty = true;
}

void TQmLaserForm1::RadioButton14Click()
{
    gradeMode = 2;
    showSlopeFields(*this, true);
    settingsDirty = true;
}

void TQmLaserForm1::DoubleSpeedRClick()
{
    doubleSpeed = DoubleSpeedR->isChecked() ? 1 : 0;
    settingsDirty = true;
}
