// The port box of the main window.
#pragma once

#include <QComboBox>

namespace qm::window {

// The fixed items "COM1".."COM9" and the empty item, then the serial ports
// this computer has, listed again each time the list opens, so that an
// adapter plugged in after start shows up. Its tool tip gives the whole name
// of the port in the box, which is often wider than the box.
class PortBox : public QComboBox {
public:
    explicit PortBox(QWidget *parent);

    void showPopup() override;

private:
    // Lists the ports again; the text in the box stays as it is, and that is
    // no change of port.
    void listPorts();
    void showWholeName(const QString &text);
};

}  // namespace qm::window
