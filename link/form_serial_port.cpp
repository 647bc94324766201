// The serial link to the machine: opened by the first write, write-only.
#include "app/platform.h"
#include "app/form_window.h"

#include <QComboBox>

#include "link/job_stream.h"
#include "link/form_machine_port.h"

void TQmLaserForm1::openPort()
{
    closePort();
    commTimeouts = {.readInterval = 0, .readMultiplier = 0, .readConstant = 1000, .writeMultiplier = 0,
                    .writeConstant = 1000};
    commState = {.baudRate = 19200, .dataBits = 8, .parity = 0, .stopBits = 1, .flowControl = 0};

    const QString text = ComboBox1->currentText();
    if (text.isEmpty())
        return;
    auto port = std::make_unique<qm::link::MachinePort>(qm::app::serialDeviceName(text));
    if (!port->openForMachine(commState.baudRate))
        return;
    portHandle = std::move(port);
    portName = text;
    addLog(text);
    addLog(QStringLiteral("Com Port OK."));
    portOpen = 1;
}

void TQmLaserForm1::writePort(const uint8_t *buffer, int count)
{
    if (linkOperationFailed || jobRunning)
        return;  // a failing operation's rest, or a job owns the line
    if (portOpen && !portHandle->isOpen())
        closePort();  // closed under us (device gone): open it afresh
    if (!portOpen)
        openPort();
    if (!portOpen || count <= 0)
        return;

    // The same pace and failure rules as a job, on this thread: a direct
    // command is a few dozen bytes, within the lead the line allows at once.
    qm::link::JobBytes bytes;
    bytes.body.assign(buffer, buffer + count);
    qm::link::StreamControl control;
    const qm::link::StreamResult result = qm::link::streamJob(*portHandle, bytes, control, linePace);
    bytesWritten = static_cast<uint32_t>(result.sent);
    if (result.whole())
        return;

    const QString name = portName;
    closePort();
    addLog(QStringLiteral("%1: write failed (%2); port closed, %3 bytes dropped")
               .arg(name, QString::fromStdString(result.reason))
               .arg(result.total - result.sent));
    // The rest of a failing operation would only pay the time-out again,
    // packet after packet: drop it. The next operation opens the port afresh.
    if (linkOperationDepth > 0)
        linkOperationFailed = true;
}

void TQmLaserForm1::closePort()
{
    if (jobRunning)
        return;  // the job's thread writes to it; the job closes it when it ends
    if (portOpen)
        portHandle.reset();  // closing the device also releases its locks
    portOpen = 0;
}

void TQmLaserForm1::ComboBox1Change()
{
    // Each item carries what "Serial Port" stores for it: the index of a
    // designed item, or "no item" (-1) for a port kept by name, listed or
    // typed; the settings then store its name beside.
    const int item = ComboBox1->findText(ComboBox1->currentText(), Qt::MatchExactly);
    serialPortIndex = item < 0 ? -1 : ComboBox1->itemData(item).toInt();
    closePort();
    settingsDirty = true;
}
