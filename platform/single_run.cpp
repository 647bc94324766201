#include "platform/single_run.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QThread>

#include <cerrno>
#include <utility>

#include "platform/shared_folder.h"

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace qm::platform {
namespace {

// Who asks: requests of one user are answered by that user's program only.
QByteArray requester()
{
    return QDir::homePath().toUtf8();
}

// QLockFile judges a lock that it did not make by the id of the program in
// it, and removes the lock of a program that is gone by opening it for
// writing and deleting it from its folder. A lock that this account cannot
// treat so counts as held for ever, whether its program runs or not: it
// cannot be checked. Empty when it can, else why not.
QString whyLockCannotBeChecked(const QString &lockPath)
{
    const QString shown = QDir::toNativeSeparators(lockPath);
#ifdef Q_OS_WIN
    // A running program shares its lock for reading only.
    QFile lock(lockPath);
    if (lock.open(QIODevice::ReadOnly | QIODevice::ExistingOnly) || !lock.exists())
        return {};
    return QString::fromUtf8("無法讀取 %1：%2").arg(shown, lock.errorString());
#else
    if (::access(QFile::encodeName(lockPath).constData(), R_OK | W_OK) != 0 && errno != ENOENT)
        return QString::fromUtf8("無法讀寫 %1：%2").arg(shown, qt_error_string(errno));
    const QString folder = QFileInfo(lockPath).absolutePath();
    if (::access(QFile::encodeName(folder).constData(), W_OK) != 0)
        return QString::fromUtf8("無法寫入資料夾 %1：%2").arg(folder, qt_error_string(errno));
    // In a folder with the sticky bit only the file's owner (or the
    // folder's) may remove it, whatever its mode.
    struct stat aboutFolder {}, aboutLock {};
    const uid_t self = ::geteuid();
    if (self != 0 && ::stat(QFile::encodeName(folder).constData(), &aboutFolder) == 0 &&
        (aboutFolder.st_mode & S_ISVTX) && aboutFolder.st_uid != self &&
        ::stat(QFile::encodeName(lockPath).constData(), &aboutLock) == 0 && aboutLock.st_uid != self)
        return QString::fromUtf8("無法移除 %1：資料夾 %2 設有 sticky 位元，只有檔案的擁有者可以移除它")
            .arg(shown, folder);
    return {};
#endif
}

}  // namespace

SingleRun::SingleRun(QString folder)
    : folder_(std::move(folder)), lock_(folder_ + QStringLiteral("/QmLaser.lock"))
{
    // Only a lock whose program is gone is stale, however old it is.
    lock_.setStaleLockTime(0);
}

SingleRun::~SingleRun() = default;

QString SingleRun::lockPath() const
{
    return folder_ + QStringLiteral("/QmLaser.lock");
}

QString SingleRun::requestPath() const
{
    return folder_ + QStringLiteral("/QmLaser.show");
}

SingleRun::Claim SingleRun::claim()
{
    error_.clear();
    if (const Outcome made = makeSharedFolder(folder_); !made.ok()) {
        error_ = made.error;
        return Claim::Unavailable;
    }
    bool taken = false;
    QString reason;
    {
        // In a group's folder the lock is made readable and writable by the
        // group in the step that makes it: a program killed at any moment
        // leaves a lock that the group's other accounts can judge and remove.
        const GroupFilesScope groupFiles(folder_);
        taken = lock_.tryLock(0);
        reason = qt_error_string();  // the system's words for what the lock met
    }
    if (taken) {
        shareWithFolderGroup(lockPath());  // the folder's group, where the folder does not give it
        return Claim::Ours;
    }
    switch (lock_.error()) {
    case QLockFile::LockFailedError:
        error_ = whyLockCannotBeChecked(lockPath());
        return error_.isEmpty() ? Claim::HeldByAnother : Claim::Unavailable;
#ifdef Q_OS_WIN
    case QLockFile::PermissionError:
        // QLockFile looks for the file after the refusal, which replaces the
        // system's last error.
        reason = qt_error_string(ERROR_ACCESS_DENIED);
        break;
#endif
    default:
        break;
    }
    error_ = QString::fromUtf8("無法建立 %1：%2").arg(QDir::toNativeSeparators(lockPath()), reason);
    return Claim::Unavailable;
}

bool SingleRun::askRunningToShow(int waitMs)
{
#ifdef Q_OS_WIN
    // The program that holds the lock may take the foreground from us.
    qint64 pid = 0;
    if (lock_.getLockInfo(&pid, nullptr, nullptr) && pid > 0)
        ::AllowSetForegroundWindow(static_cast<DWORD>(pid));
#endif
    QSaveFile request(requestPath());
    if (!request.open(QIODevice::WriteOnly) || request.write(requester()) < 0 || !request.commit())
        return false;
    shareWithFolderGroup(requestPath());
    const QDeadlineTimer deadline(waitMs);
    while (!deadline.hasExpired()) {
        if (!QFile::exists(requestPath()))
            return true;  // taken by the running program
        QThread::msleep(50);
    }
    // Nobody of ours answered: the request goes, so that no later start of
    // another account's program shows a window for it.
    QFile::remove(requestPath());
    return false;
}

void SingleRun::answerShowRequests(std::function<void()> show)
{
    show_ = std::move(show);
    watcher_ = std::make_unique<QFileSystemWatcher>(QStringList{folder_});
    QObject::connect(watcher_.get(), &QFileSystemWatcher::directoryChanged, watcher_.get(),
                     [this] { takeRequest(); });
    takeRequest();  // one that came while this run started
}

void SingleRun::takeRequest()
{
    QFile request(requestPath());
    if (!request.open(QIODevice::ReadOnly))
        return;
    const bool ours = request.read(4096) == requester();
    request.close();
    if (ours && request.remove() && show_)
        show_();
}

}  // namespace qm::platform
