/*
 * Creates a folder and its missing parents one at a time, from the top down, so that each has its
 * parent when makeOneSharedFolder runs.
 */
#include "platform/shared_folder.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

namespace qm::platform {
namespace {

// `folder` and its parents that do not exist yet, the topmost first.
QStringList missingFolders(const QString &folder)
{
    QStringList missing;
    QString current = QDir::cleanPath(QDir(folder).absolutePath());
    while (!QFileInfo::exists(current)) {
        missing.prepend(current);
        const QString parent = QFileInfo(current).absolutePath();
        // A root is its own parent; without this stop a missing drive would loop forever.
        if (parent == current)
            break;
        current = parent;
    }
    return missing;
}

}  // namespace

Outcome makeSharedFolder(const QString &folder)
{
    for (const QString &each : missingFolders(folder)) {
        if (const Outcome made = makeOneSharedFolder(each); !made.ok())
            return {.error = QString::fromUtf8("無法建立資料夾 %1：%2").arg(QDir::toNativeSeparators(each), made.error)};
    }
    // An existing file of that name also ends the search for missing folders, so only this check
    // catches it.
    if (!QFileInfo(folder).isDir())
        return {.error = QString::fromUtf8("無法建立資料夾 %1：同名的檔案已存在").arg(QDir::toNativeSeparators(folder))};
    return {};
}

}  // namespace qm::platform
