// A save of the settings file is all or nothing: killed at any moment, the
// file holds the whole old settings or the whole new ones.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QThread>

#include <gtest/gtest.h>

#include <random>

#include "panel/machine_settings.h"
#include "platform/settings_store.h"
#include "settings_sets.h"
#include "support/test_env.h"

namespace {

QString settingsFolder()
{
    return QString::fromStdString(qmtest::configRoot()) + QStringLiteral("/Velquist");
}

QByteArray storedBytes()
{
    QFile file(qm::platform::SettingsStore::location());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unreadable)");
}

QByteArray saved(const qm::panel::MachineSettings &settings)
{
    qm::platform::SettingsStore store;
    store.beginBatch();
    EXPECT_TRUE(qm::panel::writeMachineSettings(store, settings).ok());
    EXPECT_TRUE(store.commitBatch().ok());
    return storedBytes();
}

TEST(SettingsSave, AKilledSaveLeavesTheOldOrTheNewFileWhole)
{
    qmtest::usePrivateEnvironment();
    QDir(settingsFolder()).removeRecursively();
    const QByteArray newBytes = saved(qmtest::otherSettings());
    const QByteArray oldBytes = saved(qm::panel::MachineSettings{});
    ASSERT_NE(oldBytes, newBytes);

    const unsigned seed = std::random_device{}();
    std::mt19937 random(seed);
    // A save takes a few milliseconds, mostly the flush to disk; kills spread
    // over several saves land in every step of one.
    std::uniform_int_distribution<int> delayMicroseconds(0, 25000);
    const QString loop = QStringLiteral(QM_SAVE_LOOP_PROGRAM);
    int oldSeen = 0;
    int newSeen = 0;
    for (int round = 0; round < 40; ++round) {
        QProcess saver;
        saver.start(loop, {});
        ASSERT_TRUE(saver.waitForReadyRead(10000)) << "the save loop did not start: "
                                                   << saver.errorString().toStdString();
        QThread::usleep(delayMicroseconds(random));
        saver.kill();  // SIGKILL: no handler runs, nothing is cleaned up
        ASSERT_TRUE(saver.waitForFinished(10000));

        const QByteArray bytes = storedBytes();
        ASSERT_TRUE(bytes == oldBytes || bytes == newBytes)
            << "round " << round << " (seed " << seed << ") left a mixed file:\n"
            << bytes.toStdString();
        (bytes == oldBytes ? oldSeen : newSeen) += 1;
    }
    std::printf("40 kills (seed %u): %d old files, %d new, none mixed\n", seed, oldSeen, newSeen);
    // A kill between naming the new file and renaming it over the store may
    // leave that temporary file beside it; nothing else.
    for (const QString &name :
         QDir(settingsFolder()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot))
        EXPECT_TRUE(name == QStringLiteral("QmLaser.reg") || name.startsWith(QStringLiteral("QmLaser.reg.")))
            << name.toStdString();
}

}  // namespace
