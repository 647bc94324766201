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

// Works for a plain Outcome as well as for results that carry a value, since it needs just their
// error text. The result is UTF-8, so it can be compared with the Chinese literals below.
template <class Result>
std::string messageOf(const Result &result)
{
    return result.error.toStdString();
}

// ---------------------------------------------------------------------------
// The export format

struct MalformedFile {
    // Becomes the suffix of the generated test name, so it must be unique in the table and hold
    // letters and digits, without spaces or punctuation.
    const char *name;
    QByteArray text;
    const char *expected;  // part of the message after the file name
};

class MalformedRegFile : public ::testing::TestWithParam<MalformedFile> {};

TEST_P(MalformedRegFile, IsRefusedNamingFileAndLine)
{
    // The bytes are already in memory; the path is passed so that the message can name the file.
    const auto parsed = qm::platform::parseRegFile(GetParam().text, kKey, QStringLiteral("/x/QmLaser.reg"));
    ASSERT_FALSE(parsed.ok()) << "accepted";
    EXPECT_NE(messageOf(parsed).find("/x/QmLaser.reg"), std::string::npos) << messageOf(parsed);
    EXPECT_NE(messageOf(parsed).find(GetParam().expected), std::string::npos) << messageOf(parsed);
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
    // size() counts 16-bit units, hence twice as many bytes. utf16() gives them in the machine's
    // own byte order, which agrees with the FF FE mark on a little-endian machine.
    utf16.append(reinterpret_cast<const char *>(exported.utf16()), exported.size() * 2);
    const qm::platform::RegValues fromRegedit = qm::platform::parseRegFile(utf16, kKey, QStringLiteral("f")).value;
    // Only the value was taken from the parse result, so a refused parse would show up here,
    // before the indexing below.
    ASSERT_EQ(fromRegedit.size(), 2u);
    EXPECT_EQ(std::get<qint32>(fromRegedit[0].data), 100);
    EXPECT_EQ(std::get<QString>(fromRegedit[1].data), QStringLiteral("100.00"));

    // Starts with the UTF-8 byte-order mark, then a comment ahead of the version line. The key is
    // in lower case and has no blank line before it, and blanks surround the name and the value.
    const QByteArray handEdited = "\xEF\xBB\xBF; machine settings\n"
                                  "Windows Registry Editor Version 5.00\n"
                                  "[hkey_current_user\\software\\velquist\\qmlaser]\n"
                                  "  \"Speed\" = DWORD:FFFFFFFF  \n"
                                  "@=\"default\"\n";
    const qm::platform::RegValues fromHand = qm::platform::parseRegFile(handEdited, kKey, QStringLiteral("f")).value;
    ASSERT_EQ(fromHand.size(), 2u);
    // A dword is 32 bits read as a signed number, so FFFFFFFF comes back as -1.
    EXPECT_EQ(std::get<qint32>(fromHand[0].data), -1);
    // The default value, written as @, is held under an empty name.
    EXPECT_EQ(fromHand[1].name, QString());

    // A file with nothing but blanks counts as empty settings, although other text without the
    // version line is refused, as in OtherHeader.
    const auto blank = qm::platform::parseRegFile(QByteArray(" \n\n"), kKey, QStringLiteral("f"));
    EXPECT_TRUE(blank.ok() && blank.value.empty()) << messageOf(blank);
}

