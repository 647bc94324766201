// Start-up and shutdown of the main window: the settings it reads and
// writes, the failures that end start-up, the stale arrivals it removes and
// the first line of its log.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QRadioButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <unistd.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "window/message_boxes.h"
#include "window/program.h"
#include "window/window_dump.h"
#include "window/main_window.h"
#include "panel/file_sweep.h"
#include "support/window_fixture.h"
#include "support/pty.h"
#include "support/test_env.h"

namespace {

// Opens and closes real main windows over a store file and an arrival folder that a test may
// prepare first, then compares the fields, the recorded boxes and the bytes of the file.
// Construction reads the store, writes defaults on a first run and sweeps old arrivals;
// destruction saves, which is why several tests reset the window before reading the file. The
// fixture clears both places around each test. Loading of the encoder library depends on where the
// program lies, so it is checked through a probe run as a separate process. This header opens both
// the stores written and the full texts expected.
const QByteArray kStoreHeader =
    "Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\Software\\Velquist\\QmLaser]\n";

// A search backwards from position 0 can match only at position 0, so this compares the prefix and
// never scans the rest of the text.
bool startsWith(const std::string &text, const std::string &prefix)
{
    return text.rfind(prefix, 0) == 0;
}

// Each test builds its windows itself: some write the store first, some
// expect the construction to fail.
class WindowTest : public ::testing::Test {
protected:
    // Clearing before the test as well as after it keeps out what an interrupted run left behind.
    void SetUp() override { clearFolders(); }
    void TearDown() override { clearFolders(); }

    // A fresh store and an empty arrival folder.
    static void clearFolders()
    {
        // The store's place can hold a folder or, after blockStore(), a plain file. Each of the
        // two calls removes one kind and leaves the other alone.
        QDir(storeFolder()).removeRecursively();
        QFile::remove(storeFolder());
        QDir(arrivalFolder()).removeRecursively();
    }
    // An exception thrown by the constructor passes through to the caller. The timer is stopped
    // before the window is handed over, so a test that processes events gets no tick.
    static std::unique_ptr<TQmLaserForm1> openWindow()
    {
        auto window = std::make_unique<TQmLaserForm1>();
        window->Timer1->stop();
        return window;
    }
    static QString storeFolder() { return QString::fromStdString(qmtest::configRoot()) + QStringLiteral("/Velquist"); }
    static QString storePath() { return storeFolder() + QStringLiteral("/QmLaser.reg"); }
    static QString arrivalFolder() { return QString::fromStdString(qmtest::driveRoot()) + QStringLiteral("/STELLMAR"); }

