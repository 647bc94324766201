// The PC's data folder shared by the accounts of a group: what one account
// makes there, the next can read, write and remove, whatever the umask of the
// first; a lock left by a killed program of one account does not hold off
// another; a lock that cannot be checked says so.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "journal/job_journal.h"
#include "platform/shared_folder.h"
#include "platform/single_run.h"
#include "support/test_env.h"

namespace {

using qm::platform::SingleRun;

struct stat statOf(const QString &path)
{
    struct stat about {};
    EXPECT_EQ(::lstat(QFile::encodeName(path).constData(), &about), 0) << path.toStdString();
    return about;
}

std::string octal(mode_t mode)
{
    char text[8];
    std::snprintf(text, sizeof text, "%04o", unsigned(mode & 07777));
    return text;
}

// Sets the umask for the life of the object.
class Umask {
public:
    explicit Umask(mode_t mask) : previous_(::umask(mask)) {}
    ~Umask() { ::umask(previous_); }
    Umask(const Umask &) = delete;
    Umask &operator=(const Umask &) = delete;

private:
    mode_t previous_;
};

// In a folder its group may write, the lock, the folders the program makes
// and the journal (new, and set aside) are the group's to read and write,
// even under a umask of 077, and the folders pass the group on; in a private
// folder they stay private.
TEST(SharedFolder, FilesMadeInAGroupFolderAreTheGroups)
{
    const struct {
        const char *name;
        mode_t folderMode;
        bool shared;
    } cases[] = {{"setgid group folder", 02770, true}, {"group folder", 0770, true}, {"private folder", 0700, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir root;
        ASSERT_TRUE(root.isValid());
        const QString drive = root.path() + QStringLiteral("/drive_c");
        ASSERT_TRUE(QDir().mkdir(drive));
        ASSERT_EQ(::chmod(QFile::encodeName(drive).constData(), c.folderMode), 0);
        const gid_t group = statOf(drive).st_gid;
        const Umask privateMask(077);

        const QString data = drive + QStringLiteral("/ProgramData/Velquist/QmLaser");
        SingleRun run(data);
        ASSERT_EQ(run.claim(), SingleRun::Claim::Ours) << run.error().toStdString();
        qm::journal::JobJournal journal(data + QStringLiteral("/jobs.journal"), 1);  // set aside at every start
        ASSERT_TRUE(journal.start({})) << journal.error().toStdString();
        ASSERT_TRUE(journal.end(qm::journal::JobOutcome::Done, {}, 0, 0));
        ASSERT_TRUE(journal.start({})) << journal.error().toStdString();
        ASSERT_TRUE(QFile::exists(data + QStringLiteral("/jobs.journal.1")));

        for (const QString &folder : {drive + QStringLiteral("/ProgramData"), data}) {
            const struct stat about = statOf(folder);
            EXPECT_EQ(about.st_gid, group) << folder.toStdString();
            if (c.shared)
                EXPECT_EQ(about.st_mode & S_IRWXG, S_IRWXG) << folder.toStdString() << " " << octal(about.st_mode);
            else
                EXPECT_EQ(about.st_mode & 077, 0u) << folder.toStdString() << " " << octal(about.st_mode);
            // A folder made in a group's folder passes the group on from the
            // first moment of each file made in it.
            EXPECT_EQ(about.st_mode & S_ISGID, c.shared ? S_ISGID : 0u) << folder.toStdString();
        }
        for (const QString &file : {run.lockPath(), data + QStringLiteral("/jobs.journal"),
                                    data + QStringLiteral("/jobs.journal.1")}) {
            const struct stat about = statOf(file);
            EXPECT_EQ(about.st_gid, group) << file.toStdString();
            EXPECT_EQ(about.st_mode & 077, c.shared ? mode_t(S_IRGRP | S_IWGRP) : 0u)
                << file.toStdString() << " " << octal(about.st_mode);
        }
    }
}

// The accounts of a shop: each in the shop's group beside a group of its own,
// as a Linux PC gives them.
constexpr gid_t kShopGroup = 64000;
struct Account {
    uid_t uid;
    gid_t ownGroup;
};
constexpr Account kFirstAccount{64001, 64001};
constexpr Account kSecondAccount{64002, 64002};

// A start of the program by `account` under umask 077, in a child process:
// the claim and its error, written to `answer`. A child whose claim was Ours
// holds the lock until it is killed.
[[noreturn]] void claimAs(const Account &account, const QString &folder, int answer)
{
    const gid_t groups[] = {kShopGroup};
    if (::setgroups(1, groups) != 0 || ::setgid(account.ownGroup) != 0 || ::setuid(account.uid) != 0)
        ::_exit(2);
    ::umask(077);
    SingleRun run(folder);
    const SingleRun::Claim claim = run.claim();
    const QByteArray told = QByteArray::number(int(claim)) + ' ' + run.error().toUtf8();
    [[maybe_unused]] auto sent = ::write(answer, told.constData(), told.size());
    ::close(answer);
    if (claim == SingleRun::Claim::Ours)
        for (;;)
            ::pause();
    ::_exit(0);
}

struct Start {
    pid_t pid = -1;
    SingleRun::Claim claim = SingleRun::Claim::Unavailable;
    QString error;
};

Start startAs(const Account &account, const QString &folder)
{
    int answer[2];
    if (::pipe(answer) != 0)
        return {};
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(answer[0]);
        claimAs(account, folder, answer[1]);
    }
    ::close(answer[1]);
    QByteArray told;
    char chunk[4096];
    for (ssize_t got; (got = ::read(answer[0], chunk, sizeof chunk)) > 0;)
        told.append(chunk, got);
    ::close(answer[0]);
    const qsizetype space = told.indexOf(' ');
    if (space < 0) {  // the child could not become the account
        ::waitpid(child, nullptr, 0);
        return {};
    }
    const Start start{child, SingleRun::Claim(told.left(space).toInt()), QString::fromUtf8(told.mid(space + 1))};
    if (start.claim != SingleRun::Claim::Ours)
        ::waitpid(child, nullptr, 0);  // it ends now
    return start;
}

void kill(Start &start)
{
    ::kill(start.pid, SIGKILL);
    ::waitpid(start.pid, nullptr, 0);
}

// A shop's folder under /tmp that every account can reach: its drive C,
// writable by the shop's group.
class ShopFolder {
public:
    explicit ShopFolder(mode_t driveMode)
    {
        std::string pattern = "/tmp/qmlaser-shop-XXXXXX";
        if (::mkdtemp(pattern.data()) == nullptr)
            return;
        root_ = QString::fromStdString(pattern);
        ::chmod(pattern.c_str(), 0755);
        const QByteArray drive = QFile::encodeName(drive_c());
        if (::mkdir(drive.constData(), 0700) == 0 && ::chown(drive.constData(), 0, kShopGroup) == 0 &&
            ::chmod(drive.constData(), driveMode) == 0)
            ready_ = true;
    }
    ~ShopFolder()
    {
        std::error_code ignored;
        if (!root_.isEmpty())
            std::filesystem::remove_all(root_.toStdString(), ignored);
    }
    bool ready() const { return ready_; }
    QString drive_c() const { return root_ + QStringLiteral("/drive_c"); }
    QString dataFolder() const { return drive_c() + QStringLiteral("/ProgramData/Velquist/QmLaser"); }

private:
    QString root_;
    bool ready_ = false;
};

// One account's program, killed, leaves its lock; the next start, by another
// account of the shop, takes it. Root only: it becomes both accounts.
TEST(SharedFolder, ALockLeftByAKilledProgramOfAnotherAccountIsTaken)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can start the program as two accounts";
    for (const mode_t driveMode : {mode_t(02770), mode_t(0770)}) {
        SCOPED_TRACE(octal(driveMode));
        const ShopFolder shop(driveMode);
        ASSERT_TRUE(shop.ready());
        const QString lockPath = shop.dataFolder() + QStringLiteral("/QmLaser.lock");

        Start first = startAs(kFirstAccount, shop.dataFolder());
        ASSERT_GT(first.pid, 0) << "the first account's start did not answer";
        ASSERT_EQ(first.claim, SingleRun::Claim::Ours) << first.error.toStdString();
        Start whileItRuns = startAs(kSecondAccount, shop.dataFolder());
        EXPECT_EQ(whileItRuns.claim, SingleRun::Claim::HeldByAnother) << whileItRuns.error.toStdString();
        kill(first);

        const struct stat lock = statOf(lockPath);
        EXPECT_EQ(lock.st_uid, kFirstAccount.uid);
        EXPECT_EQ(lock.st_gid, kShopGroup);
        EXPECT_EQ(lock.st_mode & 0777, 0660u) << octal(lock.st_mode);
        Start next = startAs(kSecondAccount, shop.dataFolder());
        ASSERT_GT(next.pid, 0);
        EXPECT_EQ(next.claim, SingleRun::Claim::Ours) << next.error.toStdString();
        kill(next);
    }
}

