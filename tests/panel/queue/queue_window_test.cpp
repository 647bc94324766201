// The seal image queue through the window: the thumbnail row, selection and
// deletion, the timer tick in both modes, and files that cannot be read.
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <algorithm>
#include <fstream>

#include "queue_fixture.h"

namespace {

using queuetest::readFile;
using queuetest::sealBmp;
using queuetest::writeFile;
using queuetest::writeFileNamedInBytes;

class QueueWindow : public queuetest::QueueTest {
protected:
    // A valid seal image whose size tells it apart: width px wide at 400 dpi.
    void queueFile(const QString &name, int width = 16) const
    {
        writeFile(inStellmar(name), sealBmp(width, 16, 400, 2, [](int x, int) { return x % 2 == 1; }));
    }

    int shownThumbnails() const
    {
        int shown = 0;
        for (QLabel *thumb : window.thumbImages)
            shown += thumb->isHidden() ? 0 : 1;
        return shown;
    }
};

TEST_F(QueueWindow, NineQueueFilesShowEightUntilOneIsDeleted)
{
    for (int n = 1; n <= 9; ++n)
        queueFile(QStringLiteral("QMLA@%1.BMP").arg(n, 3, 10, QLatin1Char('0')));

    window.FormActivate();
    EXPECT_EQ(window.thumbCount, 8);
    EXPECT_EQ(shownThumbnails(), 8);
    EXPECT_EQ(window.thumbFiles[0], inStellmar("QMLA@001.BMP"));
    EXPECT_EQ(window.thumbFiles[7], inStellmar("QMLA@008.BMP"));
    EXPECT_EQ(window.thumbNumbers[7], 8);

    window.DEL3->trigger();  // the pop-up menu of the third thumbnail
    EXPECT_FALSE(QFile::exists(inStellmar("QMLA@003.BMP")));
    EXPECT_EQ(filesIn(stellmar).size(), 8);
    EXPECT_EQ(window.thumbCount, 8);
    EXPECT_EQ(window.thumbFiles[2], inStellmar("QMLA@004.BMP"));
    EXPECT_EQ(window.thumbFiles[7], inStellmar("QMLA@009.BMP"));
}

TEST_F(QueueWindow, SelectionGivesTheSealSizeFromTheFile)
{
    writeFile(inStellmar("QMLA@001.BMP"), sealBmp(600, 400, 600, 30));
    window.FormActivate();
    window.Button1->show();

    QTest::mouseClick(window.Image2, Qt::LeftButton);

    EXPECT_EQ(window.currentFile, inStellmar("QMLA@001.BMP"));
    EXPECT_EQ(window.bitmapWidth, 600);
    EXPECT_EQ(window.bitmapHeight, 400);
    EXPECT_DOUBLE_EQ(window.sealWidth, 25.4);
    EXPECT_NEAR(window.sealHeight, 16.93, 0.005);
    EXPECT_DOUBLE_EQ(window.edgeInset, 1.27);
    EXPECT_FALSE(window.Button4->isHidden());
    EXPECT_TRUE(window.Button1->isHidden());
    EXPECT_TRUE(errorBoxes().empty());
}

TEST_F(QueueWindow, SelectionRefusesAResolutionOfZeroOrBelowAndKeepsThePreviousSelection)
{
    writeFile(inStellmar("QMLA@001.BMP"), sealBmp(600, 400, 600, 30));
    writeFile(inStellmar("QMLA@002.BMP"), sealBmp(600, 400, 0, 30));
    writeFile(inStellmar("QMLA@003.BMP"), sealBmp(600, 400, -600, 30));
    window.FormActivate();
    QTest::mouseClick(window.Image2, Qt::LeftButton);

    for (QLabel *thumb : {window.Image3, window.Image4}) {
        boxes.clear();
        QTest::mouseClick(thumb, Qt::LeftButton);
        ASSERT_EQ(errorBoxes().size(), 1u);
        EXPECT_TRUE(errorBoxes()[0].text.contains("dpi"));
        EXPECT_EQ(window.currentFile, inStellmar("QMLA@001.BMP"));
        EXPECT_DOUBLE_EQ(window.sealWidth, 25.4);
        EXPECT_NEAR(window.sealHeight, 16.93, 0.005);
        EXPECT_DOUBLE_EQ(window.edgeInset, 1.27);
        EXPECT_FALSE(window.Button4->isHidden());
    }
}

// Names whose three characters are not a number: the thumbnail keeps the
// file's own name, so selection and deletion reach that file and no other.
TEST_F(QueueWindow, SelectionAndDeletionActOnTheFileTheThumbnailShows)
{
    queueFile("QMLA@012.BMP", 8);
    queueFile("QMLA@12X.BMP", 24);
    queueFile("QMLA@AB1.BMP", 32);
    window.FormActivate();
    ASSERT_EQ(window.thumbCount, 3);
    ASSERT_EQ(window.thumbFiles[1], inStellmar("QMLA@12X.BMP"));
    ASSERT_EQ(window.thumbFiles[2], inStellmar("QMLA@AB1.BMP"));

    QTest::mouseClick(window.Image3, Qt::LeftButton);
    EXPECT_EQ(window.currentFile, inStellmar("QMLA@12X.BMP"));
    EXPECT_EQ(window.bitmapWidth, 24);
    QTest::mouseClick(window.Image4, Qt::LeftButton);
    EXPECT_EQ(window.currentFile, inStellmar("QMLA@AB1.BMP"));
    EXPECT_EQ(window.bitmapWidth, 32);

    window.DEL3->trigger();
    EXPECT_EQ(filesIn(stellmar), QStringList({"QMLA@012.BMP", "QMLA@12X.BMP"}));
    window.DEL2->trigger();
    EXPECT_EQ(filesIn(stellmar), QStringList({"QMLA@012.BMP"}));
    EXPECT_EQ(window.thumbCount, 1);
}

// The timer goes on while a thumbnail's pop-up menu is open; an import that
// arrives meanwhile sorts before the files shown and moves them along the
// row. The menu's delete still reaches the file it was opened on.
TEST_F(QueueWindow, DeleteFromAMenuOpenDuringARefreshReachesTheFileItWasOpenedOn)
{
    showWindow();
    queueFile("QMLA@998.BMP");
    queueFile("QMLA@999.BMP");
    window.FormActivate();
    ASSERT_EQ(window.thumbFiles[1], inStellmar("QMLA@999.BMP"));

    rightClick(window.Image3);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.PopupMenu2));
    window.nextImportNumber = 997;
    writeFile(inTorwick("ABCDEFGH.BMP"), sealBmp(16, 16, 300, 5));
    tick(2);
    ASSERT_EQ(window.thumbFiles[1], inStellmar("QMLA@998.BMP"));
    window.DEL2->trigger();
    window.PopupMenu2->close();

    EXPECT_EQ(filesIn(stellmar), QStringList({"QMLA@997.BMP", "QMLA@998.BMP"}));
    EXPECT_EQ(window.thumbCount, 2);
}

