// The machine's port on Unix.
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
#include "link/machine_port.h"

#include <QFile>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace qm::link {

MachinePort::~MachinePort()
{
    if (isOpen())
        close();
    if (lineFd_ >= 0)
        ::close(lineFd_);  // also releases the lock
}

bool MachinePort::openForMachine()
{
    if (!lockLine() || !open(QIODevice::WriteOnly))
        return false;
    termios machineLine{};
    const bool known = ::tcgetattr(lineFd_, &machineLine) == 0;
    close();  // nothing was sent yet: the line may go back for a moment
    if (!known || ::tcsetattr(lineFd_, TCSANOW, &machineLine) != 0)
        return false;
    return open(QIODevice::WriteOnly);
}

bool MachinePort::lockLine()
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

LineWriter::Written MachinePort::write(const uint8_t *bytes, std::size_t count)
{
    if (count == 0)
        return {};
    const ssize_t done = ::write(lineFd_, bytes, count);
    if (done >= 0)
        return {.accepted = static_cast<std::size_t>(done), .error = {}};
    if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)
        return {};
    return {.accepted = 0, .error = std::strerror(errno)};
}

std::optional<std::size_t> MachinePort::queued()
{
    int waiting = 0;
    if (::ioctl(lineFd_, TIOCOUTQ, &waiting) != 0 || waiting < 0)
        return std::nullopt;
    return static_cast<std::size_t>(waiting);
}

void MachinePort::waitWritable(int ms)
{
    pollfd line{.fd = lineFd_, .events = POLLOUT, .revents = 0};
    ::poll(&line, 1, ms);  // an error shows in the next write
}

void MachinePort::discardUnsent()
{
    ::tcflush(lineFd_, TCOFLUSH);
}

}  // namespace qm::link
