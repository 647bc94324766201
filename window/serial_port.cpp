// The serial link to the machine: opened by the first write, write-only.
#include "platform/platform.h"
#include "window/main_window.h"

#include <QComboBox>

#include "window/message_boxes.h"
#include "link/job_stream.h"
#include "port/machine_port.h"
#include "link/port_open_text.h"

qm::link::PortOpenResult TQmLaserForm1::openPort()
{
    closePort();
    commTimeouts = {.readInterval = 0, .readMultiplier = 0, .readConstant = 1000, .writeMultiplier = 0,
                    .writeConstant = 1000};
    commState = {.baudRate = 19200, .dataBits = 8, .parity = 0, .stopBits = 1, .flowControl = 0};

    const QString text = ComboBox1->currentText();
    portName = text;
    std::unique_ptr<qm::port::MachinePort> port;
    qm::link::PortOpenResult opened{.error = qm::link::PortOpenError::NotFound, .errorString = {}};  // none chosen
    if (!text.isEmpty()) {
        port = std::make_unique<qm::port::MachinePort>(qm::platform::serialDeviceName(text));
        opened = port->openForMachine(commState.baudRate);
    }
    // A port that does not open adds nothing to the log here: a direct
    // write drops its bytes without a word, and a job tells why in its box.
    if (!opened.opened())
        return opened;
    portHandle = std::move(port);
    addLog(text);
    addLog(QStringLiteral("Com Port OK."));
    portOpen = 1;
    return opened;
}

qm::link::PortOpenWords TQmLaserForm1::portOpenWords(const qm::link::PortOpenResult &result) const
{
    return qm::link::portOpenWords(result, portName, qm::platform::loginName());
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
    addLog(QString::fromUtf8("%1：寫入失敗（%2），已關閉序列埠，未送出的 %3 位元組已捨棄")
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
    // fixed item ("COM1".."COM9" or the empty one), or "no item" (-1) for a port kept by name, listed or
    // typed; the settings then store its name beside.
    const int item = ComboBox1->findText(ComboBox1->currentText(), Qt::MatchExactly);
    serialPortIndex = item < 0 ? -1 : ComboBox1->itemData(item).toInt();
    closePort();
    settingsDirty = true;
}
