// The job journal in the window, and going on with a seal whose job did not
// end whole: the 續刻 button, the checks and the question before it, the
// start-up's account of a job the program did not see to its end.
#include "window/main_window.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QImageReader>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScopedValueRollback>

#include <algorithm>
#include <optional>
#include <utility>

#include "platform/platform.h"
#include "window/message_boxes.h"
#include "jobs/demo_seal_drawing.h"
#include "jobs/raster_job.h"
#include "jobs/seal_digest.h"
#include "window/resume_dialog.h"
#include "jobs/job_encoding.h"
#include "journal/job_account.h"
#include "journal/journalled_job.h"
#include "journal/resume_plan.h"
#include "panel/input_folders.h"

namespace {

using qm::journal::JobKind;
using qm::journal::JournalJob;
using qm::journal::JobSeal;

// The seal on offer with its content, which is read here.
std::optional<JobSeal> sealWithContent(std::optional<JobSeal> seal)
{
    if (seal)
        seal->content = seal->kind == JobKind::DemoSeal ? qm::jobs::imageSha256(qm::jobs::demoSealBitmap())
                                                        : qm::jobs::fileSha256(seal->file);
    return seal;
}

// The seal on offer and the open job it can go on with.
struct ResumableSeal {
    JobSeal seal;
    JournalJob job;
};

std::optional<ResumableSeal> resumableSeal(const TQmLaserForm1 &form)
{
    if (!qm::journal::anyResumable(form.openJournalJobs))
        return std::nullopt;
    const std::optional<JobSeal> seal = sealWithContent(form.sealOnOffer());
    if (!seal)
        return std::nullopt;
    std::optional<JournalJob> job = qm::journal::resumableJob(form.openJournalJobs, *seal);
    if (!job)
        return std::nullopt;
    return ResumableSeal{*seal, std::move(*job)};
}

qm::journal::SettingWords settingWords(const TQmLaserForm1 &form)
{
    qm::journal::SettingWords words;
    for (const QRadioButton *mode : {form.RadioButton12, form.RadioButton13, form.RadioButton14})
        words.carvingModes << mode->text();
    for (const QRadioButton *point : form.positionRadios)
        words.jigPoints << point->text();
    words.captions = {{QStringLiteral("gradeMode"), form.GroupBox4->title()},
                      {QStringLiteral("speed"), form.Label4->text()},
                      {QStringLiteral("doubleSpeed"), form.DoubleSpeedR->text()},
                      {QStringLiteral("testPitch"), form.Label7->text()}};
    return words;
}

qm::window::ResumeQuestion questionOf(const qm::journal::ResumePlan &plan)
{
    return {.subject = plan.subject,
            .howFar = plan.howFar,
            .proposedRow = plan.proposedRow,
            .totalRows = plan.totalRows,
            .preview = plan.preview,
            .bytesFrom = [layout = plan.whole.job.encoded.layout](int row) {
                return uint64_t(layout.fromRow(row).totalBytes());
            }};
}

}  // namespace

void TQmLaserForm1::buildResumeButton()
{
    // Where Stop shows during a job, which it never shares the place with.
    ResumeButton = new QPushButton(QString::fromUtf8("續刻"), this);
    ResumeButton->setObjectName(QStringLiteral("ResumeButton"));
    ResumeButton->setFont(StopButton->font());
    ResumeButton->setGeometry(StopButton->geometry());
    ResumeButton->hide();
}

void TQmLaserForm1::connectResumeButton()
{
    connect(ResumeButton, &QPushButton::clicked, this, &TQmLaserForm1::ResumeButtonClick);
}

void TQmLaserForm1::updateResumeOffer()
{
    // Going on is the operator's choice, made in manual mode.
    const bool manual = !RadioButton1->isChecked();
    ResumeButton->setVisible(manual && !jobRunning && resumableSeal(*this).has_value());
    fitProgressBar();
}

void TQmLaserForm1::reportJournalFailure()
{
    const QString error = jobJournal.error();
    addLog(error);
    if (std::exchange(journalFailureShown, true))
        return;
    qm::window::showError(this, QString::fromUtf8("無法寫入雕刻記錄，雕刻中斷時將無法續刻：\n%1").arg(error));
}

