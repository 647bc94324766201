// A main window driven through its controls, with a pseudo-terminal machine
// behind the port box and the message boxes recorded instead of shown.
#pragma once

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStringList>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "app/platform.h"
#include "app/qmlaserform.h"
#include "support/pty.h"
#include "wire_decoder.h"

namespace qmtest {

// Installed before the window is built, so that no box of its construction
// blocks the test.
struct RecordedBoxes {
    RecordedBoxes()
    {
        qm::platform::setMessageBoxHook(
            [this](qm::platform::BoxKind, const QString &, const QString &text) { texts << text; });
    }
    ~RecordedBoxes() { qm::platform::setMessageBoxHook({}); }
    QStringList texts;
};

class FormTest : public ::testing::Test {
protected:
    FormTest() { form.Timer1->stop(); }

    // Shown and active, so that the fields take and lose the focus as on a desktop.
    void showForm()
    {
        form.show();
        QApplication::setActiveWindow(&form);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    }

    // The port box names the pseudo-terminal, typed as an operator would.
    void attachMachine()
    {
        machine = std::make_unique<MachinePty>();
        QLineEdit *portText = form.ComboBox1->lineEdit();
        portText->clear();
        QTest::keyClicks(portText, QString::fromStdString(machine->path()));
    }

    // The moves that reached the machine since the last call.
    std::vector<qmwire::Move> receivedMoves()
    {
        QCoreApplication::processEvents();
        const std::vector<uint8_t> bytes = machine->drain();
        const qmwire::Decoded decoded = qmwire::decode(bytes);
        EXPECT_TRUE(decoded.strayBytes.empty()) << "bytes outside any packet";
        return qmwire::moves(decoded);
    }

    QStringList logLines() const
    {
        return form.Memo1->toPlainText().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    // Clicks go to the window at the control's place, as the window system
    // delivers them: a right click then also raises the context-menu request
    // (a click sent to the widget itself would not). The control must be on
    // the current page.
    void clickAt(QWidget *control, Qt::MouseButton button)
    {
        ASSERT_TRUE(control->isVisible()) << control->objectName().toStdString();
        const QPoint at = control->mapTo(&form, control->rect().center());
        QTest::mouseClick(form.windowHandle(), button, {}, at);
    }
    void leftClick(QWidget *control) { clickAt(control, Qt::LeftButton); }
    void rightClick(QWidget *control) { clickAt(control, Qt::RightButton); }

    RecordedBoxes boxes;
    TQmLaserForm1 form;
    std::unique_ptr<MachinePty> machine;
};

}  // namespace qmtest
