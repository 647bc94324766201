#include "platform/shared_folder.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qm::platform {
namespace {

bool isGroupWritable(const QString &folder, struct stat *about)
{
    return ::stat(QFile::encodeName(folder).constData(), about) == 0 && S_ISDIR(about->st_mode) &&
           (about->st_mode & S_IWGRP) != 0;
}

}  // namespace

Outcome makeOneSharedFolder(const QString &folder)
{
    // Another account may make it at the same moment: then it is theirs.
    if (::mkdir(QFile::encodeName(folder).constData(), 0777) != 0)
        return {.error = errno == EEXIST ? QString() : qt_error_string(errno)};
    shareWithFolderGroup(folder);
    return {};
}

void shareWithFolderGroup(const QString &path)
{
    struct stat folder {};
    if (!isGroupWritable(QFileInfo(path).absolutePath(), &folder))
        return;
    // Through a descriptor, never through a link that someone put in its place.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return;
    struct stat own {};
    // The owner may give it any group the owner belongs to, as one who
    // writes in the folder does.
    if (::fstat(fd, &own) == 0 && own.st_gid != folder.st_gid && ::fchown(fd, uid_t(-1), folder.st_gid) == 0)
        ::fstat(fd, &own);
    // A folder also passes its group on (setgid), so that what is made in it
    // is the group's from its first moment, before anyone opens its mode: a
    // program killed in between leaves nothing the others cannot remove.
    const mode_t group = S_ISDIR(own.st_mode) ? (S_IRWXG | S_ISGID) : (S_IRGRP | S_IWGRP);
    if (own.st_mode != 0 && (own.st_mode & group) != group)
        ::fchmod(fd, (own.st_mode & 07777) | group);
    ::close(fd);
}

bool openSharedFileForAppend(QFile &file)
{
    const int fd = ::open(QFile::encodeName(file.fileName()).constData(),
                          O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0)
        return false;
    if (file.open(fd, QIODevice::WriteOnly | QIODevice::Append, QFileDevice::AutoCloseHandle))
        return true;
    ::close(fd);
    return false;
}

GroupFilesScope::GroupFilesScope(const QString &folder)
{
    struct stat about {};
    if (!isGroupWritable(folder, &about))
        return;
    // The umask can only be read by setting it.
    const mode_t previous = ::umask(0077);
    ::umask(previous & ~mode_t(S_IRGRP | S_IWGRP));
    previousUmask_ = int(previous);
}

GroupFilesScope::~GroupFilesScope()
{
    if (previousUmask_ >= 0)
        ::umask(mode_t(previousUmask_));
}

}  // namespace qm::platform
