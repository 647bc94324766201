/*
 * Deletes matching files one by one through a replaceable remover and gathers the failures as log
 * lines.
 */
#include "panel/file_sweep.h"

#include <QDir>
#include <QFile>

#include "panel/input_folders.h"

namespace qm::panel {

platform::Outcome removeFile(const QString &path)
{
    QFile file(path);
    if (file.remove())
        return {};
    return {.error = file.errorString()};
}

QStringList removeMatchingFiles(const QString &folder, const QString &pattern, const FileRemover &remove)
{
    QStringList failures;
    // The names are all listed before the first deletion, so removing files cannot disturb the
    // walk through the folder.
    for (const QString &name : findPlainFiles(folder, pattern)) {
        const QString path = QDir(folder).filePath(name);
        if (const platform::Outcome removed = remove(path); !removed.ok())
            failures << QString::fromUtf8("無法刪除 %1：%2").arg(QDir::toNativeSeparators(path), removed.error);
    }
    return failures;
}

}  // namespace qm::panel