TEST_F(QueueWindow, UnreadableQueueFileShowsAPlaceholderAndCanBeDeleted)
{
    queueFile("QMLA@001.BMP");
    writeFile(inStellmar("QMLA@002.BMP"), "this is no bitmap");
    queueFile("QMLA@003.BMP");
    window.queueBusy = 1;  // a refresh clears it, whatever the files

    window.FormActivate();
    EXPECT_EQ(window.queueBusy, 0);
    EXPECT_EQ(window.thumbCount, 3);
    EXPECT_EQ(shownThumbnails(), 3);
    EXPECT_FALSE(window.Image3->pixmap().isNull());
    EXPECT_TRUE(window.Image3->toolTip().contains("QMLA@002.BMP"));
    EXPECT_NE(window.Image3->pixmap().toImage(), window.Image2->pixmap().toImage());

    QTest::mouseClick(window.Image3, Qt::LeftButton);
    ASSERT_EQ(errorBoxes().size(), 1u);
    EXPECT_TRUE(errorBoxes()[0].text.contains("QMLA@002.BMP"));
    EXPECT_TRUE(window.Button4->isHidden());
    EXPECT_NE(window.currentFile, inStellmar("QMLA@002.BMP"));

    window.DEL2->trigger();
    EXPECT_EQ(filesIn(stellmar), QStringList({"QMLA@001.BMP", "QMLA@003.BMP"}));
    EXPECT_EQ(window.thumbCount, 2);
}

