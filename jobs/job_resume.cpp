/*
 * Decides whether an interrupted job can go on, from which row, and what the user is told about
 * it. The journal's record of the last job is the common input: canResume matches it against the
 * present kind and seal, settingChanges lists what differs between two job starts, and
 * proposedResumeRow maps its progress onto the layout of the whole job. imageSha256 gives a seal
 * image an identity made of its size and pixels. The remaining functions word the progress for the
 * log and the message box, or tint the rows already sent in the preview.
 */
#include "jobs/job_resume.h"

#include <QColor>
#include <QCryptographicHash>
#include <QDir>
#include <QJsonValue>
#include <QtEndian>

#include <algorithm>
#include <functional>

#include "platform/number_text.h"
#include "jobs/job_setting_table.h"
#include "jobs/seal_bitmap.h"

namespace qm::jobs {
namespace {

using Shown = SettingShown;

QString wordAt(const QStringList &words, const QJsonValue &value)
{
    // toInt gives -1 for a value that is no whole number, so 2.5 or an index past the list is
    // shown as a plain number instead of reading outside the words.
    const int index = value.toInt(-1);
    return index >= 0 && index < words.size() ? words[index] : QString::number(value.toDouble());
}

QString shownValue(const QJsonValue &value, Shown shown, const SettingWords &words)
{
    if (value.isUndefined() || value.isNull())
        return QStringLiteral("—");
    switch (shown) {
    case Shown::Integer:
        return QString::number(value.toInteger());
    case Shown::Millimetres:
        return platform::formatFixed2(value.toDouble());
    case Shown::YesNo:
        return QString::fromUtf8(value.toBool() ? "是" : "否");
    case Shown::CarvingMode:
        return wordAt(words.carvingModes, value);
    case Shown::JigPoint:
        return wordAt(words.jigPoints, value);
    }
    return value.toVariant().toString();
}

// Two values that read the same at two decimals are told apart in full.
void addChange(std::vector<SettingChange> &changes, const QString &key, const QString &caption, const QJsonValue &was,
               const QJsonValue &now, Shown shown, const SettingWords &words)
{
    const auto raw = [](const QJsonValue &value) {
        return value.isUndefined() ? QStringLiteral("-") : value.toVariant().toString();
    };
    SettingChange change{key, caption, shownValue(was, shown, words), shownValue(now, shown, words), raw(was),
                         raw(now)};
    // 1.001 and 1.004 would both read 1.00; with 12 significant digits the line shows 1.001 and
    // 1.004.
    if (change.was == change.now && was.isDouble() && now.isDouble()) {
        change.was = QString::number(was.toDouble(), 'g', 12);
        change.now = QString::number(now.toDouble(), 'g', 12);
    }
    changes.push_back(change);
}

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
    // The file's present path wins; the path recorded at the start serves when none is given.
    return QDir::toNativeSeparators(fileNow.isEmpty() ? job.start.sealFile : fileNow);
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

QJsonObject rasterJobSettings(JobKind kind, const JobSettings &settings, double sealWidth, double sealHeight)
{
    return journalSettings(kind, settings, {.sealWidth = sealWidth, .sealHeight = sealHeight});
}

QJsonObject lightSpotSettings(const JobSettings &settings, double sealWidth, double sealHeight, double testPitch)
{
    return journalSettings(JobKind::LightSpotTest, settings,
                           {.sealWidth = sealWidth, .sealHeight = sealHeight, .testPitch = testPitch});
}

QString SettingChange::text() const
{
    return QStringLiteral("%1 %2 → %3").arg(caption, was, now);
}

QString SettingChange::logText() const
{
    return QStringLiteral("%1 %2 -> %3").arg(key, wasRaw, nowRaw);
}

std::vector<SettingChange> settingChanges(const JobStart &was, const JobStart &now, const SettingWords &words)
{
    std::vector<SettingChange> changes;
    // The union of both key sets, so that a key found in only one job is compared as well.
    QStringList keys = was.settings.keys() + now.settings.keys();
    keys.removeDuplicates();
    // A setting that only one of the jobs has is a change too (a build that
    // keeps another setting, a journal written by hand); but one that a
    // change of the carving mode brings or takes is named by that change.
    const QString mode = QStringLiteral("gradeMode");
    const bool modeChanged = was.settings.contains(mode) && now.settings.contains(mode) &&
                             was.settings[mode] != now.settings[mode];
    const auto differs = [&](const QString &key) {
        if (was.settings.contains(key) != now.settings.contains(key))
            return !modeChanged;
        return was.settings[key] != now.settings[key];
    };
    for (const JobSettingDescription &setting : jobSettingTable()) {
        const QString key = QLatin1String(setting.key);
        // Taking out the keys the table knows leaves only the unknown ones for the second loop, so
        // no key is reported twice.
        keys.removeAll(key);
        // For a key that one job lacks, the lookup gives an undefined value, which shownValue
        // turns into a dash.
        if (differs(key))
            addChange(changes, key, QString::fromUtf8(setting.caption), was.settings[key], now.settings[key],
                      setting.shown, words);
    }
    for (const QString &key : std::as_const(keys)) {  // a setting of a later build, by its name
        if (differs(key))
            addChange(changes, key, key, was.settings[key], now.settings[key], Shown::Integer, words);
    }
    // The origin is compared only when no setting differs; a list with a setting change says
    // nothing of it.
    if (changes.empty()) {
        if (was.originXmm != now.originXmm)
            addChange(changes, QStringLiteral("originX"), QString::fromUtf8("印章原點 X"), was.originXmm,
                      now.originXmm, Shown::Millimetres, words);
        if (was.originYmm != now.originYmm)
            addChange(changes, QStringLiteral("originY"), QString::fromUtf8("印章原點 Y"), was.originYmm,
                      now.originYmm, Shown::Millimetres, words);
    }
    return changes;
}

// The last job must be of the same kind, have rows and carry the same seal hash, and must not have
// ended whole. A light spot test is refused whatever the journal says.
bool canResume(const JournalJob &last, JobKind kind, const QString &sealSha256)
{
    if (kind == JobKind::LightSpotTest || last.start.kind != kind || last.start.totalRows <= 0)
        return false;
    if (sealSha256.isEmpty() || last.start.sealSha256 != sealSha256 || last.endedWhole())
        return false;
    // A job that is neither unfinished nor cut short, such as a failed one, still counts if at
    // least one byte was handed over.
    return last.unfinished() || last.outcome == JobOutcome::CutShort || last.bytesHanded > 0;
}

int proposedResumeRow(const JournalJob &last, const JobLayout &wholeJob)
{
    // The last job may itself have begun at a later row. Its byte count starts at its own header,
    // so it is measured against the layout cut at that same row, not against the whole job.
    const JobLayout sent = wholeJob.fromRow(last.start.firstRow);
    if (!sent.hasRows())
        return -1;
    if (last.outcome == JobOutcome::Failed) {
        // Bytes of the tail belong to no row, so the count is capped at the body; a negative count
        // is taken as 0.
        const std::size_t body = std::min(std::size_t(std::max<qint64>(last.bytesHanded, 0)), sent.bodyBytes);
        // After a failure the last bytes handed may not have arrived, so the row is looked up that
        // much earlier. The inner min stops the unsigned subtraction from wrapping when fewer
        // bytes were handed.
        return sent.rowReached(body - std::min(body, kBytesALineMayLose));
    }
    // The journal's row is the one that holds the last byte handed; a stop's
    // count also holds the group end and process end that followed it.
    return std::clamp(last.row, sent.rows.front(), sent.rows.back());
}

QString howFarText(qint64 bytesHanded, qint64 totalBytes, int row, int totalRows)
{
    // The sentence names the total before the part sent, hence totalBytes as the first argument.
    const QString bytes = QString::fromUtf8("已送出 %1 位元組中的 %2").arg(totalBytes).arg(bytesHanded);
    // Without rows or a known row only the bytes are told. Rows count from 0 inside and from 1 in
    // the text: row 0 of 200 reads as 1 of 200.
    if (totalRows <= 0 || row < 0)
        return bytes;
    return QString::fromUtf8("%1，第 %2 列，共 %3 列").arg(bytes).arg(row + 1).arg(totalRows);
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
            // The mean of pixel and tint keeps the engraving visible under the colour: white has
            // its red go from 255 to (255 + 58) / 2 = 156.
            line[x] = qRgb((qRed(pixel) + sent.red()) / 2, (qGreen(pixel) + sent.green()) / 2,
                           (qBlue(pixel) + sent.blue()) / 2);
        }
    }
    return shown;
}

