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
#include <QScopedValueRollback>

#include <utility>

#include "window/message_boxes.h"
#include "jobs/raster_job.h"
#include "jobs/seal_bitmap.h"
#include "jobs/job_encoding.h"
#include "journal/job_setting_table.h"
#include "link/move_sink.h"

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
                                     .arg(QDir::toNativeSeparators(path), refusal));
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
    // The content the journal knows the seal by, whatever the file is called
    // when the job goes on: that of the bytes this job was read from.
    const QString content = image.sha256;
    // The seal's bits and the grade map live while the records are built, and
    // are freed before the job streams.
    qm::journal::JournalledJob about =
        buildRasterRecords(qm::jobs::rasterJob(std::move(plan), std::exchange(image.bits, QImage()), settings),
                           settings, qm::journal::JobKind::SealImage);
    about.start.sealFile = path;
    about.start.sealSha256 = content;

    const qm::link::StreamResult sent = sendJob(about);
    saveSettingsOrReport();  // a store that fails is reported; the job has ended either way
    if (!sent.whole()) {
        reportUnfinishedJob(sent, path);
        return SealJobOutcome::Unfinished;
    }
    return SealJobOutcome::Engraved;
}

qm::journal::JournalledJob TQmLaserForm1::buildRasterRecords(const qm::jobs::RasterJob &job,
                                                          const qm::jobs::JobSettings &settings,
                                                          qm::journal::JobKind kind, int fromRow)
{
    const qm::jobs::SealJobPlan &plan = job.plan;
    const qmwire::RasterGeometry geometry = qm::jobs::rasterGeometry(plan, settings);
    // The fields the window shows and measures by; the moves take the
    // geometry itself.
    bitmapWidth = geometry.rasterWidth;
    bitmapHeight = geometry.rasterHeight;
    setSealSize(geometry.sealWidth, geometry.sealHeight, plan.edgeInset);
    gradeSteps = plan.gradeSteps;
    gradeMargin = plan.gradeMargin;

    updateOrigin();
    startRecords();
    ProgressBar1->setRange(0, bitmapHeight);
    ProgressBar1->setValue(0);

    qm::journal::JournalledJob about;
    about.start.kind = kind;
    about.start.settings = qm::journal::rasterJobSettings(kind, settings, plan.sealWidth, plan.sealHeight);
    about.start.originXmm = geometry.originX;
    about.start.originYmm = geometry.originY;
    about.start.totalRows = plan.rasterHeight;
    about.start.firstRow = fromRow;
    std::size_t rowBegins = 0;
    const auto recordsSoFar = [this] { return chunkList.size() * qm::link::kChunkRecords + std::size_t(moveCount); };
    qm::link::RecordSink moves(geometry, [this](const MoveRecord &record) { addMove(record); });
    qm::jobs::rasterRows(
        job, moves,
        [&](int row) {
            about.rows.push_back({row, rowBegins});
            rowBegins = recordsSoFar();
            ProgressBar1->setValue(row);
        },
        fromRow);
    return about;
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