TEST_F(QueueWindow, ManualArrivalsSealFolderFirstThenImportsNumberedDownward)
{
    const QByteArray seal = sealBmp(16, 16, 1200, 24);
    writeFile(inStellmar("SEAL@123.BMP"), seal);
    writeFile(inTorwick("ABCDEFGH.BMP"), sealBmp(24, 16, 300, 5));
    writeFile(inTorwick("IJKLMNOP.BMP"), sealBmp(32, 16, 300, 5));

    tick();  // first sighting: every arrival waits one tick
    EXPECT_EQ(filesIn(stellmar), QStringList({"SEAL@123.BMP"}));

    tick();
    EXPECT_EQ(filesIn(stellmar), QStringList({"QMLA@123.BMP"}));
    EXPECT_EQ(readFile(inStellmar("QMLA@123.BMP")), seal);
    EXPECT_EQ(filesIn(torwick).size(), 2);
    EXPECT_EQ(window.thumbCount, 1);

    tick();
    EXPECT_EQ(filesIn(stellmar), QStringList({"QMLA@123.BMP", "QMLA@999.BMP"}));
    const QByteArray imported = readFile(inStellmar("QMLA@999.BMP"));
    EXPECT_EQ(imported.mid(38, 8), QByteArray::fromHex("2003000000000000"));
    EXPECT_EQ(imported.mid(46), sealBmp(24, 16, 300, 5).mid(46));

    tick();
    EXPECT_EQ(filesIn(stellmar), QStringList({"QMLA@123.BMP", "QMLA@998.BMP", "QMLA@999.BMP"}));
    EXPECT_TRUE(filesIn(torwick).isEmpty());
    EXPECT_EQ(window.thumbCount, 3);
    EXPECT_EQ(window.nextImportNumber, 997);

    // A taken-in file: 800 dpi, inset 0.
    QTest::mouseClick(window.Image4, Qt::LeftButton);
    ASSERT_EQ(window.currentFile, inStellmar("QMLA@999.BMP"));
    EXPECT_DOUBLE_EQ(window.sealWidth, 24 * 25.4 / 800);
    EXPECT_DOUBLE_EQ(window.edgeInset, 0.0);
}

TEST_F(QueueWindow, ImportNumbersWrapFromZeroTo999)
{
    window.nextImportNumber = 1;
    for (const char *expected : {"QMLA@001.BMP", "QMLA@000.BMP"}) {
        writeFile(inTorwick("ABCDEFGH.BMP"), sealBmp(16, 16, 300, 5));
        tick(2);
        EXPECT_TRUE(QFile::exists(inStellmar(QString::fromLatin1(expected)))) << expected;
    }
    EXPECT_EQ(window.nextImportNumber, 999);
}

TEST_F(QueueWindow, ImportOntoAnExistingQueueFileFailsAndTakesTheNextNumber)
{
    const QByteArray queued = sealBmp(8, 8, 600, 1);
    writeFile(inStellmar("QMLA@999.BMP"), queued);
    writeFile(inTorwick("ABCDEFGH.BMP"), sealBmp(16, 16, 300, 5));

    tick(2);
    EXPECT_EQ(readFile(inStellmar("QMLA@999.BMP")), queued);
    ASSERT_TRUE(QFile::exists(inTorwick("ABCDEFGH.BMP")));
    EXPECT_EQ(readFile(inTorwick("ABCDEFGH.BMP")).mid(38, 8), QByteArray::fromHex("2003000000000000"));
    EXPECT_EQ(window.nextImportNumber, 998);

    tick();
    EXPECT_FALSE(QFile::exists(inTorwick("ABCDEFGH.BMP")));
    EXPECT_EQ(readFile(inStellmar("QMLA@998.BMP")).mid(38, 8), QByteArray::fromHex("2003000000000000"));
    EXPECT_EQ(readFile(inStellmar("QMLA@999.BMP")), queued);
}