    // Replaces the whole store with the header and these lines, each of which must bring its own
    // newline. Values left out are absent from the file, as on a first run. A failed ASSERT here
    // returns from this helper only; the calling test goes on.
    static void writeStore(const QByteArray &valueLines)
    {
        QDir().mkpath(storeFolder());
        QFile file(storePath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(kStoreHeader + valueLines);
    }
    // A missing file reads as empty, so a comparison with expected content fails instead of the
    // test breaking off.
    static QByteArray readStore()
    {
        QFile file(storePath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // A file where the store's folder belongs: no write can succeed.
    static void blockStore()
    {
        // The folder has to go first, as a file cannot be created under a name that a directory
        // holds.
        QDir(storeFolder()).removeRecursively();
        QFile blocker(storeFolder());
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    }

    // A member of the fixture, so it exists before the test body builds a window and is still
    // there when the body's windows are destroyed.
    qmtest::RecordedBoxes boxes;
};

// The store is read while the window is still open, so these values come from start-up and not
// from the save at closing.
TEST_F(WindowTest, FirstRunStoresEveryDefaultAndShowsThem)
{
    auto window = openWindow();

    // The numbers are hexadecimal: Speed 64 is the 100 shown in Edit3, Power 1e the 30 in Edit4
    // and LowPower 14 the 20 in Edit5.
    EXPECT_EQ(readStore(), kStoreHeader + "\"Auto Mode\"=dword:00000000\n"
                                          "\"Serial Port\"=dword:00000002\n"
                                          "\"Position Type\"=dword:00000004\n"
                                          "\"Seal Size\"=dword:00000004\n"
                                          "\"Speed\"=dword:00000064\n"
                                          "\"Power\"=dword:0000001e\n"
                                          "\"LowPower\"=dword:00000014\n"
                                          "\"Power100\"=dword:00000032\n"
                                          "\"Power255\"=dword:00000064\n"
                                          "\"HomeXposn\"=dword:00000032\n"
                                          "\"HomeYposn\"=dword:00000032\n"
                                          "\"GradeMode\"=dword:00000000\n"
                                          "\"Double Speed\"=dword:00000000\n"
                                          "\"XPosition0\"=\"100\"\n\"YPosition0\"=\"100\"\n"
                                          "\"XPosition1\"=\"101\"\n\"YPosition1\"=\"101\"\n"
                                          "\"XPosition2\"=\"102\"\n\"YPosition2\"=\"102\"\n"
                                          "\"XPosition3\"=\"103\"\n\"YPosition3\"=\"103\"\n"
                                          "\"XPosition4\"=\"104\"\n\"YPosition4\"=\"104\"\n"
                                          "\"XPosition5\"=\"105\"\n\"YPosition5\"=\"105\"\n"
                                          "\"XPosition6\"=\"106\"\n\"YPosition6\"=\"106\"\n"
                                          "\"XPosition7\"=\"107\"\n\"YPosition7\"=\"107\"\n"
                                          "\"XPosition8\"=\"108\"\n\"YPosition8\"=\"108\"\n"
                                          "\"Test Pitch\"=\"0.05\"\n"
                                          "\"GradeWidth\"=\"0.50\"\n"
                                          "\"Serial Port Name\"=\"\"\n\n");

    // Position Type 4 selects XPosition4 and YPosition4. They are stored as "104" and shown with
    // two decimals.
    EXPECT_EQ(window->Edit1->text(), QStringLiteral("104.00"));
    EXPECT_EQ(window->Edit2->text(), QStringLiteral("104.00"));
    const std::pair<QLineEdit *, const char *> shown[] = {
        {window->Edit3, "100"}, {window->Edit4, "30"},  {window->Edit5, "20"},   {window->Edit6, "0.05"},
        {window->Edit7, "0.50"}, {window->Edit8, "100"}, {window->Edit9, "50"}, {window->Edit10, "50"},
        {window->Edit11, "50"},
    };
    for (const auto &[edit, text] : shown)
        EXPECT_EQ(edit->text(), QLatin1String(text)) << edit->objectName().toStdString();
    // The stored index counts from zero, so 2 is the third item, COM3.
    EXPECT_EQ(window->ComboBox1->currentText(), QStringLiteral("COM3"));
    EXPECT_TRUE(window->RadioButton2->isChecked());
    EXPECT_TRUE(window->RadioButton12->isChecked());
    // isHidden() tells whether the control itself was hidden. isVisible() would be false for every
    // control here, because the window is never shown.
    EXPECT_TRUE(window->Edit7->isHidden());
    EXPECT_FALSE(window->DoubleSpeedR->isChecked());
    EXPECT_EQ(window->positionType, 4);

    EXPECT_TRUE(window->Memo1->isHidden());
    EXPECT_FALSE(window->Image1->isHidden());
    EXPECT_EQ(window->PageControl1->currentWidget(), window->TabSheet1);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(WindowTest, StartedTimerTicksEveryThreeSeconds)
{
    // Built directly, because openWindow() would already have stopped the timer.
    TQmLaserForm1 window;
    EXPECT_TRUE(window.Timer1->isActive());
    EXPECT_EQ(window.Timer1->interval(), 3000);
    window.Timer1->stop();
}

// The save differs from the first-run defaults in order and format: Speed comes after the Home
// values instead of before Power, and positions gain two decimals ("100" becomes "100.00"). That
// is why the expected text is written out a second time.
TEST_F(WindowTest, ClosingWithoutChangesRewritesEveryValueInSaveOrder)
{
    auto window = openWindow();
    QFile::remove(storePath());  // so that the file shows exactly what the close writes
    // Destroying the window triggers the save; the file removed above exists again only because of
    // it.
    window.reset();

    EXPECT_EQ(readStore(), kStoreHeader + "\"Auto Mode\"=dword:00000000\n"
                                          "\"Serial Port\"=dword:00000002\n"
                                          "\"Position Type\"=dword:00000004\n"
                                          "\"Seal Size\"=dword:00000004\n"
                                          "\"Power\"=dword:0000001e\n"
                                          "\"LowPower\"=dword:00000014\n"
                                          "\"Power100\"=dword:00000032\n"
                                          "\"Power255\"=dword:00000064\n"
                                          "\"HomeXposn\"=dword:00000032\n"
                                          "\"HomeYposn\"=dword:00000032\n"
                                          "\"Speed\"=dword:00000064\n"
                                          "\"GradeMode\"=dword:00000000\n"
                                          "\"Double Speed\"=dword:00000000\n"
                                          "\"XPosition0\"=\"100.00\"\n\"YPosition0\"=\"100.00\"\n"
                                          "\"XPosition1\"=\"101.00\"\n\"YPosition1\"=\"101.00\"\n"
                                          "\"XPosition2\"=\"102.00\"\n\"YPosition2\"=\"102.00\"\n"
                                          "\"XPosition3\"=\"103.00\"\n\"YPosition3\"=\"103.00\"\n"
                                          "\"XPosition4\"=\"104.00\"\n\"YPosition4\"=\"104.00\"\n"
                                          "\"XPosition5\"=\"105.00\"\n\"YPosition5\"=\"105.00\"\n"
                                          "\"XPosition6\"=\"106.00\"\n\"YPosition6\"=\"106.00\"\n"
                                          "\"XPosition7\"=\"107.00\"\n\"YPosition7\"=\"107.00\"\n"
                                          "\"XPosition8\"=\"108.00\"\n\"YPosition8\"=\"108.00\"\n"
                                          "\"Test Pitch\"=\"0.05\"\n"
                                          "\"GradeWidth\"=\"0.50\"\n"
                                          "\"Serial Port Name\"=\"\"\n\n");
    EXPECT_TRUE(boxes.empty());
}

// Decimal values for Power255 and Power100, in that order. In {40, 60} the first is below the
// second, in {120, 30} it is above 100; both pairs come out as the defaults 100 and 50.
struct SlopeRepair {
    int stored255, stored100;
};

class StoredSlopePowers : public WindowTest, public ::testing::WithParamInterface<SlopeRepair> {};

TEST_P(StoredSlopePowers, AreRepairedAtStartAndRewrittenAtTheNextSave)
{
    // Writes each number as eight hexadecimal digits, padded with zeros. For {40, 60} the lines
    // are Power100 0000003c and Power255 00000028, in the order in which the window saves them, so
    // the same text can be looked for later.
    const QByteArray stored = QStringLiteral("\"Power100\"=dword:%1\n\"Power255\"=dword:%2\n")
                                  .arg(GetParam().stored100, 8, 16, QLatin1Char('0'))
                                  .arg(GetParam().stored255, 8, 16, QLatin1Char('0'))
                                  .toLatin1();
    writeStore(stored);
    auto window = openWindow();
    EXPECT_EQ(window->Edit8->text(), QStringLiteral("100"));
    EXPECT_EQ(window->Edit9->text(), QStringLiteral("50"));
    // The store already holds both values, so start-up has no default to write for them and the
    // repaired numbers live only in the window.
    EXPECT_TRUE(readStore().contains(stored)) << "repairs are not written at start";

    window.reset();
    // Hexadecimal 32 and 64 are the repaired 50 and 100.
    EXPECT_TRUE(readStore().contains("\"Power100\"=dword:00000032\n\"Power255\"=dword:00000064\n"));
}

INSTANTIATE_TEST_SUITE_P(Stored, StoredSlopePowers,
                         ::testing::Values(SlopeRepair{40, 60}, SlopeRepair{120, 30}),
                         [](const auto &info) {
                             // Test names may hold only letters and digits, hence a form such as
                             // Bottom40Ridge60.
                             return "Bottom" + std::to_string(info.param.stored255) + "Ridge" +
                                    std::to_string(info.param.stored100);
                         });

// Three forms of one value are told apart: the window's variable keeps the number as read, the
// field shows it with two decimals, and the save writes the two-decimal form.
TEST_F(WindowTest, StoredTextIsReadAsItsLeadingNumber)
{
    // Position type 3 makes point 3 the one shown in Edit1 and Edit2. Its y has no leading number
    // and so reads as 0; " 7.5 mm" reads as 7.5, the space before it and the unit after it being
    // passed over.
    writeStore("\"Position Type\"=dword:00000003\n"
               "\"XPosition3\"=\"123.456\"\n"
               "\"YPosition3\"=\"abc\"\n"
               "\"XPosition5\"=\" 7.5 mm\"\n"
               "\"Test Pitch\"=\"0.123\"\n");
    auto window = openWindow();
    EXPECT_DOUBLE_EQ(window->jigX[3], 123.456);
    EXPECT_DOUBLE_EQ(window->jigY[3], 0.0);
    EXPECT_DOUBLE_EQ(window->jigX[5], 7.5);
    EXPECT_EQ(window->Edit1->text(), QStringLiteral("123.46"));
    EXPECT_EQ(window->Edit2->text(), QStringLiteral("0.00"));
    EXPECT_EQ(window->Edit6->text(), QStringLiteral("0.12"));
    EXPECT_DOUBLE_EQ(window->testPitch, 0.123);

    window.reset();
    const QByteArray saved = readStore();
    // 123.456 has become 123.46 and the pitch 0.123 has become 0.12, so the next start reads the
    // rounded numbers.
    EXPECT_TRUE(saved.contains("\"XPosition3\"=\"123.46\"\n\"YPosition3\"=\"0.00\"\n")) << saved.constData();
    EXPECT_TRUE(saved.contains("\"Test Pitch\"=\"0.12\"\n")) << saved.constData();
}

TEST_F(WindowTest, StoredChoicesOutsideTheirListsSelectNothingAndIndexNothing)
{
    // Each value lies outside its list: 2a is 42, ffffffff is -1 as a signed number, and 7 matches
    // none of the three engraving modes.
    writeStore("\"Serial Port\"=dword:0000002a\n"
               "\"Position Type\"=dword:ffffffff\n"
               "\"GradeMode\"=dword:00000007\n");
    auto window = openWindow();
    EXPECT_EQ(window->ComboBox1->currentIndex(), -1);
    EXPECT_EQ(window->ComboBox1->currentText(), QString());
    EXPECT_EQ(window->serialPortIndex, 42) << "kept as stored; the operator picks a port";
    // Unlike the port index, a position type outside 0 to 8 is replaced, because it picks an entry
    // of the jig arrays.
    EXPECT_EQ(window->positionType, 4) << "only the nine jig points can be the reference";
    EXPECT_EQ(window->Edit1->text(), QStringLiteral("104.00"));
    EXPECT_TRUE(window->RadioButton7->isChecked());
    // With the default point at 104, a seal 20 wide would have its origin at 94.
    EXPECT_DOUBLE_EQ(window->originX, 104.0 - window->sealWidth / 2);  // the seal held by its centre
    EXPECT_DOUBLE_EQ(window->originY, 104.0 - window->sealHeight / 2);
    EXPECT_FALSE(window->RadioButton12->isChecked() || window->RadioButton13->isChecked() ||
                 window->RadioButton14->isChecked());

    window.reset();
    // The replacement reaches the store at closing, so the next start finds a usable type.
    EXPECT_TRUE(readStore().contains("\"Position Type\"=dword:00000004\n"));
}

// The counterpart of the first-run test: mode 2 checks RadioButton14 and brings out the slope
// fields, which mode 0 keeps hidden.
TEST_F(WindowTest, StoredModesCheckTheirRadioButtons)
{
    writeStore("\"Auto Mode\"=dword:00000001\n\"GradeMode\"=dword:00000002\n\"Double Speed\"=dword:00000001\n");
    auto window = openWindow();
    EXPECT_TRUE(window->RadioButton1->isChecked());
    EXPECT_TRUE(window->RadioButton14->isChecked());
    EXPECT_FALSE(window->Edit7->isHidden());
    EXPECT_FALSE(window->Label8->isHidden());
    EXPECT_TRUE(window->DoubleSpeedR->isChecked());
}

// An event filter that counts the windows shown while it is installed.
class ShownWindows : public QObject {
public:
    // A filter on the application object sees events before the widgets they are meant for, so
    // windows the test has no pointer to are counted as well.
    ShownWindows() { qApp->installEventFilter(this); }
    // Removed while this class's eventFilter() is still in place, before the base destructor runs.
    ~ShownWindows() override { qApp->removeEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The order of the checks matters: isWidgetType() makes the cast valid, and isWindow()
        // then leaves out child controls, which get Show events of their own.
        if (event->type() == QEvent::Show && watched->isWidgetType() && static_cast<QWidget *>(watched)->isWindow())
            ++count;
        // False lets the event go on to its receiver; true would swallow it and change what the
        // program does.
        return false;
    }
};

TEST_F(WindowTest, AValueOfTheWrongTypeEndsStartUpWithItsNameAndNoWindow)
{
    // Both directions of the mismatch: a number stored as text, and a text value stored as a
    // number.
    const std::pair<QByteArray, std::string> cases[] = {
        {"\"Speed\"=\"100\"\n", "Invalid data type for 'Speed'"},
        {"\"YPosition2\"=dword:00000066\n", "Invalid data type for 'YPosition2'"},
    };
    for (const auto &[stored, message] : cases) {
        // The cases share one SetUp(), so each clears the folders itself; otherwise the store of
        // the case before would still be there.
        clearFolders();
        writeStore(stored);
        try {
            TQmLaserForm1 window;
            // Reached only when the constructor returns, which means that the wrong type was
            // accepted.
            ADD_FAILURE() << "started with " << stored.constData();
        } catch (const std::runtime_error &failure) {
            EXPECT_TRUE(startsWith(failure.what(), message)) << failure.what();
        }

        // The program shows the error box and ends without a window.
        boxes.clear();
        // Installed just before the run, so that only windows shown by runProgram() are counted.
        ShownWindows shown;
        EXPECT_NE(qm::window::runProgram(*qApp), 0);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].kind, qm::window::BoxKind::Error);
        EXPECT_TRUE(startsWith(boxes[0].text.toStdString(), message)) << boxes[0].text.toStdString();
        EXPECT_EQ(shown.count, 0);
        // The failed start must not replace the value with a default, or the cause named in the
        // box could no longer be found in the store.
        EXPECT_TRUE(readStore().contains(stored)) << "the stored value is left for the operator to see";
    }
}

TEST_F(WindowTest, AStoreThatCannotBeWrittenEndsStartUp)
{
    blockStore();
    try {
        TQmLaserForm1 window;
        ADD_FAILURE() << "started without a store";
    } catch (const std::runtime_error &failure) {
        // Auto Mode is the first value in the store's order, so it is the one that meets the
        // blocked folder.
        EXPECT_TRUE(startsWith(failure.what(), "Failed to set data for 'Auto Mode'")) << failure.what();
    }
}

TEST_F(WindowTest, SavingClosesThePortUnlessAWriteFails)
{
    // Declared before the window and so destroyed after it: the window still has a live line when
    // it closes its port.
    qmtest::MachinePty machine;
    auto window = openWindow();
    window->ComboBox1->setEditText(QString::fromStdString(machine.path()));
    // Called again before the second case, because a successful save has closed the port by then.
    // The ASSERT leaves only the lambda, not the test.
    const auto openPort = [&window] {
        window->openPort();
        ASSERT_EQ(window->portOpen, 1);
    };

    // Nothing to write: the port is closed all the same.
    openPort();
    // With the flag down the save has no values to write, which leaves closing the port as its
    // only effect.
    window->settingsDirty = false;
    EXPECT_TRUE(window->saveSettings().ok());
    EXPECT_EQ(window->portOpen, 0);

    // A failed write stops the save: still dirty, port still open.
    openPort();
    window->settingsDirty = true;
    // This also deletes the store written at start-up, so what is read at the end comes from the
    // last save alone.
    blockStore();
    const qm::platform::Outcome saved = window->saveSettings();
    EXPECT_FALSE(saved.ok()) << "saved into a blocked store";
    EXPECT_TRUE(startsWith(saved.error.toStdString(), "Failed to set data for 'Auto Mode'"))
        << saved.error.toStdString();
    // The flag staying up is what lets a later save try again without a new change by the
    // operator.
    EXPECT_TRUE(window->settingsDirty);
    EXPECT_EQ(window->portOpen, 1);

    // Handlers get the failure in the error box instead.
    EXPECT_FALSE(window->saveSettingsOrReport());
    // Exactly one box: the direct saveSettings() call above returned its failure without showing
    // it, and only this call reported it.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(boxes[0].text.startsWith(QStringLiteral("Failed to set data for 'Auto Mode'")));

    // Once the store can be written again, everything is.
    QFile::remove(storeFolder());
    // settingsDirty is still set from the failed attempts, so this call writes the values and then
    // closes the port.
    EXPECT_TRUE(window->saveSettings().ok());
    EXPECT_FALSE(window->settingsDirty);
    EXPECT_EQ(window->portOpen, 0);
    // Thirteen numbers, from Auto Mode to Double Speed. The 21 texts are the 18 coordinates of
    // nine points, the pitch, the slope width and the port name.
    EXPECT_EQ(readStore().count("=dword:"), 13);
    EXPECT_EQ(readStore().count("=\""), 21);
}

TEST_F(WindowTest, StaleArrivalsAreDeletedAndTheQueueIsKept)
{
    QDir folder(arrivalFolder());
    ASSERT_TRUE(folder.mkpath(QStringLiteral(".")));
    for (const char *name : {"SEAL@001.BMP", "SEAL@002.BMP", "SEAL@017.BMP", "seal@018.bmp", "QMLA@001.BMP",
                             "SEAL@01.BMP", "SEAL@0001.BMP"}) {
        QFile file(folder.filePath(QLatin1String(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    ASSERT_TRUE(folder.mkdir(QStringLiteral("SEAL@003.BMP")));  // not a file: left alone

    auto window = openWindow();
    QStringList remaining = folder.entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    // The order expected below is by character, not by number: 0001 comes before 003, and 003
    // before 01.
    remaining.sort();
    EXPECT_EQ(remaining, QStringList({QStringLiteral("QMLA@001.BMP"), QStringLiteral("SEAL@0001.BMP"),
                                      QStringLiteral("SEAL@003.BMP"), QStringLiteral("SEAL@01.BMP")}));
    // The folder named like a seal is passed over from the start; it is not tried and then logged
    // as a failed deletion.
    EXPECT_FALSE(window->Memo1->toPlainText().contains(QString::fromUtf8("無法刪除")));
}

TEST_F(WindowTest, AnArrivalThatCannotBeDeletedIsSkippedAndNamed)
{
    QDir folder(arrivalFolder());
    ASSERT_TRUE(folder.mkpath(QStringLiteral(".")));
    for (const char *name : {"SEAL@001.BMP", "SEAL@002.BMP", "SEAL@017.BMP"}) {
        QFile file(folder.filePath(QLatin1String(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    // Stands in for the real removal and refuses one file. A filled error text makes the Outcome a
    // failure, so the case needs no file that is really locked and works for any user.
    const auto refuseOne = [](const QString &path) {
        if (path.endsWith(QStringLiteral("SEAL@002.BMP")))
            return qm::platform::Outcome{QStringLiteral("in use")};
        return qm::panel::removeFile(path);
    };
    // The refused name lies between two others, and both of those must be gone afterwards: one
    // failure does not end the sweep.
    const QStringList log = qm::panel::removeMatchingFiles(folder.path(), QStringLiteral("SEAL@???.BMP"), refuseOne);
    // The log holds failures only; the two successful deletions add no line.
    EXPECT_EQ(log, QStringList(QString::fromUtf8("無法刪除 %1：in use")
                                   .arg(QDir::toNativeSeparators(folder.filePath(QStringLiteral("SEAL@002.BMP"))))));
    EXPECT_EQ(folder.entryList(QDir::Files), QStringList(QStringLiteral("SEAL@002.BMP")));
}

TEST_F(WindowTest, StartUpGoesOnPastArrivalsThatCannotBeDeleted)
{
    // Only an unprivileged user can be kept from deleting by the folder's
    // permissions.
    if (geteuid() == 0)
        GTEST_SKIP() << "root deletes from a read-only folder";
    QDir folder(arrivalFolder());
    ASSERT_TRUE(folder.mkpath(QStringLiteral(".")));
    QFile arrival(folder.filePath(QStringLiteral("SEAL@002.BMP")));
    ASSERT_TRUE(arrival.open(QIODevice::WriteOnly));
    arrival.close();
    // Deleting a file needs write permission on its folder, not on the file. Read and execute
    // stay, so that the sweep can still list the arrival and try it.
    ASSERT_TRUE(QFile::setPermissions(folder.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    auto window = openWindow();
    // Given back before the check, so that TearDown() can empty the folder even when the check
    // fails.
    QFile::setPermissions(folder.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    EXPECT_TRUE(window->Memo1->toPlainText().contains(QString::fromUtf8("無法刪除 ") +
                                                    QDir::toNativeSeparators(folder.filePath(QStringLiteral("SEAL@002.BMP")))));
}

TEST_F(WindowTest, OperationsWithoutAnEntryPointAreSkippedAndLogged)
{
    auto window = openWindow();
    EXPECT_EQ(window->Memo1->toPlainText().split(QLatin1Char('\n')).value(0), QStringLiteral("QmParam.dll OK."));
    // The argument names the operation for the log line that is written when it has to be skipped.
    EXPECT_TRUE(window->encoderReady("測試雕刻"));

    // One missing entry point is enough for encoderReady() to refuse, though the library itself is
    // loaded.
    window->groupEndFn = nullptr;  // a library that lacks one name
    EXPECT_FALSE(window->encoderReady("測試雕刻"));
    // The refusal is the newest line of the log and carries the name passed in.
    EXPECT_EQ(window->Memo1->toPlainText().split(QLatin1Char('\n')).constLast(),
              QString::fromUtf8("QmParam.dll 未載入：略過測試雕刻"));
}

// The log of a window started by the probe program in `folder`, run in
// `workingFolder` (by default the build folder, which holds the encoder
// library) with `environment` (by default this process's).
QStringList probeLog(const QString &folder, const QString &workingFolder = QCoreApplication::applicationDirPath(),
                     const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment())
{
    // Runs the probe to its end and splits what it printed into lines. Where the library is looked
    // for depends on the program's own folder, so a window inside this test process could show
    // only one of the outcomes.
    QProcess probe;
    probe.setWorkingDirectory(workingFolder);
    probe.setProcessEnvironment(environment);
    probe.start(folder + QStringLiteral("/window_startup_log_probe"), {});
    // The first test covers a probe that cannot start or is still running after 60 seconds. The
    // failure text is returned as the first line, so it appears in the caller's failed comparison.
    if (!probe.waitForFinished(60000) || probe.exitStatus() != QProcess::NormalExit || probe.exitCode() != 0)
        return {QStringLiteral("probe failed: ") + QString::fromLocal8Bit(probe.readAllStandardError())};
    // The probe ends its output with a newline, which leaves an empty last entry; callers look at
    // value(0).
    return QString::fromUtf8(probe.readAllStandardOutput()).split(QLatin1Char('\n'));
}

// A copy of the probe program in a folder of its own, without the library.
QString probeWithoutLibrary(const QTemporaryDir &folder)
{
    // Copies only the executable, so the library does not come along. The result is the folder's
    // path, or empty when the copy fails, which callers must check. The folder belongs to the
    // caller and has to outlive the probe's run.
    const QString copy = folder.filePath(QStringLiteral("window_startup_log_probe"));
    if (!QFile::copy(QCoreApplication::applicationDirPath() + QStringLiteral("/window_startup_log_probe"), copy))
        return {};
    // Adds the owner's right to execute, without which the copy could not be started.
    QFile::setPermissions(copy, QFile::permissions(copy) | QFileDevice::ExeOwner);
    return folder.path();
}

TEST_F(WindowTest, TheLogOpensWithTheLibraryOutcome)
{
    const QString buildFolder = QCoreApplication::applicationDirPath();
    EXPECT_EQ(probeLog(buildFolder).value(0), QStringLiteral("QmParam.dll OK."));

    // The same program in a folder without the library: the library in the
    // working folder is not taken, and the window opens all the same.
    QTemporaryDir elsewhere;
    ASSERT_FALSE(probeWithoutLibrary(elsewhere).isEmpty());
    // The working folder is still the build folder, so the library was within reach and yet not
    // taken.
    EXPECT_EQ(probeLog(elsewhere.path()).value(0), QStringLiteral("QmParam.dll Error !!"));
}

// The library is looked up by full path only: beside the program wherever it
// is started from, and never in the working folder, even where the loader's
// search path names it (an empty entry in LD_LIBRARY_PATH).
TEST_F(WindowTest, TheLibraryIsLoadedByFullPathOnly)
{
    const QStringList folders = qm::platform::librarySearchFolders();
    ASSERT_FALSE(folders.isEmpty());
    // The program's own folder comes first, so a library beside the program wins over one in a
    // later folder.
    EXPECT_EQ(folders.first(), QCoreApplication::applicationDirPath());
    // A relative entry would be resolved against the working folder and let a library there be
    // loaded.
    for (const QString &folder : folders)
        EXPECT_TRUE(QDir::isAbsolutePath(folder)) << folder.toStdString();

    QTemporaryDir working;
    ASSERT_TRUE(working.isValid());
    // The working folder is empty at this point, so the library can only have come from beside the
    // program.
    EXPECT_EQ(probeLog(QCoreApplication::applicationDirPath(), working.path()).value(0).toStdString(),
              "QmParam.dll OK.")
        << "the program's folder is found from any working folder";

    // A library of that name in the working folder, under every name a
    // search by bare name would try.
    QDir buildFolder(QCoreApplication::applicationDirPath());
    // The built library's file name differs from platform to platform, so it is found by pattern
    // and then copied under each name.
    const QStringList built = buildFolder.entryList({QStringLiteral("*QmParam*")}, QDir::Files);
    ASSERT_FALSE(built.isEmpty());
    for (const QString &name : {QStringLiteral("libQmParam.so"), QStringLiteral("QmParam.so"),
                                QStringLiteral("libQmParam.dylib"), QStringLiteral("QmParam.dll")})
        ASSERT_TRUE(QFile::copy(buildFolder.filePath(built.first()), working.filePath(name)));
    QTemporaryDir elsewhere;
    ASSERT_FALSE(probeWithoutLibrary(elsewhere).isEmpty());
    // Starts from the current environment, so that the probe keeps the private folders and the
    // other settings it needs.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // A lone colon separates two empty entries, and the Linux loader reads an empty entry as the
    // working folder.
    environment.insert(QStringLiteral("LD_LIBRARY_PATH"), QStringLiteral(":"));
    // The same setting for the macOS loader.
    environment.insert(QStringLiteral("DYLD_LIBRARY_PATH"), QStringLiteral(":"));
    // The library is in the working folder and on the loader's path, yet the error line must
    // appear: a lookup by bare name would have found it.
    EXPECT_EQ(probeLog(elsewhere.path(), working.path(), environment).value(0).toStdString(),
              "QmParam.dll Error !!");
}

}  // namespace

namespace {

// For a look at the window and for comparing two builds of it: with
// QM_SCREENSHOT_DIR=folder, each of the five pages as shown and the
// description of every control on it (page-N.png, page-N.txt).
TEST_F(WindowTest, EachPageForALook)
{
    // Runs only on request. The folder must already exist, since nothing here creates it and the
    // first save would fail.
    const QString shots = qEnvironmentVariable("QM_SCREENSHOT_DIR");
    if (shots.isEmpty())
        GTEST_SKIP() << "QM_SCREENSHOT_DIR names no folder";
    const std::unique_ptr<TQmLaserForm1> window = openWindow();
    window->show();
    for (int page = 0; page < window->PageControl1->count(); ++page) {
        window->PageControl1->setCurrentIndex(page);
        // Lets the newly chosen page be laid out and painted before it is grabbed.
        QApplication::processEvents();
        // Pages count from 0 in the control and from 1 in the file names, so the first is page-1.
        const QString base = shots + QStringLiteral("/page-%1").arg(page + 1);
        ASSERT_TRUE(window->grab().save(base + QStringLiteral(".png")));
        QFile description(base + QStringLiteral(".txt"));
        ASSERT_TRUE(description.open(QIODevice::WriteOnly));
        // The text form lets two builds be compared line by line where a picture would show only
        // that something moved.
        description.write(qm::window::describeWindow(*window).toUtf8());
    }
}

}  // namespace
