// The settings store off Windows: the registry export file, its parser, and
// the store's registry semantics (types, names, failed writes).
#include <QDir>
#include <QFile>
#include <QString>

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "panel/machine_settings.h"
#include "platform/reg_file.h"
#include "platform/settings_store.h"
#include "settings_sets.h"
#include "support/test_env.h"

namespace {

const QString kKey = QLatin1String(qm::platform::SettingsStore::kKeyPath);
const QByteArray kHeader = "Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\Software\\Velquist\\QmLaser]\n";

std::string messageOf(const std::exception &failure)
{
    return failure.what();
}

// ---------------------------------------------------------------------------
// The export format

struct MalformedFile {
    const char *name;
    QByteArray text;
    const char *expected;  // part of the message after the file name
};

class MalformedRegFile : public ::testing::TestWithParam<MalformedFile> {};

TEST_P(MalformedRegFile, IsRefusedNamingFileAndLine)
{
    try {
        qm::platform::parseRegFile(GetParam().text, kKey, QStringLiteral("/x/QmLaser.reg"));
        FAIL() << "accepted";
    } catch (const qm::platform::SettingsError &failure) {
        EXPECT_NE(messageOf(failure).find("/x/QmLaser.reg"), std::string::npos) << failure.what();
        EXPECT_NE(messageOf(failure).find(GetParam().expected), std::string::npos) << failure.what();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Lines, MalformedRegFile,
    ::testing::Values(
        MalformedFile{"OtherHeader", "REGEDIT4\n", "第 1 行：應為"},
        MalformedFile{"ValueBeforeKey", "Windows Registry Editor Version 5.00\n\"Speed\"=dword:1\n", "第 2 行：值出現在機碼行"},
        MalformedFile{"OtherKey", "Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\Software\\Other]\n", "第 3 行：這個檔案只能有機碼"},
        MalformedFile{"UnclosedKey", "Windows Registry Editor Version 5.00\n[HKEY_CURRENT_USER\n", "第 2 行：機碼行須以"},
        MalformedFile{"BinaryValue", kHeader + "\"Speed\"=hex:01,02\n", "第 4 行：不支援的值"},
        MalformedFile{"DeletedValue", kHeader + "\"Speed\"=-\n", "第 4 行：不支援的值"},
        MalformedFile{"DwordTooLong", kHeader + "\"Speed\"=dword:123456789\n", "第 4 行：dword 須為"},
        MalformedFile{"DwordNotHex", kHeader + "\"Speed\"=dword:12g4\n", "第 4 行：dword 須為"},
        MalformedFile{"DwordSigned", kHeader + "\"Speed\"=dword:-1\n", "第 4 行：dword 須為"},
        MalformedFile{"DwordEmpty", kHeader + "\"Speed\"=dword:\n", "第 4 行：dword 須為"},
        MalformedFile{"UnknownEscape", kHeader + "\"Path\"=\"c:\\temp\"\n", "第 4 行：無法辨識的跳脫字元"},
        MalformedFile{"UnclosedString", kHeader + "\"Path\"=\"abc\n", "第 4 行：缺少結尾的引號"},
        MalformedFile{"NoEquals", kHeader + "\"Path\" \"abc\"\n", "第 4 行：值的名稱後面應為 '='"},
        MalformedFile{"TextAfterString", kHeader + "\"Path\"=\"abc\" x\n", "第 4 行：字串後面有多餘的文字"},
        MalformedFile{"UnquotedName", kHeader + "Speed=dword:1\n", "第 4 行：應為加上引號的名稱"},
        MalformedFile{"SameNameTwice", kHeader + "\"Speed\"=dword:1\n\"SPEED\"=dword:2\n", "第 5 行：值 \"SPEED\" 出現兩次"},
        MalformedFile{"NotUtf8", kHeader + "\"Path\"=\"\xff\xfe\xfd\"\n", "不是 UTF-8"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(RegFile, ReadsWhatRegeditWritesAndWhatHandsEdit)
{
    // regedit: UTF-16LE with a byte-order mark, CRLF; a hand: comments,
    // blanks, capitals, short dwords, the default value.
    const QString exported = QStringLiteral(
        "Windows Registry Editor Version 5.00\r\n\r\n"
        "[HKEY_CURRENT_USER\\Software\\Velquist\\QmLaser]\r\n"
        "\"Speed\"=dword:00000064\r\n"
        "\"XPosition0\"=\"100.00\"\r\n\r\n");
    QByteArray utf16("\xFF\xFE");
    utf16.append(reinterpret_cast<const char *>(exported.utf16()), exported.size() * 2);
    const qm::platform::RegValues fromRegedit = qm::platform::parseRegFile(utf16, kKey, QStringLiteral("f"));
    ASSERT_EQ(fromRegedit.size(), 2u);
    EXPECT_EQ(std::get<qint32>(fromRegedit[0].data), 100);
    EXPECT_EQ(std::get<QString>(fromRegedit[1].data), QStringLiteral("100.00"));

    const QByteArray handEdited = "\xEF\xBB\xBF; machine settings\n"
                                  "Windows Registry Editor Version 5.00\n"
                                  "[hkey_current_user\\software\\velquist\\qmlaser]\n"
                                  "  \"Speed\" = DWORD:FFFFFFFF  \n"
                                  "@=\"default\"\n";
    const qm::platform::RegValues fromHand = qm::platform::parseRegFile(handEdited, kKey, QStringLiteral("f"));
    ASSERT_EQ(fromHand.size(), 2u);
    EXPECT_EQ(std::get<qint32>(fromHand[0].data), -1);
    EXPECT_EQ(fromHand[1].name, QString());

    EXPECT_TRUE(qm::platform::parseRegFile(QByteArray(" \n\n"), kKey, QStringLiteral("f")).empty());
}

TEST(RegFile, WritesTheExportFormatAndReadsItBack)
{
    const qm::platform::RegValues values = {
        {QStringLiteral("Speed"), qint32{100}},
        {QStringLiteral("Position Type"), qint32{-2}},
        {QStringLiteral("Say \"hi\""), QStringLiteral("C:\\STELLMAR\\ \"x\"")},
        {QString(), QString::fromUtf8("石泉")},
    };
    const QByteArray text = qm::platform::formatRegFile(values, kKey);
    EXPECT_EQ(text, kHeader + "\"Speed\"=dword:00000064\n"
                              "\"Position Type\"=dword:fffffffe\n"
                              "\"Say \\\"hi\\\"\"=\"C:\\\\STELLMAR\\\\ \\\"x\\\"\"\n"
                              "@=\"" + QString::fromUtf8("石泉").toUtf8() + "\"\n\n");
    const qm::platform::RegValues back = qm::platform::parseRegFile(text, kKey, QStringLiteral("f"));
    ASSERT_EQ(back.size(), values.size());
    for (size_t i = 0; i < values.size(); ++i) {
        EXPECT_EQ(back[i].name, values[i].name);
        EXPECT_EQ(back[i].data, values[i].data);
    }
}

// ---------------------------------------------------------------------------
// The store

class SettingsStoreFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        qmtest::usePrivateEnvironment();
        QDir(folder()).removeRecursively();
        QFile::remove(folder());
    }
    static QString folder() { return QString::fromStdString(qmtest::configRoot()) + QStringLiteral("/Velquist"); }
    static QString path() { return folder() + QStringLiteral("/QmLaser.reg"); }
    static void writeFile(const QByteArray &bytes)
    {
        QDir().mkpath(folder());
        QFile file(path());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    static QByteArray readFile()
    {
        QFile file(path());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
};

TEST_F(SettingsStoreFile, LivesInTheUsersConfigurationFolder)
{
    EXPECT_EQ(qm::platform::SettingsStore::location(), path());
}

TEST_F(SettingsStoreFile, KeepsTypesApartAsTheRegistryDoes)
{
    {
        qm::platform::SettingsStore store;
        EXPECT_FALSE(store.hasValue(QStringLiteral("Speed")));
        store.writeInteger(QStringLiteral("Speed"), -5);
        store.writeString(QStringLiteral("XPosition0"), QStringLiteral("100.00"));
        store.writeInteger(QStringLiteral("SPEED"), 7);  // same value, stored spelling kept
    }
    EXPECT_EQ(readFile(), kHeader + "\"Speed\"=dword:00000007\n\"XPosition0\"=\"100.00\"\n\n");

    qm::platform::SettingsStore store;
    EXPECT_TRUE(store.hasValue(QStringLiteral("speed")));
    EXPECT_EQ(store.readInteger(QStringLiteral("Speed")), 7);
    EXPECT_EQ(store.readString(QStringLiteral("XPosition0")), QStringLiteral("100.00"));
    try {
        store.readString(QStringLiteral("Speed"));
        FAIL() << "a dword read as a string";
    } catch (const qm::platform::SettingsError &failure) {
        EXPECT_EQ(messageOf(failure).rfind("Invalid data type for 'Speed'", 0), 0u) << failure.what();
    }
    try {
        store.readInteger(QStringLiteral("XPosition0"));
        FAIL() << "a string read as a dword";
    } catch (const qm::platform::SettingsError &failure) {
        EXPECT_EQ(messageOf(failure).rfind("Invalid data type for 'XPosition0'", 0), 0u) << failure.what();
    }
}

TEST_F(SettingsStoreFile, AFailedWriteNamesTheValueAndChangesNothing)
{
    // A file where the folder should be: the folder can never be created.
    QFile blocker(folder());
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    qm::platform::SettingsStore store;
    try {
        store.writeInteger(QStringLiteral("Auto Mode"), 0);
        FAIL() << "write into an impossible folder succeeded";
    } catch (const qm::platform::SettingsError &failure) {
        EXPECT_EQ(messageOf(failure).rfind("Failed to set data for 'Auto Mode'", 0), 0u) << failure.what();
        EXPECT_NE(messageOf(failure).find(folder().toStdString()), std::string::npos) << failure.what();
    }
    EXPECT_FALSE(store.hasValue(QStringLiteral("Auto Mode")));
}

TEST_F(SettingsStoreFile, ABatchIsStoredWholeAtItsCommit)
{
    {
        qm::platform::SettingsStore store;
        store.writeInteger(QStringLiteral("Speed"), 100);
    }
    const QByteArray before = readFile();

    qm::platform::SettingsStore store;
    store.beginBatch();
    store.writeInteger(QStringLiteral("Speed"), 7);
    store.writeString(QStringLiteral("XPosition0"), QStringLiteral("100.00"));
    EXPECT_EQ(readFile(), before) << "a gathered write reached the file";
    EXPECT_EQ(store.readInteger(QStringLiteral("Speed")), 7);
    EXPECT_TRUE(store.hasValue(QStringLiteral("XPosition0")));
    store.commitBatch();
    EXPECT_EQ(readFile(), kHeader + "\"Speed\"=dword:00000007\n\"XPosition0\"=\"100.00\"\n\n");

    // After the commit each write is stored at once again; a batch left open
    // is dropped with the store.
    store.writeInteger(QStringLiteral("Speed"), 8);
    EXPECT_EQ(qm::platform::SettingsStore().readInteger(QStringLiteral("Speed")), 8);
    {
        qm::platform::SettingsStore abandoned;
        abandoned.beginBatch();
        abandoned.writeInteger(QStringLiteral("Speed"), 9);
    }
    EXPECT_EQ(qm::platform::SettingsStore().readInteger(QStringLiteral("Speed")), 8);
}

TEST_F(SettingsStoreFile, AFailedBatchNamesItsFirstValueAndStoresNothing)
{
    QFile blocker(folder());  // the folder can never be created
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    qm::platform::SettingsStore store;
    store.beginBatch();
    qm::panel::writeMachineSettings(store, qm::panel::MachineSettings{});
    try {
        store.commitBatch();
        FAIL() << "a batch into an impossible folder was stored";
    } catch (const qm::platform::SettingsError &failure) {
        EXPECT_EQ(messageOf(failure).rfind("Failed to set data for 'Auto Mode'", 0), 0u) << failure.what();
        EXPECT_NE(messageOf(failure).find(folder().toStdString()), std::string::npos) << failure.what();
    }
    EXPECT_FALSE(store.hasValue(QStringLiteral("Auto Mode")));
    EXPECT_FALSE(store.hasValue(QStringLiteral("GradeWidth")));
}

TEST_F(SettingsStoreFile, MachineSettingsReadBackAsTheyWereWritten)
{
    {
        qm::platform::SettingsStore empty;
        EXPECT_EQ(qm::panel::readMachineSettings(empty), qm::panel::MachineSettings{});
    }
    QFile::remove(path());

    qm::panel::MachineSettings written = qmtest::otherSettings();
    written.at(qm::panel::SettingField::SerialPortName) = QStringLiteral("/dev/ttyUSB0");
    {
        qm::platform::SettingsStore store;
        qm::panel::writeMachineSettings(store, written);
    }
    const QByteArray file = readFile();
    EXPECT_TRUE(file.contains("\"HomeYposn\"=dword:00000022\n\"Speed\"=dword:000000fa\n")) << file.constData();
    EXPECT_TRUE(file.contains("\"YPosition8\"=\"308.75\"\n\"Test Pitch\"=\"0.20\"\n")) << file.constData();

    qm::platform::SettingsStore store;
    EXPECT_EQ(qm::panel::readMachineSettings(store), written);
    EXPECT_EQ(readFile(), file) << "nothing was missing, so nothing was written";
    EXPECT_THROW(written.at(qm::panel::SettingField::JigX, qm::jobs::kJigPoints), std::out_of_range);
}

TEST_F(SettingsStoreFile, ALineBreakIsRefusedRatherThanCorruptingTheFile)
{
    qm::platform::SettingsStore store;
    EXPECT_THROW(store.writeString(QStringLiteral("Note"), QStringLiteral("a\nb")), qm::platform::SettingsError);
    EXPECT_FALSE(QFile::exists(path()));
}

TEST_F(SettingsStoreFile, AFileThatCannotBeReadIsNeverOverwritten)
{
    const QByteArray malformed = kHeader + "\"Speed\"=dword:64\n\"Power\"=30\n";
    writeFile(malformed);
    try {
        qm::platform::SettingsStore store;
        FAIL() << "a malformed file was opened";
    } catch (const qm::platform::SettingsError &failure) {
        EXPECT_EQ(messageOf(failure),
                  "設定檔 " + path().toStdString() + " 第 5 行：不支援的值 \"30\"（這裡只存字串和 dword）");
    }
    EXPECT_EQ(readFile(), malformed);

    QFile::remove(path());
    QDir().mkpath(path());  // a folder in the file's place
    try {
        qm::platform::SettingsStore store;
        FAIL() << "a folder was read as the settings file";
    } catch (const qm::platform::SettingsError &failure) {
        EXPECT_EQ(messageOf(failure).rfind("無法讀取設定檔 " + path().toStdString(), 0), 0u)
            << failure.what();
    }
}

// ---------------------------------------------------------------------------
// Repairs of stored values

struct SlopeCase {
    int power255, power100, expected255, expected100;
};

TEST(MachineSettings, SlopePowersAreKeptOnlyWhenUsable)
{
    const SlopeCase cases[] = {
        {100, 50, 100, 50}, {80, 80, 80, 80},   {100, 100, 100, 100}, {0, 0, 0, 0},
        {40, 60, 100, 50},  {120, 30, 100, 50}, {101, 50, 100, 50},   {90, 101, 100, 50},
    };
    for (const SlopeCase &c : cases) {
        const qm::panel::SlopePowers repaired = qm::panel::repairSlopePowers(c.power255, c.power100);
        EXPECT_EQ(repaired.power255, c.expected255) << c.power255 << "/" << c.power100;
        EXPECT_EQ(repaired.power100, c.expected100) << c.power255 << "/" << c.power100;
    }
}

TEST(MachineSettings, OnlyTheNineJigPointsCanBeTheReference)
{
    for (int type = 0; type < 9; ++type)
        EXPECT_EQ(qm::panel::repairPositionType(type), type);
    for (int type : {-1, 9, 12, INT_MIN, INT_MAX})
        EXPECT_EQ(qm::panel::repairPositionType(type), 4) << type;
}

}  // namespace