void TQmLaserForm1::ResumeButtonClick()
{
    if (jobRunning || !encoderReady("續刻"))
        return;
    // A message box inside the job runs the event loop: no queue tick may
    // start a second job meanwhile.
    const QScopedValueRollback<int> busy(queueBusy, 1);
    const std::optional<ResumableSeal> offer = resumableSeal(*this);
    if (!offer) {
        updateResumeOffer();
        return;
    }
    const JobSeal &seal = offer->seal;
    qm::journal::ResumePlan plan = qm::journal::planResume(
        seal, offer->job,
        {.settings = jobSettings(), .encoder = jobEncoder(), .words = settingWords(*this), .demoWidth = sealWidth,
         .demoHeight = sealHeight, .byteLimit = int64_t(QImageReader::allocationLimit()) << 20});
    if (!plan.canGoOn()) {
        addLog(QString::fromUtf8("無法續刻：%1").arg(plan.refusalLog));
        qm::window::showError(
            this, QString::fromUtf8("無法續刻 %1：\n%2").arg(qm::journal::sealSubject(seal), plan.refusal));
        return;
    }
    const std::optional<int> fromRow = qm::window::askResumeRow(this, questionOf(plan));
    if (!fromRow || jobRunning)
        return;

    qm::journal::JournalledRasterJob job = plan.jobFrom(*fromRow);
    plan = {};  // the whole job is spent once the part to send is cut from it
    showRasterJob(job.job);
    addLog(QString::fromUtf8("從第 %1 列續刻，共 %2 列：%3")
               .arg(*fromRow + 1)
               .arg(job.start.totalRows)
               .arg(qm::journal::sealSubject(seal)));
    // The records and the rest of the build are freed here, before the job
    // streams: only its bytes go on.
    const qm::journal::PreparedJob prepared = qm::journal::preparedJob(std::move(job));
    const qm::link::StreamResult sent = sendJob(prepared);
    if (seal.kind == JobKind::SealImage)
        saveSettingsOrReport();  // as after any seal image job
    if (!sent.whole()) {
        reportUnfinishedJob(sent, seal.file);
        return;
    }
    if (seal.kind == JobKind::DemoSeal)
        return;
    // The seal is whole now: its image goes as after a whole job.
    removeEngravedFile(seal.file);
    if (currentFile == seal.file)
        currentFile.clear();
    FormActivate();
}

bool TQmLaserForm1::readJournalAtStart()
{
    const qm::journal::JournalState journal = jobJournal.read();
    if (journal.error.isEmpty()) {
        openJournalJobs = qm::journal::openJobs(journal);
        return true;
    }
    openJournalJobs.clear();
    addLog(journal.error);
    const bool switchedOff = switchToManualMode();
    QString text = QString::fromUtf8("%1\n為了不遺失未完成雕刻的印章圖檔，輸入資料夾中的檔案都保留，沒有刪除。")
                       .arg(journal.error);
    if (switchedOff)
        text += QString::fromUtf8("\n已切換為手動模式，請先檢查夾具上的印章。");
    qm::window::showError(this, text);
    return false;
}

QStringList TQmLaserForm1::queueArrivalsOfOpenJobs()
{
    QStringList contents;
    for (const JournalJob &job : openJournalJobs)
        if (job.start.kind == JobKind::SealImage)
            contents << job.start.sealSha256;
    QStringList keptInPlace;
    if (contents.isEmpty())
        return keptInPlace;
    const QDir folder(qm::platform::mapFixedPath(qm::panel::kArrivalFolder));
    for (const QString &name : qm::panel::findPlainFiles(folder.path(), qm::panel::kArrivalPattern)) {
        const QString path = folder.filePath(name);
        if (!contents.contains(qm::jobs::fileSha256(path)))
            continue;
        // As the next tick of manual mode would take it in.
        const qm::platform::Result<QString> queued = moveIntoQueue(path, qm::panel::queueNameForArrival(name));
        if (queued.ok()) {
            addLog(QString::fromUtf8("未完成雕刻的印章圖檔放入佇列：%1").arg(qm::platform::shownPath(queued.value)));
        } else {
            keptInPlace << path;
            addLog(QString::fromUtf8("未完成雕刻的印章圖檔留在原處：%1（%2）").arg(qm::platform::shownPath(path), queued.error));
        }
    }
    return keptInPlace;
}

void TQmLaserForm1::reportJobCutShort()
{
    const qm::journal::JournalState journal = jobJournal.read();
    for (const JournalJob &job : journal.jobs) {
        if (!job.unfinished())
            continue;
        const QString fileNow = qm::journal::sealFileNow(job, [] { return qm::panel::queuedSealFiles(); });
        addLog(qm::journal::cutShortLogLine(job, fileNow));
        // Nothing new may be carved onto the half-carved blank before the
        // operator has looked at the jig.
        const bool switchedOff = switchToManualMode();
        qm::window::showError(this, qm::journal::cutShortBoxText(job, fileNow, switchedOff));
        if (!jobJournal.endCutShort(job))
            reportJournalFailure();
    }
    if (journal.error.isEmpty())
        openJournalJobs = qm::journal::openJobs(jobJournal.read());
    updateResumeOffer();
}
