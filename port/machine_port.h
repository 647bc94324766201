// The serial port of the machine: opened for writing only, held exclusively,
// and written without blocking so that a job can be paced to the line and
// stopped. One file per system implements it (machine_port_unix.cpp over Qt
// Serial Port, machine_port_win.cpp over the Windows serial calls), chosen by
// the build.
#pragma once

#include <QString>

#include <memory>
#include <vector>

#include "link/line_writer.h"
#include "link/port_list.h"
#include "link/port_open.h"

namespace qm::port {

// The port the link streams jobs into.
class MachinePort : public link::LineWriter {
public:
    // `device`: what the system opens ("COM5" on Windows, a device path
    // elsewhere).
    explicit MachinePort(QString device);
    MachinePort(const MachinePort &) = delete;
    MachinePort &operator=(const MachinePort &) = delete;
    ~MachinePort() override;

    // Opens the device write-only at `baudRate`, 8 data bits, no parity, one
    // stop bit, no flow control, and raises its modem lines. When it cannot
    // be opened or another program holds it: why, and the system's words.
    link::PortOpenResult openForMachine(int baudRate);
    bool isOpen() const;

    // LineWriter. Called by one thread at a time: the window's, or the
    // thread that streams a job while the window waits for it.
    Written write(const uint8_t *bytes, std::size_t count) override;
    std::optional<std::size_t> queued() override;
    void waitWritable(int ms) override;
    // Drops what the system still holds for the device, unsent.
    void discardUnsent();

private:
    struct Device;  // the system's side, one per system
    QString device_;
    std::unique_ptr<Device> open_;
};

// The serial ports this computer has, as the system lists them.
std::vector<link::SystemPort> systemPorts();

}  // namespace qm::port
