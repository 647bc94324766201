// A job on its way to the machine: its bytes from the records, the stream
// on a worker thread with the progress bar and the job journal, the job
// controls and Stop, closing the window during a job, and the box of a job
// that did not go out whole.
#include "window/main_window.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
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

#include "window/message_boxes.h"
#include "jobs/job_time.h"
#include "port/machine_port.h"
#include "jobs/job_encoding.h"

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

qm::jobs::JobOutcome journalOutcome(const qm::link::StreamResult &result)
{
    switch (result.outcome) {
    case qm::link::StreamResult::Outcome::Whole:
        return qm::jobs::JobOutcome::Done;
    case qm::link::StreamResult::Outcome::Stopped:
        return qm::jobs::JobOutcome::StoppedByOperator;
    case qm::link::StreamResult::Outcome::Failed:
        break;
    }
    return qm::jobs::JobOutcome::Failed;
}

// Streams a job that the journal keeps: the start record is on the disk
// before the first byte goes, a progress record follows at most once a
// second while the count moves and once more at a stop or failure, and the
// end record is on the disk before the job's end is reported.
qm::link::StreamResult streamJournalled(TQmLaserForm1 &form, const qm::link::JobBytes &job,
                                        qm::jobs::JobStart start, const qm::jobs::JobLayout &layout)
{
    qm::jobs::JobJournal &journal = form.jobJournal;
    start.totalBytes = qint64(job.size());
    if (start.jobSha256.isEmpty())  // a job from its first row: these are its whole bytes
        start.jobSha256 = qm::jobs::jobBytesSha256(job);
    if (!journal.start(start))
        form.reportJournalFailure();
    const auto rowAt = [&layout](std::size_t bodyHanded) {
        return std::max(layout.rowReached(std::min(bodyHanded, layout.bodyBytes)), 0);
    };

    QElapsedTimer clock;
    clock.start();
    std::optional<qint64> lastProgressAt;
    std::size_t lastRecorded = 0;
    const qm::link::StreamResult result = form.streamToMachine(job, [&](std::size_t handed) {
        const qint64 now = clock.elapsed();
        if (handed == lastRecorded || !qm::jobs::journalRecordDue(qm::jobs::JobEvent::BytesHanded, now, lastProgressAt))
            return;
        lastProgressAt = now;
        lastRecorded = handed;
        if (!journal.jobId().isEmpty())
            journal.progress(qint64(handed), rowAt(handed));
    });

    bool written = !journal.jobId().isEmpty();
    if (written) {
        const int row = rowAt(result.bodySent);
        written = (result.whole() || journal.progress(qint64(result.sent), row)) &&
                  journal.end(journalOutcome(result), QString::fromStdString(result.reason), qint64(result.sent), row);
        if (!written)
            form.reportJournalFailure();
    }
    const qm::jobs::JournalState state = journal.read();
    if (written && state.error.isEmpty()) {
        form.openJournalJobs = qm::jobs::openJobs(state);
    } else if (result.sent > 0) {
        // A job the journal does not hold may have changed its seal: no
        // earlier job of the same seal is offered to go on with.
        std::erase_if(form.openJournalJobs, [&start](const qm::jobs::JournalJob &open) {
            return open.start.kind == start.kind && open.start.sealSha256 == start.sealSha256;
        });
    }
    form.updateResumeOffer();
    return result;
}

qm::link::StreamResult notSent(std::size_t total, std::string reason, qm::port::PortOpenResult portOpening = {})
{
    return {.outcome = qm::link::StreamResult::Outcome::Failed, .sent = 0, .total = total,
            .reason = std::move(reason), .bodySent = 0, .portOpening = std::move(portOpening)};
}

// "已送出 M 位元組中的 N", in the words the resume messages use.
QString bytesSentText(std::size_t sent, std::size_t total)
{
    return qm::jobs::howFarText(qint64(sent), qint64(total), -1, 0);
}

}  // namespace

qm::link::StreamResult TQmLaserForm1::sendJob(const std::optional<qm::jobs::JournalledJob> &about)
{
    const bool ready = encoderReady("送出雕刻");
    qm::link::JobBytes job;
    const std::size_t records = chunkList.size() * qm::link::kChunkRecords + std::size_t(moveCount);
    if (ready) {
        job = qm::jobs::encodeJob(jobChunks(*this), jobSettings(), jobEncoder());
        processOpen = 1;
    }
    // The job's records are spent either way, and freed before the stream.
    chunkList.clear();
    chunkList.shrink_to_fit();
    if (!ready)
        return notSent(0, qm::jobs::encoderMissingText().toStdString());
    if (!about)
        return streamToMachine(job);
    // Where its rows begin, read back from its bytes.
    return streamJournalled(
        *this, job, about->start,
        qm::jobs::jobLayout(about->rows, qm::jobs::recordOffsets(job.body, records), job.tail.size()));
}

qm::link::StreamResult TQmLaserForm1::streamToMachine(const qm::link::JobBytes &job,
                                                      const std::function<void(std::size_t handed)> &handed)
{
    if (jobRunning)
        return notSent(job.size(), "另一個雕刻正在進行");
    if (portOpen && !portHandle->isOpen())
        closePort();  // closed under us (device gone): open it afresh
    if (!portOpen) {
        const qm::port::PortOpenResult opened = openPort();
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
        text += QString::fromUtf8("\n印章圖檔未刪除：%1").arg(QDir::toNativeSeparators(keptFile));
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
