#include "journal/resume_plan.h"

#include <QColor>
#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <utility>

#include "jobs/demo_seal_drawing.h"
#include "jobs/job_build.h"
#include "jobs/seal_bitmap.h"
#include "jobs/seal_digest.h"
#include "journal/job_account.h"
#include "journal/job_setting_table.h"
#include "platform/platform.h"
#include "wire/burn_preview.h"

namespace qm::journal {
namespace {

// The whole raster job of the seal as it would be built now, or why not.
jobs::RasterJob rasterJobOf(const JobSeal &seal, const ResumeInputs &inputs, QString &refusal)
{
    if (seal.kind == JobKind::DemoSeal)
        return jobs::demoSealJob(jobs::demoSealBitmap(), inputs.demoWidth, inputs.demoHeight, inputs.settings);
    jobs::SealImage image = jobs::loadSealImage(seal.file);
    if (!image.ok()) {
        refusal = image.error;
        return {};
    }
    if (image.sha256 != seal.content) {
        refusal = QString::fromUtf8("印章圖檔在選取後被改寫，內容已與中斷的雕刻不同");
        return {};
    }
    jobs::RasterJob raster = jobs::sealImageJob(image.bits, image.header, inputs.settings, inputs.byteLimit);
    refusal = raster.plan.error;
    return raster;
}

ResumePlan refused(QString log, QString reason)
{
    ResumePlan plan;
    plan.refusalLog = std::move(log);
    plan.refusal = std::move(reason);
    return plan;
}

}  // namespace

bool anyResumable(const std::vector<JournalJob> &open)
{
    return std::any_of(open.begin(), open.end(), [](const JournalJob &job) {
        return canResume(job, job.start.kind, job.start.sealSha256);
    });
}

std::optional<JournalJob> resumableJob(const std::vector<JournalJob> &open, const JobSeal &seal)
{
    for (auto job = open.rbegin(); job != open.rend(); ++job)
        if (canResume(*job, seal.kind, seal.content))
            return *job;
    return std::nullopt;
}

QString sealFileNow(const JournalJob &job, const std::function<QStringList()> &queueFiles)
{
    if (job.start.kind != JobKind::SealImage || job.start.sealSha256.isEmpty())
        return {};
    if (QFileInfo(job.start.sealFile).isFile() && jobs::fileSha256(job.start.sealFile) == job.start.sealSha256)
        return job.start.sealFile;
    for (const QString &path : queueFiles()) {
        if (jobs::fileSha256(path) == job.start.sealSha256)
            return path;
    }
    return {};
}

ResumePlan planResume(const JobSeal &seal, const JournalJob &last, const ResumeInputs &inputs)
{
    QString unusable;
    const jobs::RasterJob raster = rasterJobOf(seal, inputs, unusable);
    if (!unusable.isEmpty())
        return refused(platform::shownPath(seal.file), unusable);
    ResumePlan plan;
    plan.whole = buildRasterJob(raster, seal, inputs.settings, inputs.encoder);
    plan.continuesJob = last.id;
    const JobStart &now = plan.whole.start;
    const std::vector<SettingChange> changes = settingChanges(last.start, now, inputs.words);
    if (!changes.empty()) {
        QStringList lines, logLines;
        for (const SettingChange &change : changes) {
            lines << change.text();
            logLines << change.logText();
        }
        return refused(logLines.join(QStringLiteral(", ")),
                       QString::fromUtf8("以下設定與中斷的雕刻不同，請改回後再續刻：\n%1").arg(lines.join(QLatin1Char('\n'))));
    }

    const jobs::EncodedJob &whole = plan.whole.job.encoded;
    const jobs::JobLayout &layout = whole.layout;
    const qint64 bytesThen = last.start.totalBytes;
    const qint64 bytesNow = qint64(layout.fromRow(last.start.firstRow).totalBytes());
    if (!layout.hasRows() || bytesNow != bytesThen)
        return refused(
            QString::fromUtf8("現在的雕刻有 %1 位元組，中斷的雕刻有 %2 位元組").arg(bytesNow).arg(bytesThen),
            QString::fromUtf8("現在的雕刻與中斷的雕刻不同（%1 位元組，當時 %2 位元組）。").arg(bytesNow).arg(bytesThen));
    // The same settings and size may still build other bytes (another
    // encoder library, another build of the program): every byte must be
    // as it was. Jobs journalled before the digest was kept go by their size.
    if (!last.start.jobSha256.isEmpty() && now.jobSha256 != last.start.jobSha256)
        return refused(QString::fromUtf8("雕刻的位元組與中斷的雕刻不同（SHA-256 %1，當時 %2）")
                           .arg(now.jobSha256.left(16), last.start.jobSha256.left(16)),
                       QString::fromUtf8("現在的雕刻內容與中斷的雕刻不同：雕刻的位元組與當時不一樣。"));

    // The burn preview of the whole job, on which the question shows the
    // rows already sent apart.
    const qmwire::RasterGeometry &g = plan.whole.job.records.geometry;
    plan.subject = sealSubject(seal);
    plan.howFar = howFarText(last.bytesHanded, bytesThen, last.row, last.start.totalRows);
    plan.proposedRow = proposedResumeRow(last, layout);
    plan.totalRows = g.rasterHeight;
    plan.preview = qmwire::renderBurnPreview(jobs::inOnePiece(whole.bytes), g);
    return plan;
}

bool canResume(const JournalJob &last, JobKind kind, const QString &sealSha256)
{
    if (kind == JobKind::LightSpotTest || last.start.kind != kind || last.start.totalRows <= 0)
        return false;
    if (sealSha256.isEmpty() || last.start.sealSha256 != sealSha256 || last.endedWhole())
        return false;
    return last.unfinished() || last.outcome == JobOutcome::CutShort || last.bytesHanded > 0;
}

int proposedResumeRow(const JournalJob &last, const jobs::JobLayout &wholeJob)
{
    const jobs::JobLayout sent = wholeJob.fromRow(last.start.firstRow);
    if (!sent.hasRows())
        return -1;
    // A failed line, or a program that ended mid-job (a crash, a power cut),
    // may not have delivered what was handed to the system.
    if (last.outcome == JobOutcome::Failed || last.unfinished() || last.outcome == JobOutcome::CutShort) {
        const std::size_t body = std::min(std::size_t(std::max<qint64>(last.bytesHanded, 0)), sent.bodyBytes);
        return sent.rowReached(body - std::min(body, kBytesALineMayLose));
    }
    // After a stop the journal's row is the one that holds the last byte
    // handed; a stop's count also holds the group end and process end that
    // followed it.
    return std::clamp(last.row, sent.rows.front(), sent.rows.back());
}

QImage resumePreview(const QImage &preview, int firstRow)
{
    if (preview.isNull())
        return {};
    QImage shown = preview.convertToFormat(QImage::Format_RGB32);
    // Image row 0 is the outline; raster row r is image row r + 1.
    const int sentRows = std::clamp(firstRow, 0, shown.height() - 2);
    const QColor sent(0x3A, 0x6E, 0xC8);
    for (int y = 1; y <= sentRows; ++y) {
        auto *line = reinterpret_cast<QRgb *>(shown.scanLine(y));
        for (int x = 1; x < shown.width() - 1; ++x) {
            const QRgb pixel = line[x];
            line[x] = qRgb((qRed(pixel) + sent.red()) / 2, (qGreen(pixel) + sent.green()) / 2,
                           (qBlue(pixel) + sent.blue()) / 2);
        }
    }
    return shown;
}

}  // namespace qm::journal
