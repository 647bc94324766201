// The light-spot test.
#include "window/main_window.h"

#include <QScopedValueRollback>

#include "window/message_boxes.h"
#include "jobs/light_spot_grid.h"
#include "jobs/job_encoding.h"
#include "journal/job_setting_table.h"
#include "journal/journalled_job.h"

void TQmLaserForm1::Button5Click()
{
    if (jobRunning)
        return;  // one job at a time; its controls are disabled meanwhile
    // A message box inside the job runs the event loop: no queue tick may
    // start a job of its own meanwhile.
    const QScopedValueRollback<int> busy(queueBusy, 1);
    if (!qm::jobs::isUsableTestPitch(testPitch)) {
        qm::window::showError(this, qm::jobs::testPitchRefusal(testPitch));
        return;
    }
    if (!encoderReady("光點測試雕刻")) {
        qm::window::showError(this, QString::fromUtf8("無法雕刻光點測試：%1。").arg(qm::jobs::encoderMissingText()));
        return;
    }
    startRecords();
    updateOrigin();
    for (const qm::jobs::SealMove &move : qm::jobs::lightSpotGridMoves(sealWidth, sealHeight, testPitch))
        addSealMove(move.cut, move.x, move.y);
    qm::journal::JobStart start;  // a grid, not rows: the journal keeps its bytes only
    start.kind = qm::journal::JobKind::LightSpotTest;
    start.settings = qm::journal::lightSpotSettings(jobSettings(), sealWidth, sealHeight, testPitch);
    start.originXmm = originX;
    start.originYmm = originY;
    const qm::link::StreamResult sent = sendJob(prepareBufferedJob(start));
    if (!sent.whole())
        reportUnfinishedJob(sent, QString());
}