// SEAL@123.BMP cannot become QMLA@123.BMP while that queue file exists; it
// waits untouched and does not hold up the arrivals behind it.
TEST_F(QueueWindow, ArrivalWhoseQueueNameIsTakenWaitsWithoutBlockingOthers)
{
    queueFile("QMLA@123.BMP", 8);
    const QByteArray waiting = sealBmp(16, 16, 600, 3);
    writeFile(inStellmar("SEAL@123.BMP"), waiting);
    queueFile("SEAL@124.BMP");

    tick(2);
    EXPECT_EQ(filesIn(stellmar), QStringList({"QMLA@123.BMP", "QMLA@124.BMP", "SEAL@123.BMP"}));
    EXPECT_EQ(readFile(inStellmar("SEAL@123.BMP")), waiting);

    QFile::remove(inStellmar("QMLA@123.BMP"));
    tick();
    EXPECT_EQ(readFile(inStellmar("QMLA@123.BMP")), waiting);
}

TEST_F(QueueWindow, ArrivalStillBeingWrittenIsLeftForALaterTick)
{
    const QByteArray whole = sealBmp(64, 64, 600, 3);
    writeFile(inStellmar("SEAL@123.BMP"), whole.left(100));

    tick(3);  // resting, but short of the size its header states
    EXPECT_EQ(filesIn(stellmar), QStringList({"SEAL@123.BMP"}));

    writeFile(inStellmar("SEAL@123.BMP"), whole);
    tick();  // grown since the last tick
    EXPECT_EQ(filesIn(stellmar), QStringList({"SEAL@123.BMP"}));
    tick();
    EXPECT_EQ(filesIn(stellmar), QStringList({"QMLA@123.BMP"}));
    EXPECT_EQ(readFile(inStellmar("QMLA@123.BMP")), whole);
    EXPECT_TRUE(errorBoxes().empty());
}

// An arrival too short to hold a BMP header is taken once it has stalled,
// like any file its writer gave up on: it enters the queue, where its
// thumbnail shows that it cannot be read.
TEST_F(QueueWindow, TinyArrivalStallsIntoTheQueueAsAnUnreadableThumbnail)
{
    writeFile(inStellmar("SEAL@000.BMP"), "");
    tick(qm::panel::kStalledTicks);
    EXPECT_EQ(filesIn(stellmar), QStringList({"SEAL@000.BMP"})) << "its writer may still come back";

    tick();
    EXPECT_EQ(filesIn(stellmar), QStringList({"QMLA@000.BMP"}));
    ASSERT_EQ(window.thumbCount, 1);
    EXPECT_TRUE(window.Image2->toolTip().contains("QMLA@000.BMP"));
    EXPECT_TRUE(errorBoxes().empty());
}

#ifndef Q_OS_WIN
// A name whose bytes are not valid in the system's encoding cannot be
// opened or renamed under any name the program can build: the operator is
// told once, with the bytes escaped, and the other arrivals go on.
TEST_F(QueueWindow, ANameNoPathReachesIsReportedOnceAndLeftAlone)
{
    const QByteArray image = sealBmp(16, 16, 400, 2);
    writeFileNamedInBytes(stellmar, "SEAL@\xff\xfe\xfd.BMP", image);
    queueFile("SEAL@001.BMP");

    tick();
    ASSERT_EQ(errorBoxes().size(), 1u);
    EXPECT_TRUE(errorBoxes()[0].text.contains(stellmar + "/SEAL@\\xff\\xfe\\xfd.BMP")) << errorBoxes()[0].text.toStdString();
    EXPECT_TRUE(window.Memo1->toPlainText().contains("SEAL@\\xff\\xfe\\xfd.BMP"));

    tick(3);
    EXPECT_EQ(errorBoxes().size(), 1u);
    EXPECT_EQ(filesIn(stellmar), QStringList({"QMLA@001.BMP"}));
    EXPECT_TRUE(std::ifstream(QFile::encodeName(stellmar).toStdString() + "/SEAL@\xff\xfe\xfd.BMP").good())
        << "left where it is";
}
#endif

