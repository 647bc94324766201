// The machine's port on Unix, over Qt Serial Port.
//
// QSerialPort's lock file only stops programs that honour it, and its
// exclusive-mode ioctl does not stop root, so the device is also locked with
// flock, as other serial tools lock it.
//
// QSerialPort also puts back, at once, the line settings it found on opening
// when it closes, and the system may then still be sending the tail of a job
// (the port closes after every seal-image job): a change of speed at that
// moment garbles those bytes. So the device is held through a descriptor of
// our own as well, locked, for as long as the port is open; the port is
// opened once to check that the device is free and to learn the line it sets,
// and then again from that line, so that the settings it puts back on closing
// are the ones in use. The system sends what it still holds, at 19200, when
// our descriptor (the last one) closes. Bytes go out through that descriptor,
// which never blocks.
#include "port/machine_port.h"
#include "port/port_open.h"

#include <QFile>
#include <QSerialPort>
#include <QSerialPortInfo>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace qm::port {

using link::PortOpenError;
using link::PortOpenResult;

namespace {

PortOpenResult systemRefusal(int error)
{
    return {.error = portOpenErrorOfErrno(error), .errorString = std::strerror(error)};
}

// QSerialPort opens the device after our own descriptor has: the system
// admits this user by then, so a refused permission is a lock file or the
// exclusive mode that another program holds.
PortOpenResult serialPortRefusal(const QSerialPort &port)
{
    PortOpenError error = PortOpenError::Other;
    switch (port.error()) {
    case QSerialPort::DeviceNotFoundError:
        error = PortOpenError::NotFound;
        break;
    case QSerialPort::PermissionError:
        error = PortOpenError::Busy;
        break;
    default:
        break;
    }
    return {.error = error, .errorString = port.errorString().toStdString()};
}

// The device a port name stands for, by the rule QSerialPort follows: a name
// that begins with "/", "./" or "../" is a path (a link in /tmp to a
// pseudo-terminal, say); any other is a device in /dev.
QString deviceLocation(const QString &portName)
{
    if (portName.startsWith(QLatin1Char('/')) || portName.startsWith(QLatin1String("./")) ||
        portName.startsWith(QLatin1String("../")))
        return portName;
    return QLatin1String("/dev/") + portName;
}

}  // namespace

struct MachinePort::Device {
    QSerialPort port;
    int lineFd = -1;

    ~Device()
    {
        if (port.isOpen())
            port.close();
        if (lineFd >= 0)
            ::close(lineFd);  // also releases the lock
    }

    PortOpenResult lockLine(const QString &location)
    {
        const int fd = ::open(QFile::encodeName(location).constData(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            return systemRefusal(errno);
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const int error = errno;
            ::close(fd);
            if (error == EWOULDBLOCK)
                return {.error = PortOpenError::Busy, .errorString = std::strerror(error)};
            return systemRefusal(error);
        }
        lineFd = fd;
        return {};
    }
};

MachinePort::MachinePort(QString device) : device_(std::move(device)) {}

MachinePort::~MachinePort() = default;

PortOpenResult MachinePort::openForMachine(int baudRate)
{
    auto device = std::make_unique<Device>();
    QSerialPort &port = device->port;
    port.setPortName(device_);
    port.setBaudRate(baudRate);
    port.setDataBits(QSerialPort::Data8);
    port.setParity(QSerialPort::NoParity);
    port.setStopBits(QSerialPort::OneStop);
    port.setFlowControl(QSerialPort::NoFlowControl);
    // Nothing is ever read, so nothing is buffered on the way in.
    if (PortOpenResult locked = device->lockLine(deviceLocation(device_)); !locked.opened())
        return locked;
    if (!port.open(QIODevice::WriteOnly))
        return serialPortRefusal(port);
    termios machineLine{};
    if (::tcgetattr(device->lineFd, &machineLine) != 0)
        return systemRefusal(errno);
    port.close();  // nothing was sent yet: the line may go back for a moment
    if (::tcsetattr(device->lineFd, TCSANOW, &machineLine) != 0)
        return systemRefusal(errno);
    if (!port.open(QIODevice::WriteOnly))
        return serialPortRefusal(port);
    // Raise the modem lines as a terminal does; a pseudo-terminal has none
    // and refuses, which is no reason to fail.
    port.setDataTerminalReady(true);
    port.setRequestToSend(true);
    open_ = std::move(device);
    return {};
}

bool MachinePort::isOpen() const
{
    return open_ && open_->port.isOpen();
}

MachinePort::Written MachinePort::write(const uint8_t *bytes, std::size_t count)
{
    if (!open_)
        return {.accepted = 0, .error = "序列埠未開啟"};
    if (count == 0)
        return {};
    const ssize_t done = ::write(open_->lineFd, bytes, count);
    if (done >= 0)
        return {.accepted = static_cast<std::size_t>(done), .error = {}};
    if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)
        return {};
    return {.accepted = 0, .error = std::strerror(errno)};
}

std::optional<std::size_t> MachinePort::queued()
{
    int waiting = 0;
    if (!open_ || ::ioctl(open_->lineFd, TIOCOUTQ, &waiting) != 0 || waiting < 0)
        return std::nullopt;
    return static_cast<std::size_t>(waiting);
}

void MachinePort::waitWritable(int ms)
{
    if (!open_)
        return;
    pollfd line{.fd = open_->lineFd, .events = POLLOUT, .revents = 0};
    ::poll(&line, 1, ms);  // an error shows in the next write
}

void MachinePort::discardUnsent()
{
    if (open_)
        ::tcflush(open_->lineFd, TCOFLUSH);
}

std::vector<link::SystemPort> systemPorts()
{
    std::vector<link::SystemPort> ports;
    for (const QSerialPortInfo &info : QSerialPortInfo::availablePorts()) {
        QStringList about;
        for (const QString &part : {info.description(), info.manufacturer()})
            if (!part.isEmpty() && !about.contains(part))
                about << part;
        ports.push_back({info.systemLocation(), about.join(QStringLiteral(", "))});
    }
    return ports;
}

}  // namespace qm::port
