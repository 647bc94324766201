// Engraving a seal image file: vertical raster or slope engraving.
#include "window/main_window.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QScopedValueRollback>

#include <utility>

#include "platform/platform.h"
#include "window/message_boxes.h"
#include "jobs/raster_job.h"
#include "jobs/seal_bitmap.h"
#include "journal/journalled_job.h"

TQmLaserForm1::SealJobOutcome TQmLaserForm1::engraveSealImage(bool prompt)
{
    const QString path = currentFile;
    if (path.isEmpty() || !QFileInfo::exists(path))
        return SealJobOutcome::FileMissing;
    QString refusal;
    const SealJobOutcome outcome = engraveLoadedImage(path, qm::jobs::loadSealImage(path), prompt, refusal);
    if (outcome == SealJobOutcome::Refused) {
        addLog(QString::fromUtf8("印章圖檔無法雕刻：%1").arg(path));
        qm::window::showError(this, QString::fromUtf8("無法雕刻印章圖檔 %1：\n%2")
                                     .arg(qm::platform::shownPath(path), refusal));
    }
    return outcome;
}

TQmLaserForm1::SealJobOutcome TQmLaserForm1::engraveLoadedImage(const QString &path, qm::jobs::SealImage image,
                                                                bool prompt, QString &refusal)
{
    // Everything is checked before the image is shown or a record is built.
    if (!image.ok()) {
        refusal = image.error;
        return SealJobOutcome::Refused;
    }
    const qm::jobs::JobSettings settings = jobSettings();
    qm::jobs::SealJobPlan plan = qm::jobs::planSealJob(image.bits.width(), image.bits.height(), image.header,
                                                       settings, int64_t(QImageReader::allocationLimit()) << 20);
    if (!plan.error.isEmpty()) {
        refusal = plan.error;
        return SealJobOutcome::Refused;
    }
    if (!encoderReady("印章圖檔雕刻")) {
        refusal = qm::jobs::encoderMissingText() + QString::fromUtf8("，無法送出");
        return SealJobOutcome::Refused;
    }

    Image1->setPixmap(QPixmap::fromImage(image.bits));
    if (prompt)
        qm::window::showInformation(this, QString::fromUtf8("請更換印章"), QString::fromUtf8("自動雕刻"));
    if (!plan.note.isEmpty())
        addLog(plan.note);
    // The journal knows the seal by the content of the bytes this job was
    // read from, whatever the file is called when the job goes on. The
    // seal's bits and the grade map are freed once the job is built.
    qm::journal::JournalledRasterJob job = qm::journal::buildRasterJob(
        qm::jobs::rasterJob(std::move(plan), std::exchange(image.bits, QImage()), settings),
        {.kind = qm::journal::JobKind::SealImage, .file = path, .content = image.sha256}, settings, jobEncoder());
    showRasterJob(job.job);

    // The records and the rest of the build are freed here, before the job
    // streams: only its bytes go on.
    const qm::journal::PreparedJob prepared = qm::journal::preparedJob(std::move(job));
    const qm::link::StreamResult sent = sendJob(prepared);
    saveSettingsOrReport();  // a store that fails is reported; the job has ended either way
    if (!sent.whole()) {
        reportUnfinishedJob(sent, path);
        return SealJobOutcome::Unfinished;
    }
    return SealJobOutcome::Engraved;
}

void TQmLaserForm1::showRasterJob(const qm::jobs::RasterJobBuild &job)
{
    const qmwire::RasterGeometry &geometry = job.records.geometry;
    // The fields the window shows and measures by; the moves took the
    // geometry itself.
    bitmapWidth = geometry.rasterWidth;
    bitmapHeight = geometry.rasterHeight;
    setSealSize(geometry.sealWidth, geometry.sealHeight, job.plan.edgeInset);
    gradeSteps = job.plan.gradeSteps;
    gradeMargin = job.plan.gradeMargin;
    showReferencePoint();
    placeSealAt({geometry.originX, geometry.originY});
    // The move buffer holds the job's records, as for every job.
    startRecords();
    for (const MoveRecord &record : job.records.records)
        addMove(record);
}

std::optional<qm::journal::JobSeal> TQmLaserForm1::sealOnOffer() const
{
    if (!Button4->isHidden() && !currentFile.isEmpty())
        return qm::journal::JobSeal{.kind = qm::journal::JobKind::SealImage, .file = currentFile, .content = {}};
    if (!Button1->isHidden())
        return qm::journal::JobSeal{.kind = qm::journal::JobKind::DemoSeal, .file = {}, .content = {}};
    return std::nullopt;
}

void TQmLaserForm1::setSealSize(double width, double height, std::optional<double> inset)
{
    sealWidth = width;
    sealHeight = height;
    if (inset)
        edgeInset = *inset;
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
        removeEngravedFile(currentFile);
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