// The import folder without an arrival folder to move into: the import is
// reported once with the reason and left alone, not retried under a new
// number at every tick; once it changes it is taken afresh.
TEST_F(QueueWindow, ImportThatCannotBeMovedIsReportedOnceUntilItChanges)
{
    ASSERT_TRUE(QDir(stellmar).removeRecursively());
    writeFile(inTorwick("ABCDEFGH.BMP"), sealBmp(16, 16, 400, 2));

    tick(2);
    ASSERT_EQ(errorBoxes().size(), 1u);
    EXPECT_TRUE(errorBoxes()[0].text.contains("ABCDEFGH.BMP")) << errorBoxes()[0].text.toStdString();
    tick(3);
    EXPECT_EQ(errorBoxes().size(), 1u);
    EXPECT_EQ(filesIn(torwick), QStringList({"ABCDEFGH.BMP"}));
    EXPECT_EQ(window.nextImportNumber, 998) << "one number used, not one per tick";

    ASSERT_TRUE(QDir().mkpath(stellmar));
    const QByteArray rewritten = sealBmp(40, 16, 400, 2);  // another size: a rewrite within the same clock tick keeps the time
    writeFile(inTorwick("ABCDEFGH.BMP"), rewritten);
    tick(2);
    EXPECT_TRUE(filesIn(torwick).isEmpty());
    EXPECT_EQ(readFile(inStellmar("QMLA@998.BMP")).size(), rewritten.size());
    EXPECT_EQ(errorBoxes().size(), 1u);
}

TEST_F(QueueWindow, TickWhileBusyChangesNothing)
{
    queueFile("SEAL@123.BMP");
    tick();
    const int idle = window.idleTicks;

    window.queueBusy = 1;
    tick(3);
    EXPECT_EQ(filesIn(stellmar), QStringList({"SEAL@123.BMP"}));
    QFile::remove(inStellmar("SEAL@123.BMP"));
    tick(3);
    EXPECT_EQ(window.idleTicks, idle);
    EXPECT_EQ(window.queueBusy, 1);

    window.queueBusy = 0;
    tick();
    EXPECT_EQ(window.idleTicks, idle + 1);
}

TEST_F(QueueWindow, ModeButtonsRecordTheChoiceAndAutomaticModeHidesTheRow)
{
    queueFile("QMLA@001.BMP");
    window.FormActivate();
    ASSERT_EQ(shownThumbnails(), 1);

    window.settingsDirty = false;
    window.RadioButton1->click();
    EXPECT_EQ(window.autoMode, 1);
    EXPECT_TRUE(window.settingsDirty);

    // A refresh while an automatic job waits in its prompt only hides the row.
    window.queueBusy = 1;
    window.FormActivate();
    EXPECT_EQ(shownThumbnails(), 0);
    EXPECT_EQ(window.queueBusy, 1);

    window.settingsDirty = false;
    window.RadioButton2->click();
    EXPECT_EQ(window.autoMode, 0);
    EXPECT_TRUE(window.settingsDirty);
    window.FormActivate();
    EXPECT_EQ(shownThumbnails(), 1);
    EXPECT_EQ(window.queueBusy, 0);
}

class AutomaticMode : public QueueWindow {
protected:
    void SetUp() override
    {
        QueueWindow::SetUp();
        attachMachine();  // a job that reaches no machine is not engraved
        window.RadioButton1->setChecked(true);
    }

    // Drops an arrival and ticks until it is taken (it waits one tick first).
    void engraveArrival(const QString &name)
    {
        queueFile(name);
        tick(2);
        ASSERT_FALSE(QFile::exists(inStellmar(name))) << name.toStdString();
    }
};

TEST_F(AutomaticMode, PromptWhenAtMost20EmptyTicksPassedSinceThePreviousJob)
{
    ASSERT_EQ(window.idleTicks, 20);
    engraveArrival("SEAL@001.BMP");
    EXPECT_EQ(promptCount(), 1) << "the first job after start-up, without an empty tick";
    EXPECT_EQ(window.idleTicks, 0);
    EXPECT_TRUE(filesIn(stellmar).isEmpty());

    tick(20);
    engraveArrival("SEAL@002.BMP");
    EXPECT_EQ(promptCount(), 2);

    tick(21);
    engraveArrival("SEAL@003.BMP");
    EXPECT_EQ(promptCount(), 2);
    EXPECT_TRUE(filesIn(stellmar).isEmpty());
    EXPECT_TRUE(errorBoxes().empty());
}

