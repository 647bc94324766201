// The queue's file handling without a window: searching the input folders,
// queue names and numbers, the import stamp, moves that never overwrite, and
// the check that an arrival is complete.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <optional>

#include "file_bytes.h"
#include "panel/arrival_watch.h"
#include "jobs/seal_bitmap.h"
#include "panel/input_folders.h"
#include "panel/queue_images.h"
#include "qt_printers.h"

namespace {

using namespace qm::panel;
using qm::jobs::StampResult;
using qm::jobs::stampImportHeader;
using qm::jobs::statedBitmapSize;
using queuetest::readFile;
using queuetest::sealBmp;
using queuetest::writeFile;
using queuetest::writeFileNamedInBytes;

// GoogleTest builds a new fixture object for each test, so each test starts in an empty temporary
// folder of its own, and QTemporaryDir deletes it with its contents afterwards. Tests can
// therefore reuse the same file names without cleaning up after each other.
class FolderTest : public ::testing::Test {
protected:
    QString path(const QString &name) const { return dir.filePath(name); }
    // The one-byte default is enough where only the name matters. An existing file of that name is
    // truncated and rewritten, and a failed write ends the run through qFatal, so no test goes on
    // with an input that is not there.
    void touch(const QString &name, const QByteArray &bytes = "x") const { writeFile(path(name), bytes); }

