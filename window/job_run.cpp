// A job on its way to the machine: its bytes from the records, the stream
// on a worker thread with the progress bar and the job journal, the job
// controls and Stop, closing the window during a job, and the box of a job
// that did not go out whole.
#include "window/main_window.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <span>
#include <thread>

#include "platform/platform.h"
#include "window/message_boxes.h"
#include "jobs/job_time.h"
#include "port/machine_port.h"
#include "jobs/job_encoding.h"
#include "journal/job_account.h"
#include "journal/job_recorder.h"
#include "journal/journalled_job.h"

namespace {

void showProgress(QProgressBar &bar, std::size_t handed, std::size_t total)
{
    bar.setValue(static_cast<int>(handed));
    // The time the rest needs on the line, as the burn preview shows a job's.
    bar.setFormat(qm::jobs::clockText(qm::jobs::lineWholeSeconds(total - std::min(handed, total))));
}

// The records of the job in the chunk list and the move buffer.
std::vector<std::span<const MoveRecord>> jobChunks(const TQmLaserForm1 &form)
{
    std::vector<std::span<const MoveRecord>> chunks;
    for (const auto &chunk : form.chunkList)
        chunks.emplace_back(*chunk);
    chunks.emplace_back(form.moveBuffer, static_cast<std::size_t>(form.moveCount));
    return chunks;
}

// Streams a job that the journal keeps (journal/job_recorder.h has the rules
// of its records): the recorder is fed from the progress timer, and the
// open jobs are read back once the job has ended.
qm::link::StreamResult streamJournalled(TQmLaserForm1 &form, const qm::journal::PreparedJob &job)
{
    qm::journal::JobRecorder recorder(form.jobJournal, *job.start, job.layout);
    if (!recorder.start())
        form.reportJournalFailure();
    const qm::link::StreamResult result =
        form.streamToMachine(job.bytes, [&recorder](std::size_t handed) { recorder.handed(handed); });
    if (!recorder.finish(result))
        form.reportJournalFailure();
    form.openJournalJobs = recorder.openJobsAfter(std::move(form.openJournalJobs), result);
    form.updateResumeOffer();
    return result;
}

qm::link::StreamResult notSent(std::size_t total, std::string reason, qm::link::PortOpenResult portOpening = {})
{
    return {.outcome = qm::link::StreamResult::Outcome::Failed, .sent = 0, .total = total,
            .reason = std::move(reason), .bodySent = 0, .portOpening = std::move(portOpening)};
}

// "已送出 M 位元組中的 N", in the words the resume messages use.
QString bytesSentText(std::size_t sent, std::size_t total)
{
    return qm::journal::howFarText(qint64(sent), qint64(total), -1, 0);
}

}  // namespace

qm::journal::PreparedJob TQmLaserForm1::prepareBufferedJob(std::optional<qm::journal::JobStart> start)
{
    return qm::journal::prepareJob(jobChunks(*this), jobSettings(), jobEncoder(), std::move(start));
}

qm::link::StreamResult TQmLaserForm1::sendJob(const qm::journal::PreparedJob &job)
{
    // The job's records are spent either way, and freed before the stream.
    chunkList.clear();
    chunkList.shrink_to_fit();
    if (!encoderReady("送出雕刻"))
        return notSent(0, qm::jobs::encoderMissingText().toStdString());
    processOpen = 1;
    if (!job.start)
        return streamToMachine(job.bytes);
    return streamJournalled(*this, job);
}

