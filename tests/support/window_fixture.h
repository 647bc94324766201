// The main window under test: its message boxes recorded instead of shown, a
// pseudo-terminal machine behind its port box, and clicks delivered as the
// window system delivers them.
#pragma once

#include <QString>
#include <QStringList>
#include <Qt>

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "window/message_boxes.h"
#include "window/main_window.h"
#include "support/pty.h"
#include "wire/wire_decoder.h"

class QWidget;

namespace qmtest {

struct RecordedBox {
    qm::window::BoxKind kind;
    QString caption;
    QString text;
};

// Takes every message box while it lives, instead of showing it. Made before
// a window is built, so that no box of its construction blocks the test.
class RecordedBoxes {
public:
    RecordedBoxes();
    ~RecordedBoxes();
    RecordedBoxes(const RecordedBoxes &) = delete;
    RecordedBoxes &operator=(const RecordedBoxes &) = delete;

    std::size_t size() const { return boxes_.size(); }
    bool empty() const { return boxes_.empty(); }
    void clear() { boxes_.clear(); }
    const RecordedBox &operator[](std::size_t index) const { return boxes_[index]; }
    const RecordedBox &front() const { return boxes_.front(); }
    std::vector<RecordedBox>::const_iterator begin() const { return boxes_.begin(); }
    std::vector<RecordedBox>::const_iterator end() const { return boxes_.end(); }

    std::vector<RecordedBox> ofKind(qm::window::BoxKind kind) const;

    // Runs after each box is recorded, at the moment the box would be open.
    std::function<void()> onBox;

private:
    std::vector<RecordedBox> boxes_;
};

// The pace of jobs in tests that look only at what a job sends: far above
// the line's 1920 bytes a second.
constexpr int kFastLinePace = 100'000'000;

// A window built with the fixture, its timer stopped so that only the test
// ticks it. The window goes before the machine, so that it closes its port
// on a live line.
class WindowFixture : public ::testing::Test {
protected:
    WindowFixture();

    // Shown and active, so that the fields take and lose the focus as on a desktop.
    void showWindow();
    // A new machine; the port box names it, typed as an operator would.
    void attachMachine();

    // The bytes that reached the machine since the last call.
    std::vector<uint8_t> receivedBytes();
    // Those bytes as packets; a byte outside any packet fails the test.
    qmwire::Decoded receivedPackets();
    // The moves among them.
    std::vector<qmwire::Move> receivedMoves();

    QStringList logLines() const;

    // Clicks go to the window at the control's place, as the window system
    // delivers them: a right click then also raises the context-menu request
    // (a click sent to the widget itself would not). The control must be on
    // the current page.
    void clickAt(QWidget *control, Qt::MouseButton button);
    void leftClick(QWidget *control) { clickAt(control, Qt::LeftButton); }
    void rightClick(QWidget *control) { clickAt(control, Qt::RightButton); }

    RecordedBoxes boxes;
    std::unique_ptr<MachinePty> machine;
    TQmLaserForm1 window;
};

// Another window becomes the active one for a moment, as a modal message box
// does, then the given window is active again.
void activateAnotherWindowBriefly(QWidget &window);

}  // namespace qmtest
