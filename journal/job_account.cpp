/*
 * Words the progress of a journal job for the operator, as a log line and as the text of a message
 * box. Both build on the same subject, local start time and progress text, so they agree with each
 * other.
 */
#include "journal/job_account.h"

#include "platform/platform.h"

namespace qm::journal {
namespace {

// The file's present path wins over the recorded one, because the image may have moved since the
// job began.
QString subjectOf(const JournalJob &job, const QString &fileNow)
{
    switch (job.start.kind) {
    case JobKind::DemoSeal:
        return QString::fromUtf8("展示印章");
    case JobKind::LightSpotTest:
        return QString::fromUtf8("光點測試");
    case JobKind::SealImage:
        break;
    }
    return platform::shownPath(fileNow.isEmpty() ? job.start.sealFile : fileNow);
}

QString localTime(const QDateTime &utc)
{
    return utc.isValid() ? utc.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) : QStringLiteral("?");
}

QString howFarOf(const JournalJob &job)
{
    return howFarText(job.bytesHanded, job.start.totalBytes, job.row, job.start.totalRows);
}

}  // namespace

QString howFarText(qint64 bytesHanded, qint64 totalBytes, int row, int totalRows)
{
    const QString bytes = QString::fromUtf8("已送出 %1 位元組中的 %2").arg(totalBytes).arg(bytesHanded);
    // Without rows, or with a negative row, only the bytes are told. Row 41 of 100 is shown as 42.
    if (totalRows <= 0 || row < 0)
        return bytes;
    return QString::fromUtf8("%1，第 %2 列，共 %3 列").arg(bytes).arg(row + 1).arg(totalRows);
}

QString cutShortLogLine(const JournalJob &job, const QString &fileNow)
{
    // Passing the strings to one arg call fills them in a single pass, so a "%1" inside a file
    // name is left as it is.
    return QString::fromUtf8("程式在雕刻中結束，雕刻未完成：%1，開始時間 %2，%3")
        .arg(subjectOf(job, fileNow), localTime(job.startedAt), howFarOf(job));
}

QString cutShortBoxText(const JournalJob &job, const QString &fileNow, bool automaticSwitchedOff)
{
    QString text = QString::fromUtf8("上次的雕刻沒有完成：程式在雕刻中結束。\n");
    if (job.start.kind == JobKind::SealImage && fileNow.isEmpty())
        text += QString::fromUtf8("印章圖檔 %1 已不存在。\n").arg(platform::shownPath(job.start.sealFile));
    else
        text += QString::fromUtf8("雕刻：%1\n").arg(subjectOf(job, fileNow));
    text += QString::fromUtf8("開始時間：%1\n進度：%2\n").arg(localTime(job.startedAt), howFarOf(job));
    // Resuming is offered only where there is something to resume from: the demo seal, or an image
    // file that still exists.
    if (job.start.kind != JobKind::LightSpotTest && (job.start.kind == JobKind::DemoSeal || !fileNow.isEmpty()))
        text += QString::fromUtf8("選取這個印章後，可按「續刻」從中斷的列繼續雕刻。\n");
    if (automaticSwitchedOff)
        text += QString::fromUtf8("已切換為手動模式，請先檢查夾具上的印章。\n");
    return text.trimmed();
}

}  // namespace qm::journal
