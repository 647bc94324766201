// The machine's port on Windows, over the Windows serial calls: opened
// without sharing, as Windows opens a port, for overlapped writes, so that a
// write that the line does not take can be given up.
#include "port/machine_port.h"

#include <windows.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>


namespace qm::port {

using link::PortOpenError;
using link::PortOpenResult;

namespace {

std::string errorText(DWORD code)
{
    wchar_t text[256] = {};
    const DWORD length = ::FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code,
                                          0, text, 256, nullptr);
    if (length == 0)
        return "Windows 錯誤碼 " + std::to_string(code);
    // The log and the boxes read UTF-8; the system's text ends in CR LF.
    std::string utf8(static_cast<std::size_t>(length) * 4, '\0');
    const int bytes = ::WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(length), utf8.data(),
                                            static_cast<int>(utf8.size()), nullptr, nullptr);
    utf8.resize(static_cast<std::size_t>(std::max(bytes, 0)));
    while (!utf8.empty() && (utf8.back() == '\n' || utf8.back() == '\r' || utf8.back() == ' '))
        utf8.pop_back();
    return utf8;
}

std::string lastErrorText()
{
    return errorText(::GetLastError());
}

// Windows answers "access denied" both to a user it refuses and for a port
// that another program holds open.
PortOpenResult refusal(DWORD code)
{
    PortOpenError error = PortOpenError::Other;
    switch (code) {
    case ERROR_ACCESS_DENIED:
        error = PortOpenError::PermissionRefused;
        break;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_UNIT:
    case ERROR_DEV_NOT_EXIST:
        error = PortOpenError::NotFound;
        break;
    case ERROR_SHARING_VIOLATION:
    case ERROR_BUSY:
        error = PortOpenError::Busy;
        break;
    default:
        break;
    }
    return {.error = error, .errorString = errorText(code)};
}

// A write waits as long as the line needs for its bytes at the port's baud
// rate (ten bits a byte: start, eight data bits, stop), plus a second; the
// pacer hands over at most half a second of bytes, so only a line that does
// not move runs into this. Cancelling sooner could lose the count of bytes a
// driver had already passed on.
DWORD writeWaitMs(std::size_t count, int baudRate)
{
    const std::size_t bytesPerSecond = std::max(baudRate / 10, 1);
    return static_cast<DWORD>(count * 1000 / bytesPerSecond + 1000);
}

// How long a cancelled write may take to come back. A driver finishes a
// cancel at once; one that has not done so in this time may never do it.
constexpr DWORD kCancelWaitMs = 2000;

std::string writeTimeoutText(DWORD waitedMs, std::size_t offered, DWORD accepted)
{
    return "寫入逾時：序列埠在 " + std::to_string(waitedMs) + " 毫秒內只接受了 " + std::to_string(offered) +
           " 位元組中的 " + std::to_string(accepted);
}

// One overlapped write: its OVERLAPPED block and event, and its own copy of
// the bytes, which the driver may read until the write has completed.
struct PendingWrite {
    OVERLAPPED overlapped{};
    std::vector<uint8_t> bytes;
    PendingWrite(const PendingWrite &) = delete;
    PendingWrite &operator=(const PendingWrite &) = delete;
    PendingWrite(const uint8_t *from, std::size_t count) : bytes(from, from + count)
    {
        overlapped.hEvent = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    }
    ~PendingWrite()
    {
        if (overlapped.hEvent)
            ::CloseHandle(overlapped.hEvent);
    }
    bool completed() const { return ::WaitForSingleObject(overlapped.hEvent, 0) == WAIT_OBJECT_0; }
};

