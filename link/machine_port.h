// The serial port of the machine: opened for writing only, held exclusively,
// and written without blocking so that a job can be paced to the line and
// stopped. One file per system implements it (machine_port_unix.cpp,
// machine_port_win.cpp), chosen by the build.
#pragma once

#include <QSerialPort>

#include "link/job_stream.h"

namespace qm::link {

class MachinePort : public QSerialPort, public LineWriter {
public:
    MachinePort() = default;
    MachinePort(const MachinePort &) = delete;
    MachinePort &operator=(const MachinePort &) = delete;
    ~MachinePort() override;

    // Opens the device named by portName() write-only, at the settings made
    // with the setters; false when it cannot be opened or is held elsewhere.
    bool openForMachine();

    // LineWriter. Called by one thread at a time: the window's, or the
    // thread that streams a job while the window waits for it.
    Written write(const uint8_t *bytes, std::size_t count) override;
    std::optional<std::size_t> queued() override;
    void waitWritable(int ms) override;
    // Drops what the system still holds for the device, unsent.
    void discardUnsent();

private:
#ifdef Q_OS_UNIX
    bool lockLine();
    int lineFd_ = -1;
#endif
};

}  // namespace qm::link
