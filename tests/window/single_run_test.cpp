// One run of the program a PC, through the real program: a second start
// brings the running window to the front and ends having touched nothing;
// a lock left by a killed program does not block the next start.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QThread>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstring>

#include <sys/stat.h>
#include <unistd.h>

#include "platform/platform.h"
#include "platform/settings_store.h"
#include "platform/single_run.h"
#include "journal/job_journal.h"
#include "support/test_env.h"

namespace {

std::string text(const QString &value)
{
    return value.toStdString();
}

QByteArray bytesOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(none)");
}

// The program as an operator starts it, on the test's private environment,
// its log lines and its message boxes on standard error.
class Program {
public:
    // `shownFile`: where the program describes its window once it stands on
    // the screen, its start-up done.
    void start(const QString &shownFile = {})
    {
        if (!shownFile.isEmpty())
            environment.insert(QStringLiteral("QMLASER_WINDOW_DUMP"), shownFile);
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("qmlaser.log.info=true"));
        environment.insert(QStringLiteral("QMLASER_BOXES_TO_STDERR"), QStringLiteral("1"));
        process.setProcessEnvironment(environment);
        process.setProcessChannelMode(QProcess::SeparateChannels);
        QStringList arguments = runThrough;
        arguments << QStringLiteral(QM_PROGRAM);
        process.start(arguments.takeFirst(), arguments);
        ASSERT_TRUE(process.waitForStarted(10000)) << text(process.errorString());
    }
    // Waits until the window stands on the screen (start(shownFile)).
    bool shown(const QString &shownFile, int waitMs = 15000)
    {
        for (int waited = 0; waited < waitMs && process.state() != QProcess::NotRunning; waited += 50) {
            if (QFileInfo(shownFile).size() > 0)
                return true;
            process.waitForFinished(50);
        }
        return false;
    }
    // Waits until the log holds `line`.
    bool logs(const QString &line, int waitMs = 15000)
    {
        for (int waited = 0; waited < waitMs; waited += 50) {
            log += QString::fromUtf8(process.readAllStandardError());
            if (log.contains(line))
                return true;
            if (process.state() == QProcess::NotRunning)
                return false;
            process.waitForReadyRead(50);
        }
        return false;
    }
    void kill()
    {
        ::kill(pid_t(process.processId()), SIGKILL);
        process.waitForFinished(10000);
    }
    ~Program()
    {
        if (process.state() != QProcess::NotRunning)
            kill();
    }

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // A program that starts the program, with its arguments before it.
    QStringList runThrough;
    QProcess process;
    QString log;
};

const QString kStarted = QStringLiteral("QmParam.dll OK.");

TEST(SingleRun, ASecondStartShowsTheRunningWindowAndTouchesNothing)
{
    qmtest::usePrivateEnvironment();
    const QString arrivals = qm::platform::mapFixedPath(QStringLiteral("C:\\STELLMAR"));
    ASSERT_TRUE(QDir().mkpath(arrivals));

    const QString shownFile = QString::fromStdString(qmtest::driveRoot()) + QStringLiteral("/shown.txt");
    Program first;
    first.start(shownFile);
    ASSERT_TRUE(first.shown(shownFile)) << "the first start did not show its window";
    // A seal arrives; the first program queues it at its next tick, but a
    // second start-up's sweep would delete it.
    const QString arrival = arrivals + QStringLiteral("/SEAL@001.BMP");
    QFile seal(arrival);
    ASSERT_TRUE(seal.open(QIODevice::WriteOnly));
    seal.write("BM seal bytes");
    seal.close();
    const QByteArray settingsBefore = bytesOf(qm::platform::SettingsStore::location());
    const QDateTime settingsWritten = QFileInfo(qm::platform::SettingsStore::location()).lastModified();

    Program second;
    second.start();
    ASSERT_TRUE(second.process.waitForFinished(10000));
    EXPECT_EQ(second.process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.process.exitCode(), 0);
    EXPECT_TRUE(first.logs(QString::fromUtf8("程式再次啟動：顯示已執行的視窗"))) << text(first.log);
    EXPECT_FALSE(QString::fromUtf8(second.process.readAllStandardError()).contains(kStarted))
        << "the second start built no window";
    EXPECT_TRUE(QFile::exists(arrival) || QFile::exists(arrivals + QStringLiteral("/QMLA@001.BMP")))
        << "no sweep";
    EXPECT_EQ(bytesOf(qm::platform::SettingsStore::location()), settingsBefore);
    EXPECT_EQ(QFileInfo(qm::platform::SettingsStore::location()).lastModified(), settingsWritten);
    EXPECT_FALSE(QFile::exists(qm::journal::defaultJournalPath())) << "no journal record";
    EXPECT_EQ(first.process.state(), QProcess::Running);

    // Killed: its lock stays on the disk, and does not block the next start.
    first.kill();
    ASSERT_TRUE(QFile::exists(qm::platform::pcDataFolder() + QStringLiteral("/QmLaser.lock")));
    QFile::remove(shownFile);
    Program third;
    third.start(shownFile);
    EXPECT_TRUE(third.shown(shownFile)) << "the start after the kill did not show its window";
    EXPECT_EQ(third.process.state(), QProcess::Running);
}

