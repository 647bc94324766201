/*
 * Drives the program's main window from tests and collects what comes out of it: message boxes,
 * log lines and the bytes sent to the pseudo-terminal. A test attaches a machine first, acts on
 * the window, then reads the result as bytes, packets or moves, each form built on the one before.
 */
#include "support/window_fixture.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <QTimer>
#include <QWindow>

namespace qmtest {

RecordedBoxes::RecordedBoxes()
{
    // The hook keeps this object's address, so the object must stay in place until its destructor
    // clears the hook. The box is stored before onBox runs, so the callback can already look it
    // up.
    qm::window::setMessageBoxHook([this](qm::window::BoxKind kind, const QString &caption, const QString &text) {
        boxes_.push_back({kind, caption, text});
        if (onBox)
            onBox();
    });
}

RecordedBoxes::~RecordedBoxes()
{
    qm::window::setMessageBoxHook({});
}

std::vector<RecordedBox> RecordedBoxes::ofKind(qm::window::BoxKind kind) const
{
    std::vector<RecordedBox> matching;
    for (const RecordedBox &box : boxes_)
        if (box.kind == kind)
            matching.push_back(box);
    return matching;
}

WindowFixture::WindowFixture()
{
    window.Timer1->stop();
    // Tests of what a job sends do not wait for the line's real speed; the
    // tests of the line itself set it back and slow the machine down too.
    window.linePace = kFastLinePace;
}

void WindowFixture::showWindow()
{
    window.show();
    QApplication::setActiveWindow(&window);
    // A failed ASSERT leaves only this function; the calling test runs on unless it checks for the
    // failure.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
}

void WindowFixture::attachMachine()
{
    machine = std::make_unique<MachinePty>();
    QLineEdit *portText = window.ComboBox1->lineEdit();
    ASSERT_NE(portText, nullptr) << "the port box takes typed names";
    // Typed keys are inserted into the text already there, so the old port name has to go first.
    portText->clear();
    QTest::keyClicks(portText, QString::fromStdString(machine->path()));
}

std::vector<uint8_t> WindowFixture::receivedBytes()
{
    // Pending events run first, so that bytes they send are included. Draining takes the bytes
    // away: a second call returns only later arrivals. Needs an attached machine.
    QCoreApplication::processEvents();
    return machine->drain();
}

qmwire::Decoded WindowFixture::receivedPackets()
{
    qmwire::Decoded decoded = qmwire::decode(receivedBytes());
    EXPECT_TRUE(decoded.strayBytes.empty()) << "bytes outside any packet";
    return decoded;
}

std::vector<qmwire::Move> WindowFixture::receivedMoves()
{
    return qmwire::moves(receivedPackets());
}

QStringList WindowFixture::logLines() const
{
    return window.Memo1->toPlainText().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

void WindowFixture::clickAt(QWidget *control, Qt::MouseButton button)
{
    ASSERT_TRUE(control->isVisible()) << control->objectName().toStdString();
    // The click goes to the top-level window, so the control's centre is converted to that
    // window's coordinates.
    const QPoint at = control->mapTo(&window, control->rect().center());
    QTest::mouseClick(window.windowHandle(), button, {}, at);
}

void activateAnotherWindowBriefly(QWidget &window)
{
    QWidget box;
    box.show();
    QApplication::setActiveWindow(&box);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&box));
    box.hide();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
}

}  // namespace qmtest
