/*
 * Finds, names and moves the files of the input folders and the queue. Searches list the folder
 * afresh and filter the names through a wildcard without regard to case. Free names are found
 * through nameTaken(), which also ignores case, so two spellings of one name count as the same
 * file on every system. freeQueuePath() and setAsidePath() only pick a path and create nothing;
 * moveWithoutOverwrite() looks at the target again before it renames.
 */
#include "panel/input_folders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QtEndian>

#include <algorithm>
#include <array>

#include "jobs/seal_bitmap.h"
#include "platform/file_system.h"
#include "platform/platform.h"

namespace qm::panel {
namespace {

bool lessByName(const QString &a, const QString &b)
{
    // Names that differ only in case are ordered by exact comparison, so the result does not
    // depend on the order in which the system lists them.
    const int folded = a.compare(b, Qt::CaseInsensitive);
    return folded != 0 ? folded < 0 : a < b;
}

bool nameTaken(const QDir &folder, const QString &name)
{
    // Folders, hidden files and system entries count too, as each of them would stand in the way
    // of a new file of that name.
    const QStringList entries =
        folder.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    return std::any_of(entries.begin(), entries.end(), [&name](const QString &entry) {
        return entry.compare(name, Qt::CaseInsensitive) == 0;
    });
}

}  // namespace

QStringList findPlainFiles(const QString &folder, const QString &pattern)
{
    const QRegularExpression matcher = QRegularExpression::fromWildcard(pattern, Qt::CaseInsensitive);
    // Hidden files, devices and pipes stay out because QDir::Hidden and QDir::System are not asked
    // for.
    QStringList names = QDir(folder).entryList(QDir::Files | QDir::NoSymLinks | QDir::NoDotAndDotDot);
    names.removeIf([&matcher](const QString &name) { return !matcher.match(name).hasMatch(); });
    std::sort(names.begin(), names.end(), lessByName);
    return names;
}

QStringList queuedSealFiles()
{
    const QDir queue(platform::mapFixedPath(kArrivalFolder));
    QStringList paths;
    for (const QString &name : findPlainFiles(queue.path(), kQueuePattern))
        paths << queue.filePath(name);
    return paths;
}

QStringList findUnreachableNames(const QString &folder, const QString &pattern)
{
    const QRegularExpression matcher = QRegularExpression::fromWildcard(pattern, Qt::CaseInsensitive);
    QStringList names;
    for (const QByteArray &bytes : platform::undecodableFileNames(folder)) {
        // In Latin-1 every byte is one character, so a '?' can stand for a single byte that does
        // not decode.
        if (matcher.match(QFile::decodeName(bytes)).hasMatch() || matcher.match(QString::fromLatin1(bytes)).hasMatch())
            names.append(escapedFileName(bytes));
    }
    std::sort(names.begin(), names.end());
    return names;
}

QString escapedFileName(const QByteArray &bytes)
{
    QString text;
    for (qsizetype at = 0; at < bytes.size();) {
        const uchar lead = uchar(bytes[at]);
        // The length of the character that begins here, in UTF-8.
        const qsizetype length = lead < 0x80 ? 1 : (lead & 0xE0) == 0xC0 ? 2 : (lead & 0xF0) == 0xE0 ? 3
                                               : (lead & 0xF8) == 0xF0 ? 4 : 0;
        // A backslash is escaped as well, so each one in the result begins an escape.
        const bool printable = lead >= 0x20 && lead != 0x7F && lead != '\\';
        if (length > 0 && printable && at + length <= bytes.size()) {
            const QByteArray character = bytes.mid(at, length);
            const QString decoded = QFile::decodeName(character);
            // The lead byte only suggests a length; bytes that do not come back unchanged from
            // decoding and encoding are escaped below.
            if (QFile::encodeName(decoded) == character) {
                text += decoded;
                at += length;
                continue;
            }
        }
        // Only one byte is escaped before the walk goes on, so the next gets its own chance: the
        // bytes FF 41 become "\xffA".
        text += QStringLiteral("\\x%1").arg(lead, 2, 16, QLatin1Char('0'));
        ++at;
    }
    return text;
}

std::optional<int> queueNumberOf(const QString &fileName)
{
    const QLatin1StringView prefix("QMLA@");
    if (!fileName.startsWith(prefix, Qt::CaseInsensitive))
        return std::nullopt;
    // The three characters the queue pattern admits; a number ends at the
    // first one that is not a decimal digit.
    const QString digits = fileName.mid(prefix.size(), 3);
    int number = 0;
    qsizetype count = 0;
    // "12X" gives 1, then 12, and stops at the X with a count of 2.
    while (count < digits.size() && digits[count] >= QLatin1Char('0') && digits[count] <= QLatin1Char('9')) {
        number = number * 10 + digits[count].digitValue();
        ++count;
    }
    if (count == 0)
        return std::nullopt;
    return number;
}

QString queueFileName(int number)
{
    return QStringLiteral("QMLA@%1.BMP").arg(number, 3, 10, QLatin1Char('0'));
}

QString queueNameForArrival(const QString &arrivalName)
{
    return QStringLiteral("QMLA") + arrivalName.mid(4);
}

bool fileNameTaken(const QString &path)
{
    const QFileInfo info(path);
    return nameTaken(info.dir(), info.fileName());
}

platform::Outcome moveWithoutOverwrite(const QString &from, const QString &to)
{
    // QFile::rename refuses an existing target by the file system's own rule for case; this check
    // also covers the other spellings.
    if (fileNameTaken(to))
        return {.error = QString::fromUtf8("%1 已存在").arg(QDir::toNativeSeparators(to))};
    QFile file(from);
    if (!file.rename(to))
        return {.error = file.errorString()};
    return {};
}

platform::Result<QString> freeQueuePath(const QString &folder, const QString &preferredName)
{
    const QDir dir(folder);
    if (!nameTaken(dir, preferredName))
        return {.value = dir.filePath(preferredName)};
    for (int number = 999; number >= 0; --number) {
        const QString name = queueFileName(number);
        if (!nameTaken(dir, name))
            return {.value = dir.filePath(name)};
    }
    return {.error = QString::fromUtf8("佇列中沒有可用的檔名")};
}

platform::Result<QString> setAsidePath(const QString &path)
{
    const QFileInfo info(path);
    const QDir folder = info.dir();
    for (int attempt = 1; attempt < 1000; ++attempt) {
        // The suffix follows the extension, so the name no longer ends in ".BMP" as the input
        // patterns require.
        QString name = info.fileName() + QStringLiteral(".rejected");
        if (attempt > 1)
            name += QStringLiteral(".%1").arg(attempt);
        if (!nameTaken(folder, name))
            return {.value = folder.filePath(name)};
    }
    return {.error = QString::fromUtf8("沒有可用的新檔名")};
}

}  // namespace qm::panel