    QTemporaryDir dir;
};

TEST_F(FolderTest, SearchFindsPlainFilesByPatternWithoutRegardToCaseSortedByName)
{
    touch("SEAL@300.BMP");
    touch("seal@100.bmp");
    touch("Seal@2AB.Bmp");
    touch("SEAL@12.BMP");            // two characters only
    touch("SEAL@1234.BMP");          // four
    touch("SEAL@555.BMP.rejected");  // set aside
    touch("XSEAL@777.BMP");
    ASSERT_TRUE(QDir(dir.path()).mkdir("SEAL@400.BMP"));  // a folder
    ASSERT_TRUE(QFile::link(path("SEAL@300.BMP"), path("SEAL@500.BMP")));

    EXPECT_EQ(findPlainFiles(dir.path(), QStringLiteral("SEAL@???.BMP")),
              QStringList({"seal@100.bmp", "Seal@2AB.Bmp", "SEAL@300.BMP"}));
    // Eight characters, whatever they are.
    EXPECT_EQ(findPlainFiles(dir.path(), QStringLiteral("????????.BMP")),
              QStringList({"seal@100.bmp", "Seal@2AB.Bmp", "SEAL@300.BMP"}));
    // A folder that is not there gives an empty list, the same answer as a folder without matches.
    EXPECT_TRUE(findPlainFiles(path("missing"), QStringLiteral("SEAL@???.BMP")).isEmpty());
}

TEST(QueueNames, NumberFollowsTheAtSign)
{
    struct Case {
        const char *name;
        std::optional<int> number;
    };
    // Digits count up to the first character that is none, so 12X gives 12 and 1X2 gives 1.
    // Without a leading digit there is no number at all, which must stay distinct from number 0, a
    // valid one. The prefix counts too: a SEAL name has no queue number.
    const Case cases[] = {
        {"QMLA@000.BMP", 0},    {"QMLA@012.BMP", 12},         {"QMLA@999.BMP", 999},
        {"qmla@123.bmp", 123},  {"QMLA@12X.BMP", 12},         {"QMLA@1X2.BMP", 1},
        {"QMLA@AB1.BMP", std::nullopt}, {"SEAL@123.BMP", std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(queueNumberOf(QString::fromLatin1(c.name)), c.number) << c.name;
}

TEST(QueueNames, FileNamesAndImportNumbers)
{
    EXPECT_EQ(queueFileName(0), "QMLA@000.BMP");
    EXPECT_EQ(queueFileName(7), "QMLA@007.BMP");
    EXPECT_EQ(queueFileName(999), "QMLA@999.BMP");
    EXPECT_EQ(queueNameForArrival("SEAL@123.BMP"), "QMLA@123.BMP");
    // Only the part before the at sign is replaced. The rest is carried over as it stands, letters
    // and case included, so the three characters need not be a number.
    EXPECT_EQ(queueNameForArrival("seal@1x2.bmp"), "QMLA@1x2.bmp");

    // 999 down to 0, then 999 again.
    int number = 999;
    for (int expected = 999; expected >= 0; --expected) {
        ASSERT_EQ(number, expected);
        number = nextImportNumberAfter(number);
    }
    EXPECT_EQ(number, 999);
}

TEST_F(FolderTest, ImportStampWritesResolution800AndInset0AndNothingElse)
{
    // The source values 300 and 12 both differ from what the stamp writes, so a field left alone
    // would show. The uneven pixel pattern makes shifted or rewritten image bytes show in the
    // comparison below.
    const QByteArray original = sealBmp(24, 8, 300, 12, [](int x, int y) { return (x + y) % 3 == 0; });
    touch("ABCDEFGH.BMP", original);

    ASSERT_EQ(stampImportHeader(path("ABCDEFGH.BMP")), StampResult::Stamped);

    const QByteArray stamped = readFile(path("ABCDEFGH.BMP"));
    ASSERT_EQ(stamped.size(), original.size());
    // Bytes 38 to 45 are the two 32-bit resolution fields of the BMP info header, lowest byte
    // first: 20 03 00 00 is 0x320, or 800, and the four zero bytes are the inset. With the two
    // slices below, the whole file is compared.
    EXPECT_EQ(stamped.mid(38, 8), QByteArray::fromHex("2003000000000000"));
    EXPECT_EQ(stamped.left(38), original.left(38));
    EXPECT_EQ(stamped.mid(46), original.mid(46));
}

TEST_F(FolderTest, ImportStampLeavesWhatIsNoBitmapUntouchedAndCreatesNothing)
{
    // A hundred bytes reach well past offset 46, so this file must be turned away for its content
    // and not for its length.
    const QByteArray text(100, 'a');
    touch("NOTABMP1.BMP", text);
    // With this header the 14-byte file header and 12 info bytes end at offset 26. Bytes 38 to 45
    // then lie beyond the header, and a stamp there would overwrite other data of the file.
    const QByteArray coreHeader = sealBmp(8, 8, {.dpi = 300, .infoHeaderSize = 12});  // an old 12-byte info header
    touch("OLDSTYLE.BMP", coreHeader);
    touch("TINYFILE.BMP", "BM");

    EXPECT_EQ(stampImportHeader(path("NOTABMP1.BMP")), StampResult::NotABitmap);
    EXPECT_EQ(stampImportHeader(path("OLDSTYLE.BMP")), StampResult::NotABitmap);
    EXPECT_EQ(stampImportHeader(path("TINYFILE.BMP")), StampResult::NotABitmap);
    EXPECT_EQ(stampImportHeader(path("MISSING1.BMP")), StampResult::CannotOpen);

    EXPECT_EQ(readFile(path("NOTABMP1.BMP")), text);
    EXPECT_EQ(readFile(path("OLDSTYLE.BMP")), coreHeader);
    EXPECT_EQ(readFile(path("TINYFILE.BMP")), QByteArray("BM"));
    // QFile creates a missing file when it is opened for writing in the usual modes, so the stamp
    // has to avoid that for a name that has just vanished.
    EXPECT_FALSE(QFile::exists(path("MISSING1.BMP")));
}

TEST_F(FolderTest, MoveNeverOverwritesAFileOfTheSameNameInAnyCase)
{
    touch("SEAL@123.BMP", "arrival");
    // On a case-sensitive file system both spellings can exist side by side and a plain rename
    // would succeed. The refusal therefore has to come from comparing names without regard to
    // case.
    touch("qmla@123.bmp", "queued");

    const qm::platform::Outcome refused = moveWithoutOverwrite(path("SEAL@123.BMP"), path("QMLA@123.BMP"));
    EXPECT_FALSE(refused.ok());
    EXPECT_TRUE(refused.error.contains("QMLA@123.BMP")) << refused.error.toStdString();
    EXPECT_EQ(readFile(path("SEAL@123.BMP")), "arrival");
    EXPECT_EQ(readFile(path("qmla@123.bmp")), "queued");

    EXPECT_TRUE(moveWithoutOverwrite(path("SEAL@123.BMP"), path("QMLA@124.BMP")).ok());
    EXPECT_EQ(readFile(path("QMLA@124.BMP")), "arrival");
    EXPECT_FALSE(QFile::exists(path("SEAL@123.BMP")));
}

TEST_F(FolderTest, SetAsideNameIsFreeAndOutsideEveryPattern)
{
    touch("SEAL@123.BMP");
    EXPECT_EQ(setAsidePath(path("SEAL@123.BMP")).value, path("SEAL@123.BMP.rejected"));
    // The capitals are deliberate: a name counts as taken in any case, so the next free one is
    // numbered, starting at 2.
    touch("SEAL@123.BMP.REJECTED");
    EXPECT_EQ(setAsidePath(path("SEAL@123.BMP")).value, path("SEAL@123.BMP.rejected.2"));
    touch("SEAL@123.BMP.rejected.2");
    EXPECT_EQ(setAsidePath(path("SEAL@123.BMP")).value, path("SEAL@123.BMP.rejected.3"));

    // The patterns cover the whole name, so whatever follows .BMP takes a set-aside file out of
    // all three searches.
    EXPECT_EQ(findPlainFiles(dir.path(), QStringLiteral("SEAL@???.BMP")), QStringList({"SEAL@123.BMP"}));
    EXPECT_EQ(findPlainFiles(dir.path(), QStringLiteral("????????.BMP")), QStringList({"SEAL@123.BMP"}));
    EXPECT_TRUE(findPlainFiles(dir.path(), QStringLiteral("QMLA@???.BMP")).isEmpty());
}

TEST(ArrivalCompleteness, SizeMustHoldStillAndReachTheStatedSize)
{
    struct Case {
        const char *what;
        qint64 size;
        std::optional<qint64> stated;
        int steadyTicks;
        bool complete;
    };
    // There are two ways to be complete: at least one steady tick with the stated size reached, or
    // kStalledTicks steady ticks whatever the size. While the stated size is unknown (nullopt),
    // only the second applies. A size of 80 against 100 thus waits until the stall limit, while
    // 120 passes after one steady tick.
    const Case cases[] = {
        {"first sighting, or grown since the last tick", 100, 100, 0, false},
        {"steady and whole", 100, 100, 1, true},
        {"steady, longer than stated", 120, 100, 1, true},
        {"steady but short of the stated size", 80, 100, 1, false},
        {"short, resting just under the stall limit", 80, 100, kStalledTicks - 1, false},
        {"short, stalled: its writer gave up", 80, 100, kStalledTicks, true},
        {"header not yet written", 4, std::nullopt, kStalledTicks - 1, false},
        {"too short for a header, stalled: refused as a bad file", 4, std::nullopt, kStalledTicks, true},
        {"empty, stalled", 0, std::nullopt, kStalledTicks, true},
    };
    for (const Case &c : cases)
        EXPECT_EQ(isArrivalComplete(c.size, c.stated, c.steadyTicks), c.complete) << c.what;
}

TEST_F(FolderTest, StatedSizeComesFromTheBmpHeader)
{
    touch("WHOLE.BMP", sealBmp(16, 16, 400, 2));
    // Signature and one byte of the size field: the size is not known yet, hence nullopt and a
    // wait. Text without the signature gives 0 instead, which any steady size reaches, so such a
    // file is complete after one steady tick.
    touch("SHORT.BMP", "BM\x10");
    touch("TEXT.BMP", "not a bitmap");
    EXPECT_EQ(statedBitmapSize(path("WHOLE.BMP")), sealBmp(16, 16, 400, 2).size());
    EXPECT_EQ(statedBitmapSize(path("SHORT.BMP")), std::nullopt);
    EXPECT_EQ(statedBitmapSize(path("TEXT.BMP")), 0) << "no BMP: nothing to wait for";
    EXPECT_EQ(statedBitmapSize(path("MISSING.BMP")), std::nullopt);
}

TEST(ArrivalWatchScan, TakesCompleteArrivalsArrivalFolderFirstAndPassesOverOthers)
{
    QTemporaryDir stellmar, torwick;
    const QByteArray whole = sealBmp(16, 16, 400, 2);
    // The import is written first and its name sorts first, so neither can explain why the arrival
    // folder leads the result.
    writeFile(torwick.filePath("AAAAAAAA.BMP"), whole);
    writeFile(stellmar.filePath("SEAL@002.BMP"), whole);
    // Forty bytes include the size field of the header, so the watch knows the full size and sees
    // that the file falls short of it, although it holds still between the first two scans.
    writeFile(stellmar.filePath("SEAL@001.BMP"), whole.left(40));  // still being written

    ArrivalWatch watch;
    ArrivalScan scan = watch.scan(stellmar.path(), torwick.path());
    EXPECT_TRUE(scan.foundAny);
    EXPECT_TRUE(scan.ready.isEmpty()) << "nothing is taken at its first sighting";

    scan = watch.scan(stellmar.path(), torwick.path());
    ASSERT_EQ(scan.ready.size(), 2);
    EXPECT_EQ(scan.ready[0].name, "SEAL@002.BMP");
    EXPECT_FALSE(scan.ready[0].fromImport);
    EXPECT_EQ(scan.ready[1].name, "AAAAAAAA.BMP");
    EXPECT_TRUE(scan.ready[1].fromImport);
    EXPECT_EQ(scan.ready[1].path, torwick.filePath("AAAAAAAA.BMP"));

    // The growing file is finished: complete one tick after its last change.
    writeFile(stellmar.filePath("SEAL@001.BMP"), whole);
    watch.refuse(stellmar.filePath("SEAL@002.BMP"));
    scan = watch.scan(stellmar.path(), torwick.path());
    ASSERT_EQ(scan.ready.size(), 1);
    EXPECT_EQ(scan.ready[0].name, "AAAAAAAA.BMP");
    scan = watch.scan(stellmar.path(), torwick.path());
    ASSERT_EQ(scan.ready.size(), 2);
    EXPECT_EQ(scan.ready[0].name, "SEAL@001.BMP");

    // Empty folders find nothing.
    for (const char *name : {"SEAL@001.BMP", "SEAL@002.BMP"})
        QFile::remove(stellmar.filePath(name));
    QFile::remove(torwick.filePath("AAAAAAAA.BMP"));
    // This scan also lets the watch see that the refused file is gone, which the last step below
    // depends on.
    EXPECT_FALSE(watch.scan(stellmar.path(), torwick.path()).foundAny);

    // A refused file that left its folder is forgotten: a new one of that name is taken.
    writeFile(stellmar.filePath("SEAL@002.BMP"), whole);
    watch.scan(stellmar.path(), torwick.path());
    EXPECT_EQ(watch.scan(stellmar.path(), torwick.path()).ready.size(), 1);
}

TEST(ArrivalWatchScan, ARefusedArrivalIsPassedOverUntilItChanges)
{
    QTemporaryDir stellmar, torwick;
    const QByteArray whole = sealBmp(16, 16, 400, 2);
    writeFile(stellmar.filePath("SEAL@001.BMP"), whole);
    ArrivalWatch watch;
    watch.scan(stellmar.path(), torwick.path());
    ASSERT_EQ(watch.scan(stellmar.path(), torwick.path()).ready.size(), 1);

    watch.refuse(stellmar.filePath("SEAL@001.BMP"));
    for (int tick = 0; tick < 3; ++tick) {
        const ArrivalScan scan = watch.scan(stellmar.path(), torwick.path());
        EXPECT_TRUE(scan.ready.isEmpty());
        EXPECT_FALSE(scan.foundAny) << "a file passed over is no arrival";
    }

    // The added bytes change the size, so the change shows even if the file time stays the same
    // within the clock's resolution. The file is still at least as long as its header states, so
    // one steady tick is enough afterwards.
    writeFile(stellmar.filePath("SEAL@001.BMP"), whole + "more");
    ArrivalScan scan = watch.scan(stellmar.path(), torwick.path());
    EXPECT_TRUE(scan.foundAny) << "changed: watched afresh";
    EXPECT_TRUE(scan.ready.isEmpty()) << "and taken once it holds still";
    EXPECT_EQ(watch.scan(stellmar.path(), torwick.path()).ready.size(), 1);
}

TEST(FileNames, BytesThatDoNotDecodeAreEscaped)
{
    // Valid UTF-8 is shown as it is, and each byte that does not decode becomes one \x escape.
    // Control characters and the backslash itself are escaped too; otherwise a name that really
    // contains the text \xff would look the same as one with that byte. Some literals are split
    // because a hex escape in C++ would swallow a following letter such as B.
    const struct {
        QByteArray bytes;
        QString shown;
    } cases[] = {
        {"SEAL@001.BMP", "SEAL@001.BMP"},
        {"SEAL@\xff\xfe\xfd.BMP", "SEAL@\\xff\\xfe\\xfd.BMP"},
        {"\xe5\x8d\xb0\xe7\xab\xa0.BMP", QString::fromUtf8("印章.BMP")},
        {"SEAL@\xe5\x8d.BMP", "SEAL@\\xe5\\x8d.BMP"},     // cut short
        {"A\xc0\xaf" "B", "A\\xc0\\xafB"},              // an over-long '/'
        {"TAB\tBACK\\", "TAB\\x09BACK\\x5c"},           // nothing that reads as an escape
    };
    for (const auto &c : cases)
        EXPECT_EQ(escapedFileName(c.bytes), c.shown) << c.bytes.toHex().toStdString();
}

#ifndef Q_OS_WIN
TEST_F(FolderTest, NamesThatNoPathReachesAreFoundByThemselves)
{
    const QByteArray whole = sealBmp(16, 16, 400, 2);
    touch("SEAL@001.BMP", whole);
    // Each undecodable byte fills one place of the pattern: three here for the three question
    // marks, and two plus the digit 1 in the next name.
    writeFileNamedInBytes(dir.path(), "SEAL@\xff\xfe\xfd.BMP", whole);
    writeFileNamedInBytes(dir.path(), "SEAL@\xe5\x8d" "1.BMP", "");   // a character cut short
    writeFileNamedInBytes(dir.path(), "NOTE\xff.TXT", "");             // not of the pattern
    // A folder with a matching name of this kind is passed over, as in the search for plain files.
    std::filesystem::create_directory(QFile::encodeName(dir.path()).toStdString() + "/SEAL@\xff\xfe\xfc.BMP");

    // The two searches complement each other: a name that cannot be decoded is absent here and
    // appears, escaped, in the list below.
    EXPECT_EQ(findPlainFiles(dir.path(), QStringLiteral("SEAL@???.BMP")), QStringList({"SEAL@001.BMP"}));
    EXPECT_EQ(findUnreachableNames(dir.path(), QStringLiteral("SEAL@???.BMP")),
              QStringList({"SEAL@\\xe5\\x8d1.BMP", "SEAL@\\xff\\xfe\\xfd.BMP"}));
    EXPECT_TRUE(findUnreachableNames(dir.path() + "/missing", QStringLiteral("SEAL@???.BMP")).isEmpty());
}

TEST(ArrivalWatchScan, ANameThatNoPathReachesIsReportedOnceWhileItStays)
{
    QTemporaryDir stellmar, torwick;
    writeFileNamedInBytes(stellmar.path(), "SEAL@\xff\xfe\xfd.BMP", "");
    // Four stray bytes and four letters make the eight characters of an import name. The literal
    // is split so that the A is not read as part of the last hex escape.
    writeFileNamedInBytes(torwick.path(), "\xff\xff\xff\xff" "ABCD.BMP", "");
    ArrivalWatch watch;
    ArrivalScan scan = watch.scan(stellmar.path(), torwick.path());
    EXPECT_EQ(scan.unreachable, QStringList({stellmar.path() + "/SEAL@\\xff\\xfe\\xfd.BMP",
                                             torwick.path() + "/\\xff\\xff\\xff\\xffABCD.BMP"}));
    EXPECT_FALSE(scan.foundAny) << "no arrival the program can take";
    for (int tick = 0; tick < 3; ++tick)
        EXPECT_TRUE(watch.scan(stellmar.path(), torwick.path()).unreachable.isEmpty());

    // Gone and back: a new file, reported anew.
    const std::string name = QFile::encodeName(stellmar.path()).toStdString() + "/SEAL@\xff\xfe\xfd.BMP";
    // The file is removed by its bytes, since no QString encodes back to this name. The scan that
    // follows has to see it gone, or the new file would pass for the one already reported.
    ASSERT_EQ(std::remove(name.c_str()), 0);
    EXPECT_TRUE(watch.scan(stellmar.path(), torwick.path()).unreachable.isEmpty());
    writeFileNamedInBytes(stellmar.path(), "SEAL@\xff\xfe\xfd.BMP", "");
    // Unlike an arrival, such a name is reported at its first sighting, without waiting for a
    // steady tick.
    EXPECT_EQ(watch.scan(stellmar.path(), torwick.path()).unreachable.size(), 1);
}
#endif

TEST(SealSize, NoSizeWithoutAPositiveResolution)
{
    // Pixels become millimetres as px * 25.4 / dpi, so 600 px at 600 dpi are 25.4 mm. A dpi of 0
    // has no quotient, and -600 would give a width of -25.4 mm; both must yield no size.
    EXPECT_FALSE(qm::jobs::sealSizeOf({.width = 600, .height = 400, .edgeInset = 30, .dpi = 0}));
    EXPECT_FALSE(qm::jobs::sealSizeOf({.width = 600, .height = 400, .edgeInset = 30, .dpi = -600}));
}

}  // namespace
