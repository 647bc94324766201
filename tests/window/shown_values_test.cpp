// What the operator sees matches what is used: the port in the box is the one
// stored and opened, across a restart; the pitch field's tool tip gives the
// pitch the light-spot test uses; a prompt's title shows whole.
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>

#include "window/message_boxes.h"
#include "window/main_window.h"
#include "link/port_list.h"
#include "support/window_fixture.h"
#include "support/pty.h"
#include "support/test_env.h"
#include "wire/wire_decoder.h"

namespace {

const QByteArray kStoreHeader =
    "Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\Software\\Velquist\\QmLaser]\n";

// Each test starts from no store and builds its windows itself, so that a
// window can be closed (which saves) and another one started.
class ShownValuesTest : public ::testing::Test {
protected:
    void SetUp() override { QDir(storeFolder()).removeRecursively(); }
    void TearDown() override { QDir(storeFolder()).removeRecursively(); }

    static std::unique_ptr<TQmLaserForm1> openWindow()
    {
        auto window = std::make_unique<TQmLaserForm1>();
        window->Timer1->stop();
        return window;
    }
    static QString storeFolder() { return QString::fromStdString(qmtest::configRoot()) + QStringLiteral("/Velquist"); }
    static QString storePath() { return storeFolder() + QStringLiteral("/QmLaser.reg"); }
    static void writeStore(const QByteArray &valueLines)
    {
        QDir().mkpath(storeFolder());
        QFile file(storePath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(kStoreHeader + valueLines);
    }
    static QByteArray readStore()
    {
        QFile file(storePath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // Typed into the box as an operator types it.
    static void typePort(TQmLaserForm1 &window, const QString &text)
    {
        window.ComboBox1->lineEdit()->clear();
        QTest::keyClicks(window.ComboBox1->lineEdit(), text);
    }

    qmtest::RecordedBoxes boxes;
};

TEST_F(ShownValuesTest, ATypedPortIsStoredByNameAndChosenAgainAtTheNextStart)
{
    qmtest::MachinePty machine;  // outlives the windows, which close their port on a live line
    const QString path = QString::fromStdString(machine.path());
    {
        auto window = openWindow();
        typePort(*window, path);
        EXPECT_EQ(window->serialPortIndex, -1) << "no item of the list";
        EXPECT_EQ(window->ComboBox1->toolTip(), path) << "the whole name, which the box cuts";
    }  // closing saves
    const QByteArray stored = readStore();
    EXPECT_TRUE(stored.contains("\"Serial Port\"=dword:ffffffff\n")) << stored.toStdString();
    EXPECT_TRUE(stored.contains("\"Serial Port Name\"=\"" + path.toUtf8() + "\"\n")) << stored.toStdString();

    auto window = openWindow();
    EXPECT_EQ(window->ComboBox1->currentText(), path);
    EXPECT_EQ(window->ComboBox1->toolTip(), path);
    EXPECT_EQ(window->serialPortIndex, -1);
    window->Memo1->clear();
    window->Button2Click();  // the manual dot opens the remembered port
    EXPECT_EQ(window->Memo1->toPlainText().split(QLatin1Char('\n')), QStringList({path, "Com Port OK."}));
    const qmwire::Decoded decoded = qmwire::decode(machine.drain());
    EXPECT_FALSE(decoded.packets.empty());
    EXPECT_TRUE(decoded.strayBytes.empty());

    // Choosing a fixed item again stores its index and no name.
    window->ComboBox1->setCurrentIndex(2);
    EXPECT_EQ(window->serialPortIndex, 2);
    window.reset();
    EXPECT_TRUE(readStore().contains("\"Serial Port\"=dword:00000002\n"));
    EXPECT_TRUE(readStore().contains("\"Serial Port Name\"=\"\"\n"));
    EXPECT_TRUE(boxes.empty());
}

// A port chosen from the system's part of the list (an item as the box lists
// one, since the ports here differ from machine to machine) is kept by name.
TEST_F(ShownValuesTest, AListedSystemPortIsStoredByNameAndChosenAgain)
{
    const QString adapter = QStringLiteral("/dev/ttyQmLaserTestUSB12");
    {
        auto window = openWindow();
        window->ComboBox1->addItem(adapter, -1);
        window->ComboBox1->setCurrentIndex(window->ComboBox1->count() - 1);
        EXPECT_EQ(window->serialPortIndex, -1);
    }
    EXPECT_TRUE(readStore().contains("\"Serial Port Name\"=\"" + adapter.toUtf8() + "\"\n"));
    auto window = openWindow();
    EXPECT_EQ(window->ComboBox1->currentText(), adapter) << "chosen again, though no longer listed";
    EXPECT_EQ(window->serialPortIndex, -1);
}

// An adapter that is unplugged is remembered all the same; writing to it
// fails silently, as any port that cannot be opened does.
TEST_F(ShownValuesTest, AMissingDeviceIsRememberedAndOpensSilentlyNothing)
{
    const QString missing = QStringLiteral("/dev/ttyQmLaserTestMissing0");
    {
        auto window = openWindow();
        typePort(*window, missing);
    }
    auto window = openWindow();
    EXPECT_EQ(window->ComboBox1->currentText(), missing);
    window->Memo1->clear();
    window->Button2Click();
    window->Button2Click();
    EXPECT_EQ(window->portOpen, 0);
    EXPECT_EQ(window->Memo1->toPlainText(), QString());
    EXPECT_TRUE(boxes.empty());
}

struct StoredPortRow {
    const char *name;
    QByteArray lines;
    const char *shown;
    int currentIndex;  // of the box; -1: no item chosen
    int serialPortIndex;
};

void PrintTo(const StoredPortRow &row, std::ostream *out)
{
    *out << row.name;
}

const StoredPortRow kStoredPortRows[] = {
    {"OlderStoreWithoutTheName", "\"Serial Port\"=dword:00000004\n", "COM5", 4, 4},
    {"EmptyItem", "\"Serial Port\"=dword:00000009\n\"Serial Port Name\"=\"\"\n", "", 9, 9},
    {"PortKeptByName", "\"Serial Port\"=dword:ffffffff\n\"Serial Port Name\"=\"/dev/ttyQM7\"\n", "/dev/ttyQM7", -1,
     -1},
    // An older program chose COM4 after this one stored a name: the index holds.
    {"FixedIndexOverAName", "\"Serial Port\"=dword:00000003\n\"Serial Port Name\"=\"/dev/ttyQM7\"\n", "COM4", 3, 3},
    {"IndexOutsideTheListAndNoName", "\"Serial Port\"=dword:0000002a\n\"Serial Port Name\"=\"\"\n", "", -1, 42},
};

class StoredPort : public ShownValuesTest, public ::testing::WithParamInterface<StoredPortRow> {};

TEST_P(StoredPort, ChoosesItsPortWithoutAChangeOfPort)
{
    const StoredPortRow &row = GetParam();
    writeStore(row.lines);
    auto window = openWindow();
    EXPECT_EQ(window->ComboBox1->currentText(), QString::fromLatin1(row.shown));
    EXPECT_EQ(window->ComboBox1->currentIndex(), row.currentIndex);
    EXPECT_EQ(window->serialPortIndex, row.serialPortIndex) << "showing the stored port is no change of port";
}

INSTANTIATE_TEST_SUITE_P(Stored, StoredPort, ::testing::ValuesIn(kStoredPortRows),
                         [](const ::testing::TestParamInfo<StoredPortRow> &info) { return std::string(info.param.name); });

// The older store gains the name at its end; nothing else moves.
TEST_F(ShownValuesTest, AnOlderStoreGainsTheNameAtItsEnd)
{
    writeStore("\"Serial Port\"=dword:00000004\n\"GradeWidth\"=\"0.75\"\n");
    openWindow();
    const QByteArray stored = readStore();
    EXPECT_TRUE(stored.startsWith(kStoreHeader + "\"Serial Port\"=dword:00000004\n\"GradeWidth\"=\"0.75\"\n"));
    EXPECT_TRUE(stored.endsWith("\"Serial Port Name\"=\"\"\n\n"));
}

// The box lists its fixed items first, each storing its index, then the
// ports this computer has (whatever they are here), each kept by name.
TEST_F(ShownValuesTest, TheBoxListsTheFixedItemsThenTheSystemsPorts)
{
    auto window = openWindow();
    QComboBox &box = *window->ComboBox1;
    ASSERT_GE(box.count(), qm::link::kFixedPortItemCount);
    for (int i = 0; i < qm::link::kFixedPortItemCount; ++i) {
        EXPECT_EQ(box.itemText(i), qm::link::fixedPortItems()[i]);
        EXPECT_EQ(box.itemData(i).toInt(), i);
    }
    for (int i = qm::link::kFixedPortItemCount; i < box.count(); ++i) {
        SCOPED_TRACE(box.itemText(i).toStdString());
        EXPECT_EQ(box.itemData(i).toInt(), -1);
        EXPECT_EQ(box.findText(box.itemText(i), Qt::MatchFixedString | Qt::MatchCaseSensitive), i) << "listed once";
        EXPECT_TRUE(box.itemData(i, Qt::ToolTipRole).toString().startsWith(box.itemText(i)));
    }
    // The box reaches up to the manual dot button and no further.
    EXPECT_EQ(box.geometry(), QRect(478, 120, 70, 21));
    EXPECT_LT(box.geometry().right(), window->Button2->geometry().left());
}

TEST_F(ShownValuesTest, PitchToolTipShowsThePitchUsed)
{
    writeStore("\"Test Pitch\"=\"0.123\"\n");
    auto window = openWindow();
    EXPECT_EQ(window->Edit6->text(), QStringLiteral("0.12"));
    EXPECT_EQ(window->testPitch, 0.123);
    EXPECT_EQ(window->Edit6->toolTip(), QStringLiteral("0.123 mm"));

    window->Edit6->setText(QStringLiteral("0.0125"));
    window->Edit6Exit();
    EXPECT_EQ(window->Edit6->text(), QStringLiteral("0.01"));
    EXPECT_EQ(window->Edit6->toolTip(), QStringLiteral("0.0125 mm"));
}

// The seal-change prompt has a one-word text and a longer title: the box is
// made wide enough for the title, not only for the text.
TEST_F(ShownValuesTest, PromptBoxIsWideEnoughForItsTitle)
{
    const QString caption = QString::fromUtf8("請更換印章");
    const QString text = QString::fromUtf8("自動雕刻");
    const std::unique_ptr<QMessageBox> prompt = qm::window::makeInformationBox(nullptr, caption, text);
    const std::unique_ptr<QMessageBox> untitled = qm::window::makeInformationBox(nullptr, QString(), text);
    prompt->show();
    untitled->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(prompt.get()));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(untitled.get()));

    EXPECT_EQ(prompt->windowTitle(), caption);
    EXPECT_EQ(prompt->text(), text);
    EXPECT_EQ(prompt->standardButtons(), QMessageBox::Ok);
    EXPECT_EQ(prompt->icon(), QMessageBox::Information);
    EXPECT_GE(prompt->width(), qm::window::boxWidthForCaption(caption));
    EXPECT_GT(prompt->width(), untitled->width()) << "the text alone makes a narrower box";
    // A longer title makes a wider box.
    EXPECT_GT(qm::window::boxWidthForCaption(caption + caption), qm::window::boxWidthForCaption(caption));
    prompt->close();
    untitled->close();
}

}  // namespace