// The prompt is modal and the timer goes on ticking while it is open; those
// ticks, and the refresh when the window is activated again, wait for the job.
TEST_F(AutomaticMode, TicksWhileThePromptIsOpenLeaveTheQueueToTheJob)
{
    queueFile("SEAL@001.BMP");
    queueFile("SEAL@002.BMP");
    tick();
    std::vector<int> busyInPrompt;
    boxes.onBox = [this, &busyInPrompt] {
        tick(2);
        window.FormActivate();
        busyInPrompt.push_back(window.queueBusy);
    };

    tick();
    EXPECT_EQ(promptCount(), 1);
    EXPECT_EQ(busyInPrompt, std::vector<int>({1}));
    EXPECT_EQ(filesIn(stellmar), QStringList({"SEAL@002.BMP"}));
    EXPECT_EQ(window.queueBusy, 0);
    EXPECT_EQ(window.idleTicks, 0);
}

// The prompt takes the window's focus while the operator is typing a
// reference point: the job engraves at the calibrated jig point, not at the
// half-typed one.
TEST_F(AutomaticMode, PromptWhileTypingAReferencePointEngravesAtTheCalibratedPoint)
{
    showWindow();
    window.Edit1->setFocus();
    window.Edit1->clear();
    QTest::keyClicks(window.Edit1, QStringLiteral("1"));
    const double calibrated = window.jigX[window.positionType];
    // A modal box becomes the active window until it is closed.
    boxes.onBox = [this] { qmtest::activateAnotherWindowBriefly(window); };

    engraveArrival("SEAL@001.BMP");
    ASSERT_EQ(promptCount(), 1);
    EXPECT_EQ(window.jigX[window.positionType], calibrated);
    EXPECT_DOUBLE_EQ(window.originX, calibrated - window.sealWidth * 0.5);
}

TEST_F(AutomaticMode, ImportIsStampedEngravedAndDeleted)
{
    writeFile(inTorwick("ABCDEFGH.BMP"), sealBmp(16, 16, 300, 5, [](int x, int) { return x < 4; }));
    tick(2);
    EXPECT_TRUE(filesIn(torwick).isEmpty());
    EXPECT_TRUE(filesIn(stellmar).isEmpty()) << "nothing passes through the queue";
    EXPECT_DOUBLE_EQ(window.sealWidth, 16 * 25.4 / 800);
    EXPECT_EQ(window.nextImportNumber, 999);
}

// A file that cannot be engraved is reported once and renamed aside with its
// contents, so that later ticks pass it by; the arrivals behind it go on.
TEST_F(AutomaticMode, ArrivalThatCannotBeEngravedIsReportedOnceAndSetAside)
{
    const QByteArray junk("no bitmap at all");
    const QByteArray noResolution = sealBmp(16, 16, 0, 5);
    writeFile(inStellmar("SEAL@001.BMP"), junk);
    writeFile(inStellmar("SEAL@002.BMP"), noResolution);
    writeFile(inStellmar("SEAL@002.BMP.rejected"), "an earlier one");

    tick(2);
    ASSERT_EQ(errorBoxes().size(), 1u);
    EXPECT_TRUE(errorBoxes()[0].text.contains("SEAL@001.BMP"));
    EXPECT_EQ(readFile(inStellmar("SEAL@001.BMP.rejected")), junk);

    tick();
    ASSERT_EQ(errorBoxes().size(), 2u);
    EXPECT_TRUE(errorBoxes()[1].text.contains("SEAL@002.BMP"));
    EXPECT_TRUE(errorBoxes()[1].text.contains("dpi"));
    EXPECT_EQ(readFile(inStellmar("SEAL@002.BMP.rejected.2")), noResolution);
    EXPECT_EQ(readFile(inStellmar("SEAL@002.BMP.rejected")), "an earlier one");

    tick(3);
    EXPECT_EQ(errorBoxes().size(), 2u);
    EXPECT_EQ(promptCount(), 0);
    EXPECT_EQ(window.queueBusy, 0);
    EXPECT_EQ(window.idleTicks, 23) << "the set-aside files are no arrivals";

    engraveArrival("SEAL@003.BMP");
    EXPECT_EQ(errorBoxes().size(), 2u);
}