// A second start whose request nobody of its own user answers (the program
// runs under another account): it gives up in the time given and leaves no
// request behind.
TEST(SingleRun, ARequestNobodyAnswersIsWithdrawn)
{
    qmtest::usePrivateEnvironment();
    const QString folder = QString::fromStdString(qmtest::driveRoot()) + QStringLiteral("/unanswered");
    qm::platform::SingleRun running(folder);
    ASSERT_EQ(running.claim(), qm::platform::SingleRun::Claim::Ours);
    qm::platform::SingleRun second(folder);
    ASSERT_EQ(second.claim(), qm::platform::SingleRun::Claim::HeldByAnother);
    EXPECT_FALSE(second.askRunningToShow(300));
    EXPECT_FALSE(QFile::exists(second.requestPath()));

    QFile blocker(folder + QStringLiteral("/file"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    qm::platform::SingleRun unusable(folder + QStringLiteral("/file/below"));
    EXPECT_EQ(unusable.claim(), qm::platform::SingleRun::Claim::Unavailable);
    EXPECT_TRUE(unusable.error().contains(QStringLiteral("below"))) << text(unusable.error());
}

// Root passes every permission check: to meet a folder it may not write, it
// runs the program without the capabilities that override file permissions.
QStringList withFilePermissionsChecked()
{
    if (::geteuid() != 0)
        return {};
    return {QStringLiteral("setpriv"), QStringLiteral("--bounding-set=-dac_override,-dac_read_search,-fowner"),
            QStringLiteral("--")};
}

// A data folder where the lock can be neither taken nor checked: no start
// runs, since nothing would keep a second from running beside it; each says
// why, naming the file and the system's reason, and touches nothing.
TEST(SingleRun, NoStartRunsWhereTheLockCannotBeTakenOrChecked)
{
    const QString root = QString::fromStdString(qmtest::usePrivateEnvironment());
    const QString permissionDenied = QString::fromLocal8Bit(std::strerror(EACCES));
    const struct {
        const char *name;
        bool lockLeftByAKilledProgram;
        QString (*named)(const QString &dataFolder);  // the file the message names
    } cases[] = {
        {"an empty data folder that cannot be written", false,
         [](const QString &dataFolder) { return dataFolder + QStringLiteral("/QmLaser.lock"); }},
        {"a lock left by a killed program that cannot be removed", true,
         [](const QString &dataFolder) { return dataFolder; }},
    };
    int drive = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString driveC = root + QStringLiteral("/read-only-drive-%1").arg(++drive);
        const QString dataFolder = driveC + QStringLiteral("/ProgramData/Velquist/QmLaser");
        const QString arrivals = driveC + QStringLiteral("/STELLMAR");
        ASSERT_TRUE(QDir().mkpath(dataFolder));
        ASSERT_TRUE(QDir().mkpath(arrivals));
        if (c.lockLeftByAKilledProgram) {
            Program killed;
            killed.environment.insert(QStringLiteral("QMLASER_DRIVE_C"), driveC);
            killed.start();
            ASSERT_TRUE(killed.logs(kStarted)) << text(killed.log);
            killed.kill();
            ASSERT_TRUE(QFile::exists(dataFolder + QStringLiteral("/QmLaser.lock")));
        }
        // A seal arrives, which a start-up's sweep would delete.
        const QString arrival = arrivals + QStringLiteral("/SEAL@002.BMP");
        QFile seal(arrival);
        ASSERT_TRUE(seal.open(QIODevice::WriteOnly));
        seal.write("BM seal bytes");
        seal.close();
        ASSERT_EQ(::chmod(QFile::encodeName(dataFolder).constData(), 0555), 0);

        Program first, second;
        for (Program *program : {&first, &second}) {
            program->environment.insert(QStringLiteral("QMLASER_DRIVE_C"), driveC);
            program->runThrough = withFilePermissionsChecked();
            program->start();
        }
        for (Program *program : {&first, &second}) {
            ASSERT_TRUE(program->process.waitForFinished(15000)) << "a start runs";
            EXPECT_EQ(program->process.exitStatus(), QProcess::NormalExit);
            EXPECT_EQ(program->process.exitCode(), 1);
            const QString told = QString::fromUtf8(program->process.readAllStandardError());
            EXPECT_TRUE(told.contains(QString::fromUtf8("無法啟動"))) << text(told);
            EXPECT_TRUE(told.contains(c.named(dataFolder) + QString::fromUtf8("：") + permissionDenied)) << text(told);
            EXPECT_FALSE(told.contains(kStarted)) << "no window was built";
        }
        ::chmod(QFile::encodeName(dataFolder).constData(), 0755);
        EXPECT_EQ(bytesOf(arrival), QByteArray("BM seal bytes")) << "no sweep";
        EXPECT_FALSE(QFile::exists(dataFolder + QStringLiteral("/jobs.journal")));
    }
}

}  // namespace
