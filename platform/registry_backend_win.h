// One registry key of the current user, with its value types (REG_DWORD and
// REG_SZ) kept apart exactly: the settings store on Windows, without Qt, so
// that it builds and is tested on its own.
#pragma once

#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <cstdint>
#include <optional>
#include <string>

namespace qm::platform {

// A failed read or write of one value: what went wrong, the value's name and
// the system's error code (0 where the system reported none).
struct RegistryError {
    enum class Kind {
        WrongType,    // the value holds the other type
        CannotRead,   // the value is missing or its data does not fit the type
        CannotWrite,  // the value could not be stored
    };
    Kind kind = Kind::CannotRead;
    std::wstring valueName;
    LSTATUS systemError = ERROR_SUCCESS;
};

// What a read or write of one value gives: the value read, or the failure.
// The shape of platform/result.h, whose words need Qt.
template <class T = void>
struct [[nodiscard]] RegistryResult {
    T value{};  // meaningful only when ok()
    std::optional<RegistryError> error{};
    bool ok() const { return !error; }
};
template <>
struct [[nodiscard]] RegistryResult<void> {
    std::optional<RegistryError> error{};
    bool ok() const { return !error; }
};

class RegistryKey {
public:
    // The key of the settings, under HKEY_CURRENT_USER.
    static constexpr const wchar_t *kSettingsSubKey = L"Software\\Velquist\\QmLaser";

    // Opens root\subKey for reading and writing, creating it when missing. A
    // key that can be neither opened nor created leaves the object closed:
    // reads find nothing and every write fails.
    RegistryKey(HKEY root, const std::wstring &subKey);
    ~RegistryKey();
    RegistryKey(const RegistryKey &) = delete;
    RegistryKey &operator=(const RegistryKey &) = delete;

    bool isOpen() const { return key_ != nullptr; }
    // The error of opening or creating the key; ERROR_SUCCESS when open.
    LSTATUS openError() const { return openError_; }

    // Value names are compared without regard to case, by the registry.
    bool hasValue(const std::wstring &name) const;
    // A failed read is WrongType or CannotRead.
    RegistryResult<int32_t> readInteger(const std::wstring &name) const;
    RegistryResult<std::wstring> readString(const std::wstring &name) const;
    // A failed write is CannotWrite, and changes nothing.
    RegistryResult<> writeInteger(const std::wstring &name, int32_t value);
    RegistryResult<> writeString(const std::wstring &name, const std::wstring &value);

private:
    // The type and byte size of a stored value; CannotRead when the key is
    // not open or the value cannot be read.
    struct StoredValue {
        DWORD type = 0;
        DWORD size = 0;
    };
    RegistryResult<StoredValue> describe(const std::wstring &name) const;
    RegistryResult<> write(const std::wstring &name, DWORD type, const void *data, DWORD size);

    HKEY key_ = nullptr;
    LSTATUS openError_ = ERROR_SUCCESS;
};

}  // namespace qm::platform
