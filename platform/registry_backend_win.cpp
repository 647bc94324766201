/*
 * Reads and writes typed values through one registry handle, which is opened at construction and
 * closed at destruction. Both readers first ask for a value's type and size, refuse a wrong type,
 * and only then fetch the data; both writers end in one shared call. Failures come back as results
 * that carry the value's name and a system code.
 */
#include "platform/registry_backend_win.h"

#include <vector>

namespace qm::platform {
namespace {

RegistryError failure(RegistryError::Kind kind, const std::wstring &name, LSTATUS systemError)
{
    return {.kind = kind, .valueName = name, .systemError = systemError};
}

}  // namespace

RegistryKey::RegistryKey(HKEY root, const std::wstring &subKey)
{
    HKEY key = nullptr;
    // The handle goes into key_ only on success, so a null key_ is the one sign of a closed
    // object, and openError_ keeps the reason for later calls.
    openError_ = RegCreateKeyExW(root, subKey.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_READ | KEY_WRITE,
                                 nullptr, &key, nullptr);
    if (openError_ == ERROR_SUCCESS)
        key_ = key;
}

RegistryKey::~RegistryKey()
{
    if (key_)
        RegCloseKey(key_);
}

bool RegistryKey::hasValue(const std::wstring &name) const
{
    // With no output pointers the query only tests existence, so a value of any type counts.
    return key_ && RegQueryValueExW(key_, name.c_str(), nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
}

RegistryResult<RegistryKey::StoredValue> RegistryKey::describe(const std::wstring &name) const
{
    using Kind = RegistryError::Kind;
    if (!key_)
        return {.error = failure(Kind::CannotRead, name, openError_)};
    StoredValue value;
    // A null data pointer makes the call report type and byte size without copying anything.
    const LSTATUS status = RegQueryValueExW(key_, name.c_str(), nullptr, &value.type, nullptr, &value.size);
    if (status != ERROR_SUCCESS)
        return {.error = failure(Kind::CannotRead, name, status)};
    return {.value = value};
}

RegistryResult<int32_t> RegistryKey::readInteger(const std::wstring &name) const
{
    using Kind = RegistryError::Kind;
    const RegistryResult<StoredValue> stored = describe(name);
    if (!stored.ok())
        return {.error = stored.error};
    auto [type, size] = stored.value;
    if (type != REG_DWORD)
        return {.error = failure(Kind::WrongType, name, ERROR_SUCCESS)};
    if (size != sizeof(DWORD))
        return {.error = failure(Kind::CannotRead, name, ERROR_SUCCESS)};
    DWORD data = 0;
    const LSTATUS status = RegQueryValueExW(key_, name.c_str(), nullptr, &type, reinterpret_cast<BYTE *>(&data), &size);
    // The value may change between the two queries, so type and size are checked again; data grown
    // past four bytes fails with ERROR_MORE_DATA.
    if (status != ERROR_SUCCESS || type != REG_DWORD || size != sizeof data)
        return {.error = failure(Kind::CannotRead, name, status)};
    // The same 32 bits are read as signed: 0xFFFFFFFF gives -1, the reverse of writeInteger.
    return {.value = static_cast<int32_t>(data)};
}

RegistryResult<std::wstring> RegistryKey::readString(const std::wstring &name) const
{
    using Kind = RegistryError::Kind;
    const RegistryResult<StoredValue> stored = describe(name);
    if (!stored.ok())
        return {.error = stored.error};
    auto [type, size] = stored.value;
    if (type != REG_SZ && type != REG_EXPAND_SZ)
        return {.error = failure(Kind::WrongType, name, ERROR_SUCCESS)};
    // One spare character, so that data stored without its terminating null
    // (or with an odd byte count) still ends in one.
    std::vector<wchar_t> buffer(size / sizeof(wchar_t) + 2, L'\0');
    // The last character is withheld from the call and stays null. For a stored size of 6 bytes
    // the buffer has 5 characters and 8 bytes are offered.
    DWORD bytes = static_cast<DWORD>((buffer.size() - 1) * sizeof(wchar_t));
    const LSTATUS status =
        RegQueryValueExW(key_, name.c_str(), nullptr, &type, reinterpret_cast<BYTE *>(buffer.data()), &bytes);
    if (status != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ))
        return {.error = failure(Kind::CannotRead, name, status)};
    // The division drops an odd trailing byte: 7 bytes give 3 characters.
    std::wstring text(buffer.data(), bytes / sizeof(wchar_t));
    // The text ends at its first null, as the registry's own readers take it.
    return {.value = text.substr(0, text.find(L'\0'))};
}

RegistryResult<> RegistryKey::writeInteger(const std::wstring &name, int32_t value)
{
    const DWORD data = static_cast<DWORD>(value);
    return write(name, REG_DWORD, &data, sizeof data);
}

RegistryResult<> RegistryKey::writeString(const std::wstring &name, const std::wstring &value)
{
    // The size is in bytes and counts the terminating null: "ab" takes (2 + 1) * 2 = 6.
    return write(name, REG_SZ, value.c_str(), static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
}

RegistryResult<> RegistryKey::write(const std::wstring &name, DWORD type, const void *data, DWORD size)
{
    using Kind = RegistryError::Kind;
    // Without a key the system code reported is the one from opening it.
    if (!key_)
        return {.error = failure(Kind::CannotWrite, name, openError_)};
    const LSTATUS status = RegSetValueExW(key_, name.c_str(), 0, type, static_cast<const BYTE *>(data), size);
    if (status != ERROR_SUCCESS)
        return {.error = failure(Kind::CannotWrite, name, status)};
    return {};
}

}  // namespace qm::platform
