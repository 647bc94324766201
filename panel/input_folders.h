// The input folders and the seal image queue on disk: finding files by
// pattern, the queue's file names and numbers, stamping imported files and
// moving files without ever overwriting one.
#pragma once

#include <QLatin1StringView>
#include <QString>
#include <QStringList>

#include <optional>

#include "platform/result.h"

namespace qm::panel {

// Fixed folders and patterns ('?' stands for any one character).
inline constexpr QLatin1StringView kArrivalFolder("C:\\STELLMAR\\");
inline constexpr QLatin1StringView kImportFolder("C:\\TORWICK\\");
inline constexpr QLatin1StringView kArrivalPattern("SEAL@???.BMP");
inline constexpr QLatin1StringView kImportPattern("????????.BMP");
inline constexpr QLatin1StringView kQueuePattern("QMLA@???.BMP");


// Names of the plain files in `folder` that match the wildcard `pattern`
// without regard to case (no folders, hidden files, devices, pipes or
// sockets), sorted by name so that every search returns the same order.
QStringList findPlainFiles(const QString &folder, const QString &pattern);

// The seal images waiting in the queue (the arrival folder's files of the
// queue pattern), by full path, in that order.
QStringList queuedSealFiles();

// Names in `folder` of plain files that match `pattern` (as characters or
// byte for byte) but that no path the program builds can reach: their bytes
// are not a valid name in the system's file name encoding, so Qt's decoded
// form names another file or none. Each is given with the bytes that do not
// decode escaped ("SEAL@\xff\xfe\xfd.BMP"), sorted. Always empty on
// Windows, whose names are Unicode.
QStringList findUnreachableNames(const QString &folder, const QString &pattern);

// A file name's bytes as text: what decodes stays, every other byte (and any
// control character or backslash) becomes "\xNN".
QString escapedFileName(const QByteArray &bytes);

// The number written in a queue file name: the decimal digits that follow
// "QMLA@" ("QMLA@012.BMP" -> 12, "QMLA@12X.BMP" -> 12, "QMLA@AB1.BMP" -> none).
std::optional<int> queueNumberOf(const QString &fileName);

// "QMLA@nnn.BMP" for queue number 0..999.
QString queueFileName(int number);

// The import number after `number`: 999, 998, ..., 1, 0, 999, ...
constexpr int nextImportNumberAfter(int number)
{
    return (number + 999) % 1000;
}

// The queue name of an arrival: its first four characters become "QMLA"
// ("SEAL@123.BMP" -> "QMLA@123.BMP").
QString queueNameForArrival(const QString &arrivalName);

// Whether the folder of `path` holds an entry of its name in any case
// spelling, as a Windows folder would see it.
bool fileNameTaken(const QString &path);

// Renames or moves `from` to `to` unless a file of that name (in any case
// spelling) already exists there; else says why not.
platform::Outcome moveWithoutOverwrite(const QString &from, const QString &to);

// A free queue file in `folder`: `preferredName` when that is free, else the
// first free queue name counting down from QMLA@999.BMP. Fails when the
// whole queue is taken.
platform::Result<QString> freeQueuePath(const QString &folder, const QString &preferredName);

// A free name beside `path` that no input pattern matches, for a file set
// aside: "<name>.rejected", else "<name>.rejected.2", ".rejected.3", ...
// Fails when none is free.
platform::Result<QString> setAsidePath(const QString &path);

}  // namespace qm::panel