TEST(RegFile, WritesTheExportFormatAndReadsItBack)
{
    // The values cover a negative number, quotes and backslashes in both a name and a string, and
    // the default value with text outside ASCII.
    const qm::platform::RegValues values = {
        {QStringLiteral("Speed"), qint32{100}},
        {QStringLiteral("Position Type"), qint32{-2}},
        {QStringLiteral("Say \"hi\""), QStringLiteral("C:\\STELLMAR\\ \"x\"")},
        {QString(), QString::fromUtf8("石泉")},
    };
    const QByteArray text = qm::platform::formatRegFile(values, kKey);
    // The values keep their order. The number -2 is written as its 32-bit pattern fffffffe, quotes
    // and backslashes gain a backslash, and a blank line closes the file.
    EXPECT_EQ(text, kHeader + "\"Speed\"=dword:00000064\n"
                              "\"Position Type\"=dword:fffffffe\n"
                              "\"Say \\\"hi\\\"\"=\"C:\\\\STELLMAR\\\\ \\\"x\\\"\"\n"
                              "@=\"" + QString::fromUtf8("石泉").toUtf8() + "\"\n\n");
    const qm::platform::RegValues back = qm::platform::parseRegFile(text, kKey, QStringLiteral("f")).value;
    ASSERT_EQ(back.size(), values.size());
    for (size_t i = 0; i < values.size(); ++i) {
        EXPECT_EQ(back[i].name, values[i].name);
        // Compares the type held as well as the content, so a number that came back as a string
        // would fail.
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
        // removeRecursively does nothing when the path is a plain file, which is what the
        // failed-write tests leave in the folder's place.
        QFile::remove(folder());
    }
    static QString folder() { return QString::fromStdString(qmtest::configRoot()) + QStringLiteral("/Velquist"); }
    static QString path() { return folder() + QStringLiteral("/QmLaser.reg"); }
    // Returns void because ASSERT_TRUE needs it; a failed open leaves this helper but not the
    // calling test. The bytes are flushed when the file object goes out of scope.
    static void writeFile(const QByteArray &bytes)
    {
        QDir().mkpath(folder());
        QFile file(path());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    // A missing file and an empty one both give an empty array; a test that must tell them apart
    // asks QFile::exists.
    static QByteArray readFile()
    {
        QFile file(path());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
};

TEST_F(SettingsStoreFile, LivesInTheUsersConfigurationFolder)
{
    // The file helpers of this fixture use path(), so the other tests look at the store's real
    // file only while this holds.
    EXPECT_EQ(qm::platform::SettingsStore::location(), path());
}

TEST_F(SettingsStoreFile, KeepsTypesApartAsTheRegistryDoes)
{
    {
        qm::platform::SettingsStore store;
        EXPECT_FALSE(store.hasValue(QStringLiteral("Speed")));
        EXPECT_TRUE(store.writeInteger(QStringLiteral("Speed"), -5).ok());
        EXPECT_TRUE(store.writeString(QStringLiteral("XPosition0"), QStringLiteral("100.00")).ok());
        EXPECT_TRUE(store.writeInteger(QStringLiteral("SPEED"), 7).ok());  // same value, stored spelling kept
    }
    // One Speed line remains, in its first place and spelling, with the last number written.
    EXPECT_EQ(readFile(), kHeader + "\"Speed\"=dword:00000007\n\"XPosition0\"=\"100.00\"\n\n");

    // A second store has to get the values from the file, not from the memory of the one that
    // wrote them.
    qm::platform::SettingsStore store;
    EXPECT_TRUE(store.hasValue(QStringLiteral("speed")));
    EXPECT_EQ(store.readInteger(QStringLiteral("Speed")).value, 7);
    EXPECT_EQ(store.readString(QStringLiteral("XPosition0")).value, QStringLiteral("100.00"));
    const auto dwordAsString = store.readString(QStringLiteral("Speed"));
    ASSERT_FALSE(dwordAsString.ok()) << "a dword read as a string";
    // rfind with position 0 can match only at the start, so this checks the beginning of the
    // message and leaves the rest free.
    EXPECT_EQ(messageOf(dwordAsString).rfind("Invalid data type for 'Speed'", 0), 0u) << messageOf(dwordAsString);
    const auto stringAsDword = store.readInteger(QStringLiteral("XPosition0"));
    ASSERT_FALSE(stringAsDword.ok()) << "a string read as a dword";
    EXPECT_EQ(messageOf(stringAsDword).rfind("Invalid data type for 'XPosition0'", 0), 0u) << messageOf(stringAsDword);
}

TEST_F(SettingsStoreFile, AFailedWriteNamesTheValueAndChangesNothing)
{
    // A file where the folder should be: the folder can never be created.
    QFile blocker(folder());
    // Opening for writing creates the file, which then occupies the folder's name.
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    qm::platform::SettingsStore store;
    const qm::platform::Outcome written = store.writeInteger(QStringLiteral("Auto Mode"), 0);
    ASSERT_FALSE(written.ok()) << "write into an impossible folder succeeded";
    EXPECT_EQ(messageOf(written).rfind("Failed to set data for 'Auto Mode'", 0), 0u) << messageOf(written);
    EXPECT_NE(messageOf(written).find(folder().toStdString()), std::string::npos) << messageOf(written);
    // The failed value must not linger in the store's memory either, or later reads would report
    // something that was not saved.
    EXPECT_FALSE(store.hasValue(QStringLiteral("Auto Mode")));
}

TEST_F(SettingsStoreFile, ABatchIsStoredWholeAtItsCommit)
{
    {
        qm::platform::SettingsStore store;
        ASSERT_TRUE(store.writeInteger(QStringLiteral("Speed"), 100).ok());
    }
    const QByteArray before = readFile();

    qm::platform::SettingsStore store;
    store.beginBatch();
    EXPECT_TRUE(store.writeInteger(QStringLiteral("Speed"), 7).ok());
    EXPECT_TRUE(store.writeString(QStringLiteral("XPosition0"), QStringLiteral("100.00")).ok());
    EXPECT_EQ(readFile(), before) << "a gathered write reached the file";
    // Reads during a batch already see the gathered values, while the file still holds 100.
    EXPECT_EQ(store.readInteger(QStringLiteral("Speed")).value, 7);
    EXPECT_TRUE(store.hasValue(QStringLiteral("XPosition0")));
    EXPECT_TRUE(store.commitBatch().ok());
    EXPECT_EQ(readFile(), kHeader + "\"Speed\"=dword:00000007\n\"XPosition0\"=\"100.00\"\n\n");

    // After the commit each write is stored at once again; a batch left open
    // is dropped with the store.
    EXPECT_TRUE(store.writeInteger(QStringLiteral("Speed"), 8).ok());
    // A temporary store reads the file anew, so this shows that the 8 was stored without a commit.
    EXPECT_EQ(qm::platform::SettingsStore().readInteger(QStringLiteral("Speed")).value, 8);
    {
        qm::platform::SettingsStore abandoned;
        abandoned.beginBatch();
        EXPECT_TRUE(abandoned.writeInteger(QStringLiteral("Speed"), 9).ok());
    }
    EXPECT_EQ(qm::platform::SettingsStore().readInteger(QStringLiteral("Speed")).value, 8);
}

TEST_F(SettingsStoreFile, AFailedBatchNamesItsFirstValueAndStoresNothing)
{
    QFile blocker(folder());  // the folder can never be created
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    qm::platform::SettingsStore store;
    store.beginBatch();
    // Gathering succeeds even though the folder is impossible; the failure is reported by the
    // commit.
    EXPECT_TRUE(qm::panel::writeMachineSettings(store, qm::panel::MachineSettings{}).ok());
    const qm::platform::Outcome committed = store.commitBatch();
    ASSERT_FALSE(committed.ok()) << "a batch into an impossible folder was stored";
    // Auto Mode is the first value that writeMachineSettings gathers, so the whole batch is
    // reported under its name.
    EXPECT_EQ(messageOf(committed).rfind("Failed to set data for 'Auto Mode'", 0), 0u) << messageOf(committed);
    EXPECT_NE(messageOf(committed).find(folder().toStdString()), std::string::npos) << messageOf(committed);
    EXPECT_FALSE(store.hasValue(QStringLiteral("Auto Mode")));
    // Checking a second value shows that the whole batch was dropped, not just the value named in
    // the message.
    EXPECT_FALSE(store.hasValue(QStringLiteral("GradeWidth")));
}

TEST_F(SettingsStoreFile, MachineSettingsReadBackAsTheyWereWritten)
{
    {
        qm::platform::SettingsStore empty;
        const auto read = qm::panel::readMachineSettings(empty);
        EXPECT_TRUE(read.ok()) << messageOf(read);
        EXPECT_EQ(read.value, qm::panel::MachineSettings{});
    }
    // Clears away any file left by the first read, so that what is checked below comes from the
    // write alone.
    QFile::remove(path());

    qm::panel::MachineSettings written = qmtest::otherSettings();
    // otherSettings leaves the port name at its default, so it is set here to be tested too.
    written.at(qm::panel::SettingField::SerialPortName) = QStringLiteral("/dev/ttyUSB0");
    {
        qm::platform::SettingsStore store;
        ASSERT_TRUE(qm::panel::writeMachineSettings(store, written).ok());
    }
    const QByteArray file = readFile();
    // HomeY is 34, which is 22 in hexadecimal, and Speed is 250, which is fa. Matching two
    // neighbouring lines at once also fixes their order.
    EXPECT_TRUE(file.contains("\"HomeYposn\"=dword:00000022\n\"Speed\"=dword:000000fa\n")) << file.constData();
    // The last jig point is number 8, so its Y is 300.75 + 8 = 308.75. Fractions are stored as
    // text with two decimals, and the values in the set need no more, so they compare equal after
    // reading.
    EXPECT_TRUE(file.contains("\"YPosition8\"=\"308.75\"\n\"Test Pitch\"=\"0.20\"\n")) << file.constData();

    qm::platform::SettingsStore store;
    const auto read = qm::panel::readMachineSettings(store);
    EXPECT_TRUE(read.ok()) << messageOf(read);
    EXPECT_EQ(read.value, written);
    EXPECT_EQ(readFile(), file) << "nothing was missing, so nothing was written";
    // Points run from 0 to kJigPoints - 1; the count itself is the first index out of range.
    EXPECT_THROW(written.at(qm::panel::SettingField::JigX, qm::jobs::kJigPoints), std::out_of_range);
}

TEST_F(SettingsStoreFile, ALineBreakIsRefusedRatherThanCorruptingTheFile)
{
    qm::platform::SettingsStore store;
    // The format holds one value to a line, so a raw line break would leave a string without its
    // closing quote and make the file unreadable.
    EXPECT_FALSE(store.writeString(QStringLiteral("Note"), QStringLiteral("a\nb")).ok());
    EXPECT_FALSE(QFile::exists(path()));
}

TEST_F(SettingsStoreFile, AFileThatCannotBeReadIsNeverOverwritten)
{
    const QByteArray malformed = kHeader + "\"Speed\"=dword:64\n\"Power\"=30\n";
    writeFile(malformed);
    {
        qm::platform::SettingsStore store;
        const qm::platform::Outcome opened = store.opened();
        ASSERT_FALSE(opened.ok()) << "a malformed file was opened";
        const std::string refusal =
            "設定檔 " + path().toStdString() + " 第 5 行：不支援的值 \"30\"（這裡只存字串和 dword）";
        EXPECT_EQ(messageOf(opened), refusal);
        // Whatever is asked of the store then, it refuses with the same words.
        EXPECT_EQ(messageOf(store.readInteger(QStringLiteral("Speed"))), refusal);
        EXPECT_EQ(messageOf(store.writeInteger(QStringLiteral("Speed"), 1)), refusal);
        store.beginBatch();
        EXPECT_EQ(messageOf(qm::panel::writeMachineSettings(store, qm::panel::MachineSettings{})), refusal);
        // The refused writes added nothing to the batch, so the commit has nothing to store and
        // reports success.
        EXPECT_TRUE(store.commitBatch().ok()) << "nothing was gathered";
        EXPECT_EQ(messageOf(qm::panel::readMachineSettings(store)), refusal);
    }
    // Byte for byte the same, so the hand edit survives and can still be corrected.
    EXPECT_EQ(readFile(), malformed);

    QFile::remove(path());
    // The malformed file had to be removed first, since a folder cannot be made where a file
    // stands.
    QDir().mkpath(path());  // a folder in the file's place
    qm::platform::SettingsStore store;
    const qm::platform::Outcome opened = store.opened();
    ASSERT_FALSE(opened.ok()) << "a folder was read as the settings file";
    EXPECT_EQ(messageOf(opened).rfind("無法讀取設定檔 " + path().toStdString(), 0), 0u) << messageOf(opened);
}

// ---------------------------------------------------------------------------
// Repairs of stored values

struct SlopeCase {
    int power255, power100, expected255, expected100;
};

TEST(MachineSettings, SlopePowersAreKeptOnlyWhenUsable)
{
    // A pair is kept when power255 is at most 100 and power100 is not above it; equal powers and
    // 0/0 pass. Otherwise both are replaced by 100 and 50, even if one was usable: 120/30 does not
    // keep its 30.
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
    // Values just outside 0 to 8 and the extremes of int fall back to 4 and are not clamped to the
    // nearest end, so 9 gives 4, not 8.
    for (int type : {-1, 9, 12, INT_MIN, INT_MAX})
        EXPECT_EQ(qm::panel::repairPositionType(type), 4) << type;
}

}  // namespace
