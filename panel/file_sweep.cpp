#include "panel/file_sweep.h"

#include <QDir>
#include <QFile>

#include "panel/input_folders.h"

namespace qm::panel {

bool removeFile(const QString &path, QString *error)
{
    QFile file(path);
    if (file.remove())
        return true;
    *error = file.errorString();
    return false;
}

QStringList removeMatchingFiles(const QString &folder, const QString &pattern, const FileRemover &remove)
{
    QStringList failures;
    for (const QString &name : findPlainFiles(folder, pattern)) {
        const QString path = QDir(folder).filePath(name);
        QString error;
        if (!remove(path, &error))
            failures << QString::fromUtf8("無法刪除 %1：%2").arg(QDir::toNativeSeparators(path), error);
    }
    return failures;
}

}  // namespace qm::panel
