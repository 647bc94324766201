// The serial link to the machine: opened by the first write, write-only.
#include "app/platform.h"
#include "app/qmlaserform.h"

#include <QComboBox>
#include <QSerialPort>

#ifdef Q_OS_UNIX
#include <sys/file.h>
#endif

namespace {

// On Windows the port is opened without sharing. Elsewhere QSerialPort's lock
// file only stops programs that honour it, and its exclusive-mode ioctl does
// not stop root, so the device is also locked with flock, as other serial
// tools lock it.
bool lockDevice(QSerialPort &port)
{
#ifdef Q_OS_UNIX
    return ::flock(static_cast<int>(port.handle()), LOCK_EX | LOCK_NB) == 0;
#else
    Q_UNUSED(port);
    return true;
#endif
}

QString failureReason(const QSerialPort &port, int timeoutMs)
{
    if (port.error() == QSerialPort::TimeoutError)
        return QStringLiteral("no progress in %1 ms").arg(timeoutMs);
    return port.errorString();
}

}  // namespace

void TQmLaserForm1::openPort()
{
    closePort();
    commTimeouts = {.readInterval = 0, .readMultiplier = 0, .readConstant = 1000, .writeMultiplier = 0,
                    .writeConstant = 1000};
    commState = {.baudRate = 19200, .dataBits = 8, .parity = 0, .stopBits = 1, .flowControl = 0};

    const QString text = ComboBox1->currentText();
    if (text.isEmpty())
        return;
    auto port = std::make_unique<QSerialPort>();
    port->setPortName(qm::platform::serialDeviceName(text));
    port->setBaudRate(commState.baudRate);
    port->setDataBits(QSerialPort::Data8);
    port->setParity(QSerialPort::NoParity);
    port->setStopBits(QSerialPort::OneStop);
    port->setFlowControl(QSerialPort::NoFlowControl);
    // Nothing is ever read, so nothing is buffered on the way in.
    if (!port->open(QIODevice::WriteOnly) || !lockDevice(*port))
        return;
    // Raise the modem lines as a terminal does on every system; a
    // pseudo-terminal has none and refuses, which is no reason to fail.
    port->setDataTerminalReady(true);
    port->setRequestToSend(true);

    portHandle = std::move(port);
    portName = text;
    addLog(text);
    addLog(QStringLiteral("Com Port OK."));
    portOpen = 1;
}

void TQmLaserForm1::writePort(const uint8_t *buffer, int count)
{
    if (linkOperationFailed)
        return;
    if (portOpen && !portHandle->isOpen())
        closePort();  // closed under us (device gone): open it afresh
    if (!portOpen)
        openPort();
    if (!portOpen || count <= 0)
        return;

    const int timeoutMs = static_cast<int>(commTimeouts.writeConstant);
    QString failure;
    if (portHandle->write(reinterpret_cast<const char *>(buffer), count) != count)
        failure = portHandle->errorString();
    // Each wait returns once the system has taken some of the bytes, or fails
    // when it took none within the time-out or the device reports an error.
    while (failure.isEmpty() && portHandle->bytesToWrite() > 0) {
        const qint64 pending = portHandle->bytesToWrite();
        if (!portHandle->waitForBytesWritten(timeoutMs))
            failure = failureReason(*portHandle, timeoutMs);
        bytesWritten = static_cast<uint32_t>(pending - portHandle->bytesToWrite());
    }
    if (failure.isEmpty())
        return;

    const qint64 dropped = portHandle->bytesToWrite();
    const QString name = portName;
    closePort();
    addLog(QStringLiteral("%1: write failed (%2); port closed, %3 bytes dropped").arg(name, failure).arg(dropped));
    // The rest of a failing job would only pay the time-out again, packet
    // after packet: drop it. The next operation opens the port afresh.
    if (linkOperationDepth > 0)
        linkOperationFailed = true;
}

void TQmLaserForm1::closePort()
{
    if (portOpen)
        portHandle.reset();  // closing the device also releases its locks
    portOpen = 0;
}

void TQmLaserForm1::ComboBox1Change()
{
    // A typed device path is no item of the list: like the list box of the
    // window design, that stores "no item" rather than the last item chosen.
    serialPortIndex = ComboBox1->findText(ComboBox1->currentText(), Qt::MatchExactly);
    closePort();
    settingsDirty = true;
}
