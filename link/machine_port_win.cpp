// The machine's port on Windows: opened without sharing by QSerialPort, and
// written through its handle, which QSerialPort opens for overlapped I/O.
#include "link/machine_port.h"

#include <windows.h>

#include <string>

namespace qm::link {

namespace {

std::string lastErrorText()
{
    const DWORD code = ::GetLastError();
    char text[256] = {};
    ::FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0, text,
                     sizeof text, nullptr);
    return text[0] ? std::string(text) : "Windows error " + std::to_string(code);
}

// A write that the driver has not finished within this time hands over only
// what it took; the pacer decides whether that is a failure.
constexpr DWORD kWriteWaitMs = 50;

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
            if (::WaitForSingleObject(pending.hEvent, kWriteWaitMs) != WAIT_OBJECT_0)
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

}  // namespace qm::link