QString imageSha256(const QImage &image)
{
    const QImage bits = burnedBits(image);
    if (bits.isNull())
        return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    // The size goes in first because the rows alone do not tell the shape: 8 x 2 and 16 x 1 pixels
    // can pack to the same two bytes. Fixed byte order keeps the digest equal on every host.
    const quint32 size[2] = {qToLittleEndian(quint32(bits.width())), qToLittleEndian(quint32(bits.height()))};
    hash.addData(QByteArrayView(reinterpret_cast<const char *>(size), sizeof size));
    const PackedBits rows = packedBits(bits);
    const int rowBytes = (rows.width + 7) / 8;
    // Keeps the leading bits that hold pixels. A width of 13 leaves 5 in the last byte, so the
    // mask is 0xFF shifted by 3, 0xF8; a width of 16 shifts by 0 and keeps the whole byte.
    const uint8_t lastMask = uint8_t(0xFF << ((8 - rows.width % 8) % 8));
    QByteArray row;
    for (int y = 0; y < rows.height; ++y) {
        // A copy of the row, so masking its last byte leaves the packed bits untouched.
        row = QByteArray(reinterpret_cast<const char *>(rows.row(y)), rowBytes);
        row.back() = char(uint8_t(row.back()) & lastMask);  // the padding bits are no pixels
        hash.addData(row);
    }
    return QString::fromLatin1(hash.result().toHex());
}

