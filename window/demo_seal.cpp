// The built-in demo seal: choosing its size, the preview, and engraving it.
#include "window/main_window.h"

#include <QScopedValueRollback>

#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>

#include <utility>

#include "window/message_boxes.h"
#include "jobs/demo_seal_drawing.h"
#include "jobs/raster_job.h"
#include "jobs/seal_digest.h"
#include "jobs/job_encoding.h"
#include "journal/journalled_job.h"

void TQmLaserForm1::drawDemoSeal()
{
    if (const auto index = qm::jobs::demoSealSizeIndex(sealSize)) {
        const double side = qm::jobs::kDemoSealSizes[*index].millimetres;
        setSealSize(side, side);
        // Checking a button that is not yet checked runs its click handler.
        sealSizeRadios[*index]->setChecked(true);
    }
    bitmapWidth = bitmapHeight = qm::jobs::kDemoSealPixels;
    Image1->setPixmap(QPixmap::fromImage(qm::jobs::demoSealPreview()));
    Button1->show();
    Button4->hide();
    updateResumeOffer();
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
    // A message box inside the job runs the event loop: no queue tick may
    // start a job of its own meanwhile.
    const QScopedValueRollback<int> busy(queueBusy, 1);
    if (!encoderReady("展示印章雕刻")) {
        qm::window::showError(this, QString::fromUtf8("無法雕刻展示印章：%1。").arg(qm::jobs::encoderMissingText()));
        return;
    }
    // The seal keeps its chosen size: with the outer frame the enlarged map
    // is engraved within it. The drawing and the map are freed before the
    // job streams.
    const qm::jobs::JobSettings settings = jobSettings();
    QImage drawing = qm::jobs::demoSealBitmap();
    const QString content = qm::jobs::imageSha256(drawing);
    qm::journal::JournalledRasterJob job = qm::journal::buildRasterJob(
        qm::jobs::demoSealJob(std::exchange(drawing, QImage()), sealWidth, sealHeight, settings),
        {.kind = qm::journal::JobKind::DemoSeal, .file = {}, .content = content}, settings, jobEncoder());
    showRasterJob(job.job);
    // The records and the rest of the build are freed here, before the job
    // streams: only its bytes go on.
    const qm::journal::PreparedJob prepared = qm::journal::preparedJob(std::move(job));
    const qm::link::StreamResult sent = sendJob(prepared);
    if (!sent.whole())
        reportUnfinishedJob(sent, QString());
}
