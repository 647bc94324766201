// The settings store on Windows: the registry key of the current user, with
// its value types (REG_DWORD and REG_SZ) kept apart exactly.
#include "app/settings_store.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <string>
#include <vector>

namespace qm {
namespace {

const wchar_t kSubKey[] = L"Software\\Velquist\\QmLaser";

std::wstring wide(const QString &text)
{
    return text.toStdWString();
}

}  // namespace

struct SettingsStore::Backend {
    HKEY key = nullptr;  // null when the key could neither be opened nor created

    ~Backend()
    {
        if (key)
            RegCloseKey(key);
    }

    // The type and size of a value; false when it does not exist.
    bool query(const QString &name, DWORD *type, DWORD *size) const
    {
        return key && RegQueryValueExW(key, wide(name).c_str(), nullptr, type, nullptr, size) == ERROR_SUCCESS;
    }

    void set(const QString &name, DWORD type, const BYTE *data, DWORD size)
    {
        if (!key || RegSetValueExW(key, wide(name).c_str(), 0, type, data, size) != ERROR_SUCCESS)
            throw SettingsError::failedToSet(name);
    }
};

SettingsStore::SettingsStore() : backend_(std::make_unique<Backend>())
{
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, kSubKey, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_READ | KEY_WRITE,
                        nullptr, &key, nullptr) == ERROR_SUCCESS)
        backend_->key = key;
}

SettingsStore::~SettingsStore() = default;

// Every write has already been stored by its own call.
void SettingsStore::beginBatch() {}
void SettingsStore::commitBatch() {}

bool SettingsStore::hasValue(const QString &name) const
{
    DWORD type = 0;
    DWORD size = 0;
    return backend_->query(name, &type, &size);
}

int SettingsStore::readInteger(const QString &name) const
{
    DWORD type = 0;
    DWORD size = 0;
    if (!backend_->query(name, &type, &size))
        throw SettingsError::failedToGet(name);
    if (type != REG_DWORD)
        throw SettingsError::invalidDataType(name);
    DWORD data = 0;
    size = sizeof data;
    if (RegQueryValueExW(backend_->key, wide(name).c_str(), nullptr, &type, reinterpret_cast<BYTE *>(&data), &size) !=
            ERROR_SUCCESS ||
        type != REG_DWORD || size != sizeof data)
        throw SettingsError::failedToGet(name);
    return static_cast<int>(static_cast<qint32>(data));
}

QString SettingsStore::readString(const QString &name) const
{
    DWORD type = 0;
    DWORD size = 0;
    if (!backend_->query(name, &type, &size))
        throw SettingsError::failedToGet(name);
    if (type != REG_SZ && type != REG_EXPAND_SZ)
        throw SettingsError::invalidDataType(name);
    // One spare character, so that data stored without its terminating null
    // still ends in one.
    std::vector<wchar_t> buffer(size / sizeof(wchar_t) + 1, L'\0');
    DWORD bytes = static_cast<DWORD>(buffer.size() * sizeof(wchar_t));
    if (RegQueryValueExW(backend_->key, wide(name).c_str(), nullptr, &type, reinterpret_cast<BYTE *>(buffer.data()),
                         &bytes) != ERROR_SUCCESS ||
        (type != REG_SZ && type != REG_EXPAND_SZ))
        throw SettingsError::failedToGet(name);
    QString text = QString::fromWCharArray(buffer.data(), static_cast<qsizetype>(bytes / sizeof(wchar_t)));
    while (text.endsWith(QChar(u'\0')))
        text.chop(1);
    return text;
}

void SettingsStore::writeInteger(const QString &name, int value)
{
    const DWORD data = static_cast<DWORD>(value);
    backend_->set(name, REG_DWORD, reinterpret_cast<const BYTE *>(&data), sizeof data);
}

void SettingsStore::writeString(const QString &name, const QString &value)
{
    const std::wstring text = wide(value);
    backend_->set(name, REG_SZ, reinterpret_cast<const BYTE *>(text.c_str()),
                  static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
}

QString SettingsStore::location()
{
    return QLatin1String(kKeyPath);
}

}  // namespace qm
