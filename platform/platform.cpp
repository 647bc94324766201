/*
 * Answers questions whose answer differs between Windows and Unix: fonts, fixed paths, the data
 * folder, port devices, the account name and library loading. Off Windows the fixed paths hang
 * under driveCRoot, so QMLASER_DRIVE_C moves them all, the data folder included. Both fonts share
 * one fallback builder, and loadLibraryBesideProgram walks the list that librarySearchFolders
 * builds. Nothing is kept between calls: each reads the environment or the system again.
 */
#include "platform/platform.h"

#include <QCoreApplication>
#include <QDir>
#include <QFontDatabase>
#include <QLibrary>
#include <QLibraryInfo>
#include <QStringList>
#include <QtGlobal>

#include <utility>

#ifdef Q_OS_WIN
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <knownfolders.h>
#include <objbase.h>
#include <shlobj.h>
#else
#include <pwd.h>
#include <unistd.h>
#endif

namespace qm::platform {
namespace {

QString anyCjkFamily()
{
    const QStringList families = QFontDatabase::families(QFontDatabase::TraditionalChinese);
    return families.isEmpty() ? QString() : families.first();
}

QFont fontWithFallbacks(const QStringList &preferred, int pixelSize)
{
    // Order is preference: Qt takes a character from the first family that has it, so the CJK
    // family found on the system comes last.
    QStringList families = preferred;
    const QString cjk = anyCjkFamily();
    if (!cjk.isEmpty())
        families << cjk;
    QFont font;
    font.setFamilies(families);
    font.setPixelSize(pixelSize);
    return font;
}

}  // namespace

QFont controlFont(const QString &face, int pixelSize)
{
    return fontWithFallbacks({face, QStringLiteral("AR PL UMing TW")}, pixelSize);
}

QFont calligraphyFont(int pixelSize)
{
    return fontWithFallbacks({QString::fromUtf8("華康勘亭流"), QStringLiteral("AR PL UKai TW")}, pixelSize);
}

QString driveCRoot()
{
#ifdef Q_OS_WIN
    return QStringLiteral("C:/");
#else
    // A variable that is set but empty counts as unset and falls through to the next choice.
    const QString configured = qEnvironmentVariable("QMLASER_DRIVE_C");
    if (!configured.isEmpty())
        return configured;
    const QString winePrefix = qEnvironmentVariable("WINEPREFIX");
    if (!winePrefix.isEmpty())
        return winePrefix + QStringLiteral("/drive_c");
    return QDir::homePath() + QStringLiteral("/.wine/drive_c");
#endif
}

QString mapFixedPath(const QString &windowsPath)
{
    QString rest = windowsPath;
    // With WINEPREFIX=/w and no QMLASER_DRIVE_C, "C:\STELLMAR\" loses its first three characters,
    // becomes "STELLMAR/" and returns as "/w/drive_c/STELLMAR/".
    if (rest.startsWith(QStringLiteral("C:\\"), Qt::CaseInsensitive))
        rest = rest.mid(3);
    rest.replace(QLatin1Char('\\'), QLatin1Char('/'));
    QString root = driveCRoot();
    // The root may come from the environment with or without a final slash; without this step "/c"
    // and "a" would join to "/ca".
    if (!root.endsWith(QLatin1Char('/')))
        root += QLatin1Char('/');
    return root + rest;
}

QString shownPath(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

QString pcDataFolder()
{
#ifdef Q_OS_WIN
    // Freed below whether or not the call succeeds; starting at null keeps the free harmless.
    PWSTR folder = nullptr;
    QString programData;
    if (SUCCEEDED(::SHGetKnownFolderPath(FOLDERID_ProgramData, 0, nullptr, &folder)))
        programData = QDir::fromNativeSeparators(QString::fromWCharArray(folder));
    ::CoTaskMemFree(folder);
    if (programData.isEmpty())
        programData = mapFixedPath(QStringLiteral("C:\\ProgramData"));
    return programData + QStringLiteral("/Velquist/QmLaser");
#else
    return mapFixedPath(QStringLiteral("C:\\ProgramData\\Velquist\\QmLaser"));
#endif
}

QString serialDeviceName(const QString &portText)
{
#ifdef Q_OS_WIN
    return portText;
#else
    // The test is exact and case-sensitive: "COM3" gives /dev/ttyS2, while "COM10", "com3" and a
    // device path pass through unchanged.
    if (portText.size() == 4 && portText.startsWith(QStringLiteral("COM")) && portText[3] >= QLatin1Char('1') &&
        portText[3] <= QLatin1Char('9'))
        return QStringLiteral("/dev/ttyS%1").arg(portText[3].digitValue() - 1);
    return portText;
#endif
}

QString loginName()
{
#ifdef Q_OS_WIN
    return qEnvironmentVariable("USERNAME");
#else
    // The account the program runs as, which is the one a group must admit.
    if (const passwd *account = ::getpwuid(::geteuid()))
        return QString::fromLocal8Bit(account->pw_name);
    return qEnvironmentVariable("USER");
#endif
}

QStringList librarySearchFolders()
{
    QStringList candidates{QCoreApplication::applicationDirPath()};
#ifdef Q_OS_WIN
    wchar_t systemFolder[MAX_PATH] = {};
    // When the buffer is too small the return value is the size needed, not a length written,
    // hence the upper bound.
    const UINT length = GetSystemDirectoryW(systemFolder, MAX_PATH);
    if (length > 0 && length < MAX_PATH)
        candidates << QDir::fromNativeSeparators(QString::fromWCharArray(systemFolder, int(length)));
#else
    candidates << QStringLiteral("/usr/local/lib") << QLibraryInfo::path(QLibraryInfo::LibrariesPath)
               << QStringLiteral("/usr/lib");
#endif
    QStringList folders;
    for (const QString &folder : std::as_const(candidates)) {
        const QString clean = QDir::cleanPath(folder);
        // The check for repeats matters where Qt's libraries are themselves in /usr/lib: that
        // folder is then searched once, at its earlier place.
        if (!folder.isEmpty() && QDir::isAbsolutePath(clean) && !folders.contains(clean))
            folders << clean;
    }
    return folders;
}

std::unique_ptr<QLibrary> loadLibraryBesideProgram(const QString &baseName)
{
#ifdef Q_OS_WIN
    // Libraries that the loaded one needs are looked up without the working
    // folder too.
    SetDllDirectoryW(L"");
#endif
    // A full path: QLibrary adds the platform's prefix and suffix
    // ("libQmParam.so", "QmParam.dll") and searches that folder only.
    for (const QString &folder : librarySearchFolders()) {
        // A file that is there but fails to load does not end the search; the next folder is
        // tried. Destroying a QLibrary does not unload a loaded library, so the caller may drop
        // the returned object without losing the code.
        auto library = std::make_unique<QLibrary>(folder + QLatin1Char('/') + baseName);
        if (library->load())
            return library;
    }
    return nullptr;
}

}  // namespace qm::platform
