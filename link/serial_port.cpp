// The serial link to the machine: opened by the first write, write-only.
#include "app/platform.h"
#include "app/qmlaserform.h"

#include <QComboBox>
#include <QFile>
#include <QSerialPort>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/file.h>
#include <termios.h>
#include <unistd.h>
#endif

namespace {

// The port of the link. On Windows it is opened without sharing. Elsewhere
// QSerialPort's lock file only stops programs that honour it, and its
// exclusive-mode ioctl does not stop root, so the device is also locked with
// flock, as other serial tools lock it.
//
// QSerialPort also puts back, at once, the line settings it found on opening
// when it closes, and the system may then still be sending the tail of a job
// (the port closes after every seal-image job): a change of speed at that
// moment garbles those bytes. So on Unix the device is held through a
// descriptor of our own as well, locked, for as long as the port is open; the
// port is opened once to check that the device is free and to learn the line
// it sets, and then again from that line, so that the settings it puts back
// on closing are the ones in use. The system sends what it still holds, at
// 19200, when our descriptor (the last one) closes.
class MachinePort : public QSerialPort {
public:
    MachinePort() = default;
    MachinePort(const MachinePort &) = delete;
    MachinePort &operator=(const MachinePort &) = delete;
    ~MachinePort() override
    {
        if (isOpen())
            close();
#ifdef Q_OS_UNIX
        if (lineFd_ >= 0)
            ::close(lineFd_);  // also releases the lock
#endif
    }

    // Opens the device named by portName() write-only, at the settings made
    // with the setters; false when it cannot be opened or is held elsewhere.
    bool openForMachine()
    {
#ifdef Q_OS_UNIX
        if (!lockLine() || !open(QIODevice::WriteOnly))
            return false;
        termios machineLine{};
        const bool known = ::tcgetattr(lineFd_, &machineLine) == 0;
        close();  // nothing was sent yet: the line may go back for a moment
        if (!known || ::tcsetattr(lineFd_, TCSANOW, &machineLine) != 0)
            return false;
#endif
        return open(QIODevice::WriteOnly);
    }

private:
#ifdef Q_OS_UNIX
    // Our descriptor of the device, locked; false when the device cannot be
    // opened or another program holds the lock.
    bool lockLine()
    {
        // The device path as QSerialPort makes it from the port name.
        QString location = portName();
        if (!location.contains(QLatin1String("/dev/")))
            location.prepend(QLatin1String("/dev/"));
        const int fd = ::open(QFile::encodeName(location).constData(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            return false;
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            ::close(fd);
            return false;
        }
        lineFd_ = fd;
        return true;
    }

    int lineFd_ = -1;
#endif
};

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
    auto port = std::make_unique<MachinePort>();
    port->setPortName(qm::platform::serialDeviceName(text));
    port->setBaudRate(commState.baudRate);
    port->setDataBits(QSerialPort::Data8);
    port->setParity(QSerialPort::NoParity);
    port->setStopBits(QSerialPort::OneStop);
    port->setFlowControl(QSerialPort::NoFlowControl);
    // Nothing is ever read, so nothing is buffered on the way in.
    if (!port->openForMachine())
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
    // Each item carries what "Serial Port" stores for it: the index of a
    // designed item, or "no item" (-1) for a port kept by name, listed or
    // typed; the settings then store its name beside.
    const int item = ComboBox1->findText(ComboBox1->currentText(), Qt::MatchExactly);
    serialPortIndex = item < 0 ? -1 : ComboBox1->itemData(item).toInt();
    closePort();
    settingsDirty = true;
}
