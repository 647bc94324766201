// The machine's port on Windows, over the Windows serial calls: opened
// without sharing, as Windows opens a port, for overlapped writes, so that a
// write that the line does not take can be given up.
#include "link/form_machine_port.h"

#include <windows.h>

#include <algorithm>
#include <string>

#include "link/line_rate.h"

namespace qm::link {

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

// A write waits as long as the line needs for its bytes, plus a second; the
// pacer hands over at most half a second of bytes, so only a line that does
// not move runs into this. Cancelling sooner could lose the count of bytes a
// driver had already passed on.
DWORD writeWaitMs(std::size_t count)
{
    return static_cast<DWORD>(count * 1000 / kLineBytesPerSecond + 1000);
}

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
}

}  // namespace

struct MachinePort::Device {
    HANDLE handle = INVALID_HANDLE_VALUE;
    ~Device()
    {
        if (handle != INVALID_HANDLE_VALUE)
            ::CloseHandle(handle);  // the driver sends what it still holds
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
    // cannot be read (a pseudo-terminal under Wine) starts from none.
    DCB line{};
    line.DCBlength = sizeof(line);
    if (!::GetCommState(device->handle, &line)) {
        line = DCB{};
        line.DCBlength = sizeof(line);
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
    open_ = std::move(device);
    return {};
}

bool MachinePort::isOpen() const
{
    return open_ != nullptr;
}

LineWriter::Written MachinePort::write(const uint8_t *bytes, std::size_t count)
{
    if (!open_)
        return {.accepted = 0, .error = "序列埠未開啟"};
    if (count == 0)
        return {};
    const HANDLE port = open_->handle;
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

std::vector<SystemPort> systemPorts()
{
    // The system's list of serial ports: one value a port, its data the
    // port's name ("COM3"), its name the driver's device ("\Device\Serial0").
    std::vector<SystemPort> ports;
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

}  // namespace qm::link