// A lock that this account can neither read nor remove cannot be checked:
// the start says so, naming the file and the reason, instead of waiting for
// ever on a program that may be gone. Left unreadable by another account (a
// build that followed its maker's umask), or the group's to write but in a
// folder with the sticky bit, where only its owner may remove it.
TEST(SharedFolder, ALockThatCannotBeCheckedIsUnavailableAndSaysWhy)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can leave a lock of another account";
    const struct {
        const char *name;
        mode_t lockMode;
        mode_t folderMode;
        QString reason;
    } cases[] = {
        {"unreadable", 0600, 02770, QString::fromLocal8Bit(std::strerror(EACCES))},
        {"in a sticky folder", 0660, 03770, QStringLiteral("sticky")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const ShopFolder shop(02770);
        ASSERT_TRUE(shop.ready());
        ASSERT_TRUE(QDir().mkpath(shop.dataFolder()));
        const QByteArray folder = QFile::encodeName(shop.dataFolder());
        ASSERT_EQ(::chown(folder.constData(), 0, kShopGroup), 0);
        ASSERT_EQ(::chmod(folder.constData(), c.folderMode), 0);
        const QString lockPath = shop.dataFolder() + QStringLiteral("/QmLaser.lock");
        QFile lock(lockPath);
        ASSERT_TRUE(lock.open(QIODevice::WriteOnly));
        lock.write("999999\nQmLaser\nelsewhere\n");  // no such program runs
        lock.close();
        ASSERT_EQ(::chown(QFile::encodeName(lockPath).constData(), 65534, kShopGroup), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(lockPath).constData(), c.lockMode), 0);

        const Start start = startAs(kSecondAccount, shop.dataFolder());
        ASSERT_GT(start.pid, 0);
        EXPECT_EQ(start.claim, SingleRun::Claim::Unavailable);
        EXPECT_TRUE(start.error.contains(lockPath)) << start.error.toStdString();
        EXPECT_TRUE(start.error.contains(c.reason)) << start.error.toStdString();
        EXPECT_TRUE(QFile::exists(lockPath));
    }
}

// The journal in a folder that other accounts may write is never written
// through a link put in its place: the append fails, saying so, and the
// file the link leads to is untouched.
TEST(SharedFolder, TheJournalIsNotWrittenThroughALinkInItsPlace)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString victim = folder.path() + QStringLiteral("/someone-elses-file");
    QFile file(victim);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("mine\n");
    file.close();
    const QString journalPath = folder.path() + QStringLiteral("/jobs.journal");
    ASSERT_TRUE(QFile::link(victim, journalPath));

    qm::journal::JobJournal journal(journalPath);
    EXPECT_FALSE(journal.start({}));
    EXPECT_TRUE(journal.error().contains(journalPath)) << journal.error().toStdString();
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("mine\n"));
}

}  // namespace