// A good file that the job refuses (here: no encoder library to send it) is
// set aside unchanged and not taken again; one box says why and where it went.
TEST_F(AutomaticMode, ArrivalTheJobRefusesIsSetAsideAfterOneReport)
{
    window.moveToFn = nullptr;
    queueFile("SEAL@001.BMP");
    const QByteArray original = readFile(inStellmar("SEAL@001.BMP"));

    tick(5);
    ASSERT_EQ(errorBoxes().size(), 1u);
    EXPECT_TRUE(errorBoxes()[0].text.contains("QmParam")) << errorBoxes()[0].text.toStdString();
    EXPECT_TRUE(errorBoxes()[0].text.contains("SEAL@001.BMP.rejected")) << errorBoxes()[0].text.toStdString();
    EXPECT_EQ(filesIn(stellmar), QStringList({"SEAL@001.BMP.rejected"}));
    EXPECT_EQ(readFile(inStellmar("SEAL@001.BMP.rejected")), original);
    EXPECT_EQ(promptCount(), 0);
}

TEST_F(AutomaticMode, ArrivalThatStoppedShortOfItsSizeIsReportedOnceItStalls)
{
    const QByteArray cutShort = sealBmp(64, 64, 600, 3).left(100);
    writeFile(inStellmar("SEAL@001.BMP"), cutShort);

    tick(qm::panel::kStalledTicks);
    EXPECT_TRUE(errorBoxes().empty()) << "still waiting for its writer";
    EXPECT_EQ(filesIn(stellmar), QStringList({"SEAL@001.BMP"}));

    tick();
    ASSERT_EQ(errorBoxes().size(), 1u);
    EXPECT_TRUE(errorBoxes()[0].text.contains("SEAL@001.BMP"));
    EXPECT_EQ(readFile(inStellmar("SEAL@001.BMP.rejected")), cutShort);
    EXPECT_EQ(promptCount(), 0);
}

// Files of 0 to 5 bytes under arrival names are taken once they stall and
// refused as any bad file: one message each, then set aside.
TEST_F(AutomaticMode, TinyArrivalsAreRefusedOnceTheyStall)
{
    const QByteArray tiny[] = {QByteArray(), QByteArray("B"), QByteArray("BM\x10\0\0", 5)};
    for (int i = 0; i < 3; ++i)
        writeFile(inStellmar(QStringLiteral("SEAL@00%1.BMP").arg(i)), tiny[i]);
    writeFile(inTorwick("ABCDEFGH.BMP"), "BMx");

    tick(qm::panel::kStalledTicks);
    EXPECT_TRUE(errorBoxes().empty());

    tick(4);
    const auto reports = errorBoxes();
    ASSERT_EQ(reports.size(), 4u);
    for (const char *name : {"SEAL@000.BMP", "SEAL@001.BMP", "SEAL@002.BMP", "ABCDEFGH.BMP"}) {
        const bool reported = std::any_of(reports.begin(), reports.end(),
                                          [name](const auto &box) { return box.text.contains(name); });
        EXPECT_TRUE(reported) << name;
    }
    EXPECT_EQ(filesIn(stellmar),
              QStringList({"SEAL@000.BMP.rejected", "SEAL@001.BMP.rejected", "SEAL@002.BMP.rejected"}));
    EXPECT_EQ(readFile(inStellmar("SEAL@002.BMP.rejected")), tiny[2]);
    EXPECT_EQ(filesIn(torwick), QStringList({"ABCDEFGH.BMP.rejected"}));

    tick(3);
    EXPECT_EQ(errorBoxes().size(), 4u);
    EXPECT_EQ(promptCount(), 0);
}

}  // namespace
