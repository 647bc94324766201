// A main window with a pseudo-terminal machine behind its port box and the
// message boxes recorded instead of shown, for the demo seal and test
// pattern jobs.
#pragma once

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QStringList>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "app/platform.h"
#include "app/qmlaserform.h"
#include "support/pty.h"
#include "wire_decoder.h"

namespace qmtest {

// Installed before the window is built, so that no box blocks the test.
struct RecordedBoxes {
    RecordedBoxes()
    {
        qm::platform::setMessageBoxHook(
            [this](qm::platform::BoxKind, const QString &, const QString &text) { texts << text; });
    }
    ~RecordedBoxes() { qm::platform::setMessageBoxHook({}); }
    QStringList texts;
};

class DemoFormTest : public ::testing::Test {
protected:
    DemoFormTest()
    {
        form.Timer1->stop();
        // The fixture holds the seal's centre at (100, 100).
        form.positionType = 4;
        form.jigX[4] = 100.0;
        form.jigY[4] = 100.0;
        form.homeX = form.homeY = 0;
    }

    // The port box names the pseudo-terminal, typed as an operator would.
    void attachMachine()
    {
        machine = std::make_unique<MachinePty>();
        QLineEdit *portText = form.ComboBox1->lineEdit();
        ASSERT_NE(portText, nullptr) << "the port box takes typed names";
        portText->clear();
        QTest::keyClicks(portText, QString::fromStdString(machine->path()));
    }

    std::vector<uint8_t> receivedBytes()
    {
        QCoreApplication::processEvents();
        return machine->drain();
    }

    // The moves that reached the machine since the last call.
    std::vector<qmwire::Move> receivedMoves()
    {
        const qmwire::Decoded decoded = qmwire::decode(receivedBytes());
        EXPECT_TRUE(decoded.strayBytes.empty()) << "bytes outside any packet";
        return qmwire::moves(decoded);
    }

    RecordedBoxes boxes;
    TQmLaserForm1 form;
    std::unique_ptr<MachinePty> machine;
};

}  // namespace qmtest
