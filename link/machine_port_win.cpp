// The machine's port on Windows: opened without sharing by QSerialPort, and
// written through its handle, which QSerialPort opens for overlapped I/O.
#include "link/machine_port.h"

#include <windows.h>

#include <algorithm>
#include <string>

#include "link/line_rate.h"

namespace qm::link {

namespace {

std::string lastErrorText()
{
    const DWORD code = ::GetLastError();
    wchar_t text[256] = {};
    const DWORD length = ::FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code,
                                          0, text, 256, nullptr);
    if (length == 0)
        return "Windows error " + std::to_string(code);
    // The log and the boxes read UTF-8; the system's text ends in CR LF.
    std::string utf8(static_cast<std::size_t>(length) * 4, '\0');
    const int bytes = ::WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(length), utf8.data(),
                                            static_cast<int>(utf8.size()), nullptr, nullptr);
    utf8.resize(static_cast<std::size_t>(std::max(bytes, 0)));
    while (!utf8.empty() && (utf8.back() == '\n' || utf8.back() == '\r' || utf8.back() == ' '))
        utf8.pop_back();
    return utf8;
}

// A write waits as long as the line needs for its bytes, plus a second; the
// pacer hands over at most half a second of bytes, so only a line that does
// not move runs into this. Cancelling sooner could lose the count of bytes a
// driver had already passed on.
DWORD writeWaitMs(std::size_t count)
{
    return static_cast<DWORD>(count * 1000 / kLineBytesPerSecond + 1000);
}

}  // namespace

MachinePort::~MachinePort()
{
    if (isOpen())
        close();
}

bool MachinePort::openForMachine()
{
    return open(QIODevice::WriteOnly);
}

LineWriter::Written MachinePort::write(const uint8_t *bytes, std::size_t count)
{
    if (count == 0)
        return {};
    const HANDLE port = handle();
    OVERLAPPED pending{};
    pending.hEvent = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (!pending.hEvent)
        return {.accepted = 0, .error = lastErrorText()};
    DWORD done = 0;
    std::string error;
    if (!::WriteFile(port, bytes, static_cast<DWORD>(count), &done, &pending)) {
        if (::GetLastError() != ERROR_IO_PENDING) {
            error = lastErrorText();
        } else {
            if (::WaitForSingleObject(pending.hEvent, writeWaitMs(count)) != WAIT_OBJECT_0)
                ::CancelIoEx(port, &pending);
            if (!::GetOverlappedResult(port, &pending, &done, TRUE) &&
                ::GetLastError() != ERROR_OPERATION_ABORTED)
                error = lastErrorText();
        }
    }
    ::CloseHandle(pending.hEvent);
    return {.accepted = done, .error = error};
}

std::optional<std::size_t> MachinePort::queued()
{
    DWORD errors = 0;
    COMSTAT status{};
    if (!::ClearCommError(handle(), &errors, &status))
        return std::nullopt;
    return status.cbOutQue;
}

void MachinePort::waitWritable(int ms)
{
    ::Sleep(static_cast<DWORD>(ms));  // the driver's queue frees as the line moves
}

void MachinePort::discardUnsent()
{
    ::PurgeComm(handle(), PURGE_TXABORT | PURGE_TXCLEAR);
}

}  // namespace qm::link
