// One run of the program a PC: the input folders, the journal and the
// machine belong to the PC, so a second start, by any user, must not run
// beside the first. A lock file in the PC's data folder says who runs; a
// lock left by a program that was killed does not count, whichever account
// ran it (the folder and the files made in it are opened to the PC's other
// accounts: platform/shared_folder.h).
#pragma once

#include <QFileSystemWatcher>
#include <QLockFile>
#include <QString>

#include <functional>
#include <memory>

namespace qm::platform {

class SingleRun {
public:
    // The lock and the show requests live in `folder`.
    explicit SingleRun(QString folder);
    ~SingleRun();
    SingleRun(const SingleRun &) = delete;
    SingleRun &operator=(const SingleRun &) = delete;

    enum class Claim { Ours, HeldByAnother, Unavailable };
    // Takes the lock, or says who holds it. Unavailable: the lock can be
    // neither taken nor checked (the folder cannot be made or written, or a
    // lock is there that this account can neither read nor remove);
    // error() then names the file and the system's reason.
    Claim claim();
    QString error() const { return error_; }

    // A second start: asks the program that holds the lock to bring its
    // window to the front, and waits up to waitMs for it to answer. False
    // when no program of this user answered (it runs under another account,
    // or hangs).
    bool askRunningToShow(int waitMs);

    // The first start: `show` runs on the event loop whenever a later start
    // of the same user asks. Requests of other users are left to their
    // senders, who then say that the program runs.
    void answerShowRequests(std::function<void()> show);

    QString lockPath() const;
    QString requestPath() const;

private:
    void takeRequest();

    QString folder_;
    QLockFile lock_;
    QString error_;
    std::unique_ptr<QFileSystemWatcher> watcher_;
    std::function<void()> show_;
};

}  // namespace qm::platform
