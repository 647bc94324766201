// The job journal in the window, and going on with a seal whose job did not
// end whole: the 續刻 button, the checks and the question before it, the
// start-up's account of a job the program did not see to its end.
#include "window/main_window.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QPushButton>
#include <QRadioButton>
#include <QScopedValueRollback>

#include <algorithm>
#include <optional>
#include <utility>

#include "platform/platform.h"
#include "window/message_boxes.h"
#include "wire/burn_preview.h"
#include "jobs/demo_seal_drawing.h"
#include "jobs/raster_job.h"
#include "window/resume_dialog.h"
#include "jobs/job_encoding.h"
#include "panel/input_folders.h"

namespace {

using qm::jobs::JobKind;
using qm::jobs::JournalJob;

// The seal that the shown start button would engrave, and its content.
struct SealOnOffer {
    JobKind kind = JobKind::SealImage;
    QString path;  // the seal image file; empty for the demo seal
    QString content;
};

QString shown(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

QString subjectOf(const SealOnOffer &seal)
{
    return seal.kind == JobKind::DemoSeal ? QString::fromUtf8("展示印章") : shown(seal.path);
}

// The seal that the shown start button would engrave: the selected seal
// image, or the demo seal.
std::optional<SealOnOffer> sealOnOffer(const TQmLaserForm1 &form)
{
    if (!form.Button4->isHidden() && !form.currentFile.isEmpty())
        return SealOnOffer{JobKind::SealImage, form.currentFile, qm::jobs::fileSha256(form.currentFile)};
    if (!form.Button1->isHidden())
        return SealOnOffer{JobKind::DemoSeal, QString(), qm::jobs::imageSha256(qm::jobs::demoSealBitmap())};
    return std::nullopt;
}

// The seal on offer and the open job it can go on with.
struct ResumableSeal {
    SealOnOffer seal;
    JournalJob job;
};

std::optional<ResumableSeal> resumableSeal(const TQmLaserForm1 &form)
{
    // Whether any open job could go on at all, before a file is read.
    const auto &open = form.openJournalJobs;
    if (std::none_of(open.begin(), open.end(), [](const JournalJob &job) {
            return qm::jobs::canResume(job, job.start.kind, job.start.sealSha256);
        }))
        return std::nullopt;
    const std::optional<SealOnOffer> seal = sealOnOffer(form);
    if (!seal)
        return std::nullopt;
    // The newest job of the seal's content; openJobs keeps one a content.
    for (auto job = open.rbegin(); job != open.rend(); ++job)
        if (qm::jobs::canResume(*job, seal->kind, seal->content))
            return ResumableSeal{*seal, *job};
    return std::nullopt;
}

// The whole raster job of the seal as it would be built now, or why not.
qm::jobs::RasterJob rasterJobOf(const SealOnOffer &seal, const TQmLaserForm1 &form,
                                const qm::jobs::JobSettings &settings, QString &refusal)
{
    if (seal.kind == JobKind::DemoSeal)
        return qm::jobs::demoSealJob(qm::jobs::demoSealBitmap(), form.sealWidth, form.sealHeight, settings);
    qm::jobs::SealImage image = qm::jobs::loadSealImage(seal.path);
    if (!image.ok()) {
        refusal = image.error;
        return {};
    }
    if (image.sha256 != seal.content) {
        refusal = QString::fromUtf8("印章圖檔在選取後被改寫，內容已與中斷的雕刻不同");
        return {};
    }
    qm::jobs::RasterJob raster = qm::jobs::sealImageJob(image.bits, image.header, settings,
                                                        int64_t(QImageReader::allocationLimit()) << 20);
    refusal = raster.plan.error;
    return raster;
}

qm::jobs::SettingWords settingWords(const TQmLaserForm1 &form)
{
    qm::jobs::SettingWords words;
    for (const QRadioButton *mode : {form.RadioButton12, form.RadioButton13, form.RadioButton14})
        words.carvingModes << mode->text();
    for (const QRadioButton *point : form.positionRadios)
        words.jigPoints << point->text();
    return words;
}

// Where the seal image of a job is now: where the job read it, or the queue
// file that holds the same content.
QString sealFileNow(const JournalJob &job)
{
    if (job.start.kind != JobKind::SealImage || job.start.sealSha256.isEmpty())
        return {};
    if (QFileInfo(job.start.sealFile).isFile() && qm::jobs::fileSha256(job.start.sealFile) == job.start.sealSha256)
        return job.start.sealFile;
    const QDir queue(qm::platform::mapFixedPath(qm::panel::kArrivalFolder));
    for (const QString &name : qm::panel::findPlainFiles(queue.path(), qm::panel::kQueuePattern)) {
        if (qm::jobs::fileSha256(queue.filePath(name)) == job.start.sealSha256)
            return queue.filePath(name);
    }
    return {};
}

// A seal's job made ready to go on: its raster as it is built now, and the
// question of the row; or why it cannot go on.
struct ResumePlan {
    qm::jobs::RasterJob raster;
    qm::jobs::ResumeQuestion question;
    QString refusal;     // for the operator; empty when the job can go on
    QString refusalLog;  // the same for the log
    QString wholeJobSha256;  // the whole job's bytes as built now
};

ResumePlan refused(QString log, QString reason)
{
    ResumePlan plan;
    plan.refusalLog = std::move(log);
    plan.refusal = std::move(reason);
    return plan;
}

// The whole job as it would be built now must be the one cut short: the
// same settings and origin, and the same bytes from the row it began at.
ResumePlan planResume(const SealOnOffer &seal, const JournalJob &last, const qm::jobs::JobSettings &settings,
                      const TQmLaserForm1 &form)
{
    ResumePlan plan;
    QString unusable;
    plan.raster = rasterJobOf(seal, form, settings, unusable);
    if (!unusable.isEmpty())
        return refused(shown(seal.path), unusable);
    const qm::jobs::JobRecords whole = qm::jobs::rasterJobRecords(plan.raster, settings);
    const qmwire::RasterGeometry &g = whole.geometry;
    qm::jobs::JobStart now;
    now.kind = seal.kind;
    now.settings = qm::jobs::rasterJobSettings(seal.kind, settings, g.sealWidth, g.sealHeight);
    now.originXmm = g.originX;
    now.originYmm = g.originY;
    const std::vector<qm::jobs::SettingChange> changes = qm::jobs::settingChanges(last.start, now, settingWords(form));
    if (!changes.empty()) {
        QStringList lines, logLines;
        for (const qm::jobs::SettingChange &change : changes) {
            lines << change.text();
            logLines << change.logText();
        }
        return refused(logLines.join(QStringLiteral(", ")),
                       QString::fromUtf8("以下設定與中斷的雕刻不同，請改回後再續刻：\n%1").arg(lines.join(QLatin1Char('\n'))));
    }

    const qm::link::JobBytes bytes =
        qm::jobs::encodeJob(qm::jobs::recordChunks(whole.records), settings, form.jobEncoder());
    const qm::jobs::JobLayout layout = qm::jobs::jobLayout(
        whole.rows, qm::jobs::recordOffsets(bytes.body, whole.records.size()), bytes.tail.size());
    const qint64 bytesThen = last.start.totalBytes;
    const qint64 bytesNow = qint64(layout.fromRow(last.start.firstRow).totalBytes());
    if (!layout.hasRows() || bytesNow != bytesThen)
        return refused(
            QString::fromUtf8("現在的雕刻有 %1 位元組，中斷的雕刻有 %2 位元組").arg(bytesNow).arg(bytesThen),
            QString::fromUtf8("現在的雕刻與中斷的雕刻不同（%1 位元組，當時 %2 位元組）。").arg(bytesNow).arg(bytesThen));
    // The same settings and size may still build other bytes (another
    // encoder library, another build of the program): every byte must be
    // as it was. Jobs journalled before the digest was kept go by their size.
    plan.wholeJobSha256 = qm::jobs::jobBytesSha256(bytes);
    if (!last.start.jobSha256.isEmpty() && plan.wholeJobSha256 != last.start.jobSha256)
        return refused(QString::fromUtf8("雕刻的位元組與中斷的雕刻不同（SHA-256 %1，當時 %2）")
                           .arg(plan.wholeJobSha256.left(16), last.start.jobSha256.left(16)),
                       QString::fromUtf8("現在的雕刻內容與中斷的雕刻不同：雕刻的位元組與當時不一樣。"));

    // The burn preview of the whole job, on which the question shows the
    // rows already sent apart.
    const std::vector<uint8_t> wholeBytes = qm::jobs::inOnePiece(bytes);
    qm::jobs::ResumeQuestion &question = plan.question;
    question.subject = subjectOf(seal);
    question.howFar = qm::jobs::howFarText(last.bytesHanded, bytesThen, last.row, last.start.totalRows);
    question.proposedRow = qm::jobs::proposedResumeRow(last, layout);
    question.totalRows = g.rasterHeight;
    question.preview = qmwire::renderBurnPreview(wholeBytes, g);
    question.bytesFrom = [layout](int row) { return uint64_t(layout.fromRow(row).totalBytes()); };
    return plan;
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
    const SealOnOffer *seal = &offer->seal;
    const JournalJob &last = offer->job;
    const qm::jobs::JobSettings settings = jobSettings();
    ResumePlan plan = planResume(*seal, last, settings, *this);
    if (!plan.refusal.isEmpty()) {
        addLog(QString::fromUtf8("無法續刻：%1").arg(plan.refusalLog));
        qm::window::showError(this, QString::fromUtf8("無法續刻 %1：\n%2").arg(subjectOf(*seal), plan.refusal));
        return;
    }
    const std::optional<int> fromRow = qm::jobs::askResumeRow(this, std::exchange(plan.question, {}));
    if (!fromRow || jobRunning)
        return;

    // The seal's bits and the grade map go once the records are built.
    qm::jobs::JournalledJob about =
        buildRasterRecords(std::exchange(plan.raster, {}), settings, seal->kind, *fromRow);
    about.start.sealFile = seal->path;
    about.start.sealSha256 = seal->content;
    about.start.continuesJob = last.id;
    about.start.jobSha256 = plan.wholeJobSha256;
    addLog(QString::fromUtf8("從第 %1 列續刻，共 %2 列：%3")
               .arg(*fromRow + 1)
               .arg(about.start.totalRows)
               .arg(subjectOf(*seal)));
    const qm::link::StreamResult sent = sendJob(about);
    if (seal->kind == JobKind::SealImage)
        saveSettingsOrReport();  // as after any seal image job
    if (!sent.whole()) {
        reportUnfinishedJob(sent, seal->path);
        return;
    }
    if (seal->kind == JobKind::DemoSeal)
        return;
    // The seal is whole now: its image goes as after a whole job.
    removeEngravedFile(seal->path);
    if (currentFile == seal->path)
        currentFile.clear();
    FormActivate();
}

bool TQmLaserForm1::readJournalAtStart()
{
    const qm::jobs::JournalState journal = jobJournal.read();
    if (journal.error.isEmpty()) {
        openJournalJobs = qm::jobs::openJobs(journal);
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
        QString error;
        const QString queued = moveIntoQueue(path, qm::panel::queueNameForArrival(name), &error);
        if (!queued.isEmpty()) {
            addLog(QString::fromUtf8("未完成雕刻的印章圖檔放入佇列：%1").arg(shown(queued)));
        } else {
            keptInPlace << path;
            addLog(QString::fromUtf8("未完成雕刻的印章圖檔留在原處：%1（%2）").arg(shown(path), error));
        }
    }
    return keptInPlace;
}

void TQmLaserForm1::reportJobCutShort()
{
    const qm::jobs::JournalState journal = jobJournal.read();
    for (const JournalJob &job : journal.jobs) {
        if (!job.unfinished())
            continue;
        const QString fileNow = sealFileNow(job);
        addLog(qm::jobs::cutShortLogLine(job, fileNow));
        // Nothing new may be carved onto the half-carved blank before the
        // operator has looked at the jig.
        const bool switchedOff = switchToManualMode();
        qm::window::showError(this, qm::jobs::cutShortBoxText(job, fileNow, switchedOff));
        if (!jobJournal.endCutShort(job))
            reportJournalFailure();
    }
    if (journal.error.isEmpty())
        openJournalJobs = qm::jobs::openJobs(jobJournal.read());
    updateResumeOffer();
}