qm::link::StreamResult TQmLaserForm1::streamToMachine(const qm::link::JobBytes &job,
                                                      const std::function<void(std::size_t handed)> &handed)
{
    if (jobRunning)
        return notSent(job.size(), "另一個雕刻正在進行");
    if (portOpen && !portHandle->isOpen())
        closePort();  // closed under us (device gone): open it afresh
    if (!portOpen) {
        const qm::link::PortOpenResult opened = openPort();
        if (!portOpen)
            return notSent(job.size(), opened.errorString, opened);
    }

    qm::link::StreamControl control;
    qm::link::StreamResult result;
    QEventLoop waiting;
    ProgressBar1->setRange(0, std::max(static_cast<int>(job.size()), 1));
    showProgress(*ProgressBar1, 0, job.size());
    runningJob = &control;
    jobRunning = true;
    showJobControls(true);
    std::atomic<bool> done{false};
    std::thread streaming([&] {
        result = qm::link::streamJob(*portHandle, job, control, linePace);
        done = true;
        QMetaObject::invokeMethod(&waiting, &QEventLoop::quit, Qt::QueuedConnection);
    });
    QTimer progress;
    progress.setInterval(50);
    QObject::connect(&progress, &QTimer::timeout, this, [&] {
        const std::size_t handedSoFar = control.handed.load();
        showProgress(*ProgressBar1, handedSoFar, job.size());
        if (handed)
            handed(handedSoFar);
        if (done)
            waiting.quit();
    });
    progress.start();
    // A quit of the whole application also ends this loop, and makes every
    // later exec() return at once (-1) until the program's own loop is left:
    // the window keeps answering (and Stop keeps working) until the job has
    // really ended, waiting for events rather than spinning.
    while (!done) {
        if (waiting.exec() < 0)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    streaming.join();
    progress.stop();

    showProgress(*ProgressBar1, result.sent, job.size());
    runningJob = nullptr;
    jobRunning = false;
    showJobControls(false);
    ProgressBar1->setValue(0);
    if (result.outcome == qm::link::StreamResult::Outcome::Failed) {
        // Nothing more of a failed job may reach the machine when its line
        // moves again: what the system still holds is dropped.
        portHandle->discardUnsent();
        closePort();  // the next operation opens the device afresh
    }
    if (closeAfterJob)
        QTimer::singleShot(0, this, &QWidget::close);
    return result;
}

void TQmLaserForm1::reportUnfinishedJob(const qm::link::StreamResult &result, const QString &keptFile)
{
    using Outcome = qm::link::StreamResult::Outcome;
    const bool notOpened = !result.portOpening.opened();
    const qm::link::PortOpenWords openWords = portOpenWords(result.portOpening);
    const QString line = result.outcome == Outcome::Stopped
                             ? QString::fromUtf8("操作員停止了雕刻，%1").arg(bytesSentText(result.sent, result.total))
                             : QString::fromUtf8("%1：寫入失敗（%2），%3")
                                   .arg(portName, QString::fromStdString(result.reason),
                                        bytesSentText(result.sent, result.total));
    // A port that did not open is logged with the system's own words.
    addLog(notOpened ? openWords.log : line);
    // Nothing more may be engraved by itself until the operator has looked
    // at the machine, after a restart too.
    const bool wasAutomatic = switchToManualMode();
    if (result.outcome == Outcome::Stopped)
        return;  // the operator knows
    QString text = notOpened ? QString::fromUtf8("雕刻未開始：%1").arg(openWords.box)
                             : QString::fromUtf8("雕刻未完成：%1").arg(line);
    if (!keptFile.isEmpty())
        text += QString::fromUtf8("\n印章圖檔未刪除：%1").arg(qm::platform::shownPath(keptFile));
    if (wasAutomatic)
        text += QString::fromUtf8("\n已切換為手動模式，請檢查雕刻機後再開始。");
    qm::window::showError(this, text);
}

bool TQmLaserForm1::switchToManualMode()
{
    if (!RadioButton1->isChecked())
        return false;
    RadioButton2->setChecked(true);
    addLog(QString::fromUtf8("已切換為手動模式"));
    saveSettingsOrReport();
    return true;
}

void TQmLaserForm1::showJobControls(bool running)
{
    // Everything that starts a motion or a job, changes the port or a
    // setting, or picks another file waits; the page tabs and the three
    // views of the preview place (image, burn preview, log) stay usable.
    const std::initializer_list<QWidget *> staysUsable = {PageControl1, ProgressBar1, StopButton, Image1,
                                                          Memo1,        BurnImage,    JobSizeLabel, ViewSwitch};
    for (QWidget *control : findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        if (std::find(staysUsable.begin(), staysUsable.end(), control) == staysUsable.end())
            control->setEnabled(!running);
    }
    for (QWidget *page : {TabSheet1, TabSheet2, TabSheet3, TabSheet4, TabSheet5})
        page->setEnabled(!running);
    ProgressBar1->setTextVisible(running);
    StopButton->setVisible(running);
    if (running)
        ResumeButton->hide();
    fitProgressBar();
}

void TQmLaserForm1::fitProgressBar()
{
    const bool buttonBeside = !StopButton->isHidden() || !ResumeButton->isHidden();
    const int fullWidth = StopButton->geometry().right() + 1 - ProgressBar1->x();
    ProgressBar1->resize(buttonBeside ? StopButton->x() - 8 - ProgressBar1->x() : fullWidth, ProgressBar1->height());
}

void TQmLaserForm1::StopButtonClick()
{
    if (runningJob)
        runningJob->stopRequested.store(true);
}

void TQmLaserForm1::closeEvent(QCloseEvent *event)
{
    if (!jobRunning) {
        QWidget::closeEvent(event);
        return;
    }
    event->ignore();  // closed once the job has ended
    if (closeAfterJob)
        return;
    if (qm::window::askYesNo(this, QString::fromUtf8("雕刻進行中。要停止雕刻並關閉程式嗎？"))) {
        closeAfterJob = true;
        StopButtonClick();
    }
}