// 8 data bits, no parity, one stop bit, no flow control of either kind, the
// modem lines raised when the device has them; binary, and no stop of the
// line on an error.
void setMachineLine(DCB &line, int baudRate, bool modemLines)
{
    line.BaudRate = static_cast<DWORD>(baudRate);
    line.ByteSize = 8;
    line.Parity = NOPARITY;
    line.StopBits = ONESTOPBIT;
    line.fBinary = TRUE;
    line.fParity = FALSE;
    line.fOutxCtsFlow = FALSE;
    line.fOutxDsrFlow = FALSE;
    line.fDtrControl = modemLines ? DTR_CONTROL_ENABLE : DTR_CONTROL_DISABLE;
    line.fRtsControl = modemLines ? RTS_CONTROL_ENABLE : RTS_CONTROL_DISABLE;
    line.fDsrSensitivity = FALSE;
    line.fOutX = FALSE;
    line.fInX = FALSE;
    line.fNull = FALSE;
    line.fAbortOnError = FALSE;
    // Unused with XON/XOFF off, but SetCommState refuses two equal ones.
    if (line.XonChar == line.XoffChar) {
        line.XonChar = 0x11;   // DC1
        line.XoffChar = 0x13;  // DC3
    }
}

}  // namespace

struct MachinePort::Device {
    HANDLE handle = INVALID_HANDLE_VALUE;
    int baudRate = 0;
    // Writes whose cancel the driver did not finish in time: it may still
    // write their result into the OVERLAPPED block, signal the event and
    // read the bytes, so they live as long as the handle.
    std::vector<std::unique_ptr<PendingWrite>> abandoned;
    ~Device()
    {
        if (handle != INVALID_HANDLE_VALUE)
            ::CloseHandle(handle);  // the driver sends what it still holds
        // Closing the handle makes a driver end its pending writes; one that
        // still has not ended by now keeps its block unreclaimed (a few
        // hundred bytes, with a driver that is broken anyway) rather than
        // have the driver write into freed memory later.
        for (std::unique_ptr<PendingWrite> &write : abandoned) {
            if (!write->completed())
                static_cast<void>(write.release());
        }
    }
};

MachinePort::MachinePort(QString device) : device_(std::move(device)) {}

MachinePort::~MachinePort() = default;

PortOpenResult MachinePort::openForMachine(int baudRate)
{
    // "COM10" and above open only by their device path; "COM1" does too.
    const std::wstring path = L"\\\\.\\" + device_.toStdWString();
    auto device = std::make_unique<Device>();
    // Read access too, as serial ports are opened: a driver may want it to
    // get or set the line (Wine's does), though nothing is ever read.
    device->handle = ::CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                   FILE_FLAG_OVERLAPPED, nullptr);
    if (device->handle == INVALID_HANDLE_VALUE)
        return refusal(::GetLastError());
    // Every field that matters is set below; a device whose present state
    // cannot be read (a pseudo-terminal under Wine) starts from the state
    // Windows builds for the machine's mode, as the mode command would.
    DCB line{};
    line.DCBlength = sizeof(line);
    if (!::GetCommState(device->handle, &line)) {
        line = DCB{};
        line.DCBlength = sizeof(line);
        const std::wstring mode = L"baud=" + std::to_wstring(baudRate) + L" parity=N data=8 stop=1";
        ::BuildCommDCBW(mode.c_str(), &line);  // on failure, setMachineLine sets every field that matters
    }
    // A device without modem lines (a pseudo-terminal under Wine) refuses to
    // raise them, which is no reason to fail: it gets the line without them.
    setMachineLine(line, baudRate, true);
    if (!::SetCommState(device->handle, &line)) {
        setMachineLine(line, baudRate, false);
        if (!::SetCommState(device->handle, &line))
            return refusal(::GetLastError());
    }
    // No time-outs of the driver's: a write waits in write() as the line needs.
    COMMTIMEOUTS timeouts{};
    timeouts.ReadIntervalTimeout = MAXDWORD;
    ::SetCommTimeouts(device->handle, &timeouts);
    device->baudRate = baudRate;
    open_ = std::move(device);
    return {};
}

bool MachinePort::isOpen() const
{
    return open_ != nullptr;
}