QString cutShortLogLine(const JournalJob &job, const QString &fileNow)
{
    return QString::fromUtf8("程式在雕刻中結束，雕刻未完成：%1，開始時間 %2，%3")
        .arg(subjectOf(job, fileNow), localTime(job.startedAt), howFarOf(job));
}

QString cutShortBoxText(const JournalJob &job, const QString &fileNow, bool automaticSwitchedOff)
{
    QString text = QString::fromUtf8("上次的雕刻沒有完成：程式在雕刻中結束。\n");
    // An empty fileNow means that the seal's file is gone, which matters only to a seal image job;
    // the recorded path is then named instead.
    if (job.start.kind == JobKind::SealImage && fileNow.isEmpty())
        text += QString::fromUtf8("印章圖檔 %1 已不存在。\n").arg(QDir::toNativeSeparators(job.start.sealFile));
    else
        text += QString::fromUtf8("雕刻：%1\n").arg(subjectOf(job, fileNow));
    text += QString::fromUtf8("開始時間：%1\n進度：%2\n").arg(localTime(job.startedAt), howFarOf(job));
    // The hint to resume is given only where a seal can be selected again: the demo seal, or an
    // image whose file is still there. Light spot tests are left out, as canResume refuses them.
    if (job.start.kind != JobKind::LightSpotTest && (job.start.kind == JobKind::DemoSeal || !fileNow.isEmpty()))
        text += QString::fromUtf8("選取這個印章後，可按「續刻」從中斷的列繼續雕刻。\n");
    if (automaticSwitchedOff)
        text += QString::fromUtf8("已切換為手動模式，請先檢查夾具上的印章。\n");
    return text.trimmed();
}

}  // namespace qm::jobs
