/*
 * Calls the operating system for what QFile leaves out: syncing a file or a folder to disk, and
 * listing names that a QString would damage.
 */
#include "platform/file_system.h"

#ifdef Q_OS_WIN
#include <io.h>
#else
#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <system_error>
#endif

namespace qm::platform {

// Data still in QFile's own buffer is not covered, so the caller must flush the file first.
bool syncFileToDisk(QFile &file)
{
#ifdef Q_OS_WIN
    return ::_commit(file.handle()) == 0;
#else
    return ::fsync(file.handle()) == 0;
#endif
}

void syncFolderEntry([[maybe_unused]] const QString &folder)
{
#ifndef Q_OS_WIN
    const int handle = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY);
    if (handle >= 0) {
        ::fsync(handle);
        ::close(handle);
    }
#endif
}

QList<QByteArray> undecodableFileNames([[maybe_unused]] const QString &folder)
{
    QList<QByteArray> names;
#ifndef Q_OS_WIN
    std::error_code error;
    for (std::filesystem::directory_iterator entry(QFile::encodeName(folder).toStdString(), error), end;
         !error && entry != end; entry.increment(error)) {
        const QByteArray bytes = QByteArray::fromStdString(entry->path().filename().native());
        // Under a UTF-8 locale a lone byte 0xFF decodes to U+FFFD and encodes back as three other
        // bytes, so such a name is listed.
        if (QFile::encodeName(QFile::decodeName(bytes)) == bytes)
            continue;  // Qt lists and opens it
        std::error_code statusError;
        // is_regular_file follows links, so a link to a plain file needs the second test.
        if (entry->is_regular_file(statusError) && !entry->is_symlink(statusError))
            names.append(bytes);
    }
#endif
    return names;
}

}  // namespace qm::platform