MachinePort::Written MachinePort::write(const uint8_t *bytes, std::size_t count)
{
    if (!open_)
        return {.accepted = 0, .error = "序列埠未開啟"};
    if (count == 0)
        return {};
    const HANDLE port = open_->handle;
    auto pending = std::make_unique<PendingWrite>(bytes, count);
    OVERLAPPED &overlapped = pending->overlapped;
    if (!overlapped.hEvent)
        return {.accepted = 0, .error = lastErrorText()};
    DWORD done = 0;
    if (::WriteFile(port, pending->bytes.data(), static_cast<DWORD>(count), &done, &overlapped))
        return {.accepted = done, .error = {}};
    if (::GetLastError() != ERROR_IO_PENDING)
        return {.accepted = 0, .error = lastErrorText()};
    const DWORD waitMs = writeWaitMs(count, open_->baudRate);
    if (::WaitForSingleObject(overlapped.hEvent, waitMs) == WAIT_OBJECT_0) {
        if (!::GetOverlappedResult(port, &overlapped, &done, FALSE))
            return {.accepted = done, .error = lastErrorText()};
        return {.accepted = done, .error = {}};
    }
    // The line has not taken the bytes in the time they need: the machine
    // takes no more. The write is cancelled and the job fails here, with the
    // count the driver really took, rather than going on past a write that
    // did not go out whole.
    ::CancelIoEx(port, &overlapped);
    if (::WaitForSingleObject(overlapped.hEvent, kCancelWaitMs) != WAIT_OBJECT_0) {
        open_->abandoned.push_back(std::move(pending));
        return {.accepted = 0,
                .error = "寫入逾時：序列埠在 " + std::to_string(waitMs) + " 毫秒內沒有接受全部 " +
                         std::to_string(count) + " 位元組，取消後驅動程式也沒有回應，實際送出多少不明"};
    }
    const bool ended = ::GetOverlappedResult(port, &overlapped, &done, FALSE);
    if (ended && done == count)
        return {.accepted = done, .error = {}};  // it ended as the wait ran out
    if (!ended && ::GetLastError() != ERROR_OPERATION_ABORTED)
        return {.accepted = done, .error = lastErrorText()};
    return {.accepted = done, .error = writeTimeoutText(waitMs, count, done)};
}

std::optional<std::size_t> MachinePort::queued()
{
    DWORD errors = 0;
    COMSTAT status{};
    if (!open_ || !::ClearCommError(open_->handle, &errors, &status))
        return std::nullopt;
    return status.cbOutQue;
}

void MachinePort::waitWritable(int ms)
{
    ::Sleep(static_cast<DWORD>(ms));  // the driver's queue frees as the line moves
}

void MachinePort::discardUnsent()
{
    if (open_)
        ::PurgeComm(open_->handle, PURGE_TXABORT | PURGE_TXCLEAR);
}

std::vector<link::SystemPort> systemPorts()
{
    // The system's list of serial ports: one value a port, its data the
    // port's name ("COM3"), its name the driver's device ("\Device\Serial0").
    std::vector<link::SystemPort> ports;
    HKEY key = nullptr;
    if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"HARDWARE\\DEVICEMAP\\SERIALCOMM", 0, KEY_READ, &key) != ERROR_SUCCESS)
        return ports;
    for (DWORD index = 0;; ++index) {
        wchar_t valueName[256] = {};
        DWORD valueNameLength = 256;
        wchar_t data[256] = {};
        DWORD dataBytes = sizeof(data) - sizeof(wchar_t);  // room for a terminator the value may lack
        DWORD type = 0;
        const LONG status = ::RegEnumValueW(key, index, valueName, &valueNameLength, nullptr, &type,
                                            reinterpret_cast<BYTE *>(data), &dataBytes);
        if (status == ERROR_NO_MORE_ITEMS)
            break;
        if (status != ERROR_SUCCESS || type != REG_SZ)
            continue;
        const QString name = QString::fromWCharArray(data).trimmed();
        if (!name.isEmpty())
            ports.push_back({name, QString::fromWCharArray(valueName, static_cast<int>(valueNameLength))});
    }
    ::RegCloseKey(key);
    return ports;
}

}  // namespace qm::port
