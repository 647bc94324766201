#include "platform/registry_backend_win.h"

#include <utility>
#include <vector>

namespace qm::platform {

RegistryError::RegistryError(Kind kind, std::wstring valueName, LSTATUS systemError)
    : std::runtime_error("registry value error"), kind_(kind), valueName_(std::move(valueName)),
      systemError_(systemError)
{
}

RegistryKey::RegistryKey(HKEY root, const std::wstring &subKey)
{
    HKEY key = nullptr;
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
    return key_ && RegQueryValueExW(key_, name.c_str(), nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
}

RegistryKey::StoredValue RegistryKey::describe(const std::wstring &name) const
{
    if (!key_)
        throw RegistryError(RegistryError::Kind::CannotRead, name, openError_);
    StoredValue value;
    const LSTATUS status = RegQueryValueExW(key_, name.c_str(), nullptr, &value.type, nullptr, &value.size);
    if (status != ERROR_SUCCESS)
        throw RegistryError(RegistryError::Kind::CannotRead, name, status);
    return value;
}

int32_t RegistryKey::readInteger(const std::wstring &name) const
{
    auto [type, size] = describe(name);
    if (type != REG_DWORD)
        throw RegistryError(RegistryError::Kind::WrongType, name, ERROR_SUCCESS);
    if (size != sizeof(DWORD))
        throw RegistryError(RegistryError::Kind::CannotRead, name, ERROR_SUCCESS);
    DWORD data = 0;
    const LSTATUS status = RegQueryValueExW(key_, name.c_str(), nullptr, &type, reinterpret_cast<BYTE *>(&data), &size);
    if (status != ERROR_SUCCESS || type != REG_DWORD || size != sizeof data)
        throw RegistryError(RegistryError::Kind::CannotRead, name, status);
    return static_cast<int32_t>(data);
}

std::wstring RegistryKey::readString(const std::wstring &name) const
{
    auto [type, size] = describe(name);
    if (type != REG_SZ && type != REG_EXPAND_SZ)
        throw RegistryError(RegistryError::Kind::WrongType, name, ERROR_SUCCESS);
    // One spare character, so that data stored without its terminating null
    // (or with an odd byte count) still ends in one.
    std::vector<wchar_t> buffer(size / sizeof(wchar_t) + 2, L'\0');
    DWORD bytes = static_cast<DWORD>((buffer.size() - 1) * sizeof(wchar_t));
    const LSTATUS status =
        RegQueryValueExW(key_, name.c_str(), nullptr, &type, reinterpret_cast<BYTE *>(buffer.data()), &bytes);
    if (status != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ))
        throw RegistryError(RegistryError::Kind::CannotRead, name, status);
    std::wstring text(buffer.data(), bytes / sizeof(wchar_t));
    // The text ends at its first null, as the registry's own readers take it.
    return text.substr(0, text.find(L'\0'));
}

void RegistryKey::writeInteger(const std::wstring &name, int32_t value)
{
    const DWORD data = static_cast<DWORD>(value);
    write(name, REG_DWORD, &data, sizeof data);
}

void RegistryKey::writeString(const std::wstring &name, const std::wstring &value)
{
    write(name, REG_SZ, value.c_str(), static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
}

void RegistryKey::write(const std::wstring &name, DWORD type, const void *data, DWORD size)
{
    if (!key_)
        throw RegistryError(RegistryError::Kind::CannotWrite, name, openError_);
    const LSTATUS status = RegSetValueExW(key_, name.c_str(), 0, type, static_cast<const BYTE *>(data), size);
    if (status != ERROR_SUCCESS)
        throw RegistryError(RegistryError::Kind::CannotWrite, name, status);
}

}  // namespace qm::platform
