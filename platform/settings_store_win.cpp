// The settings store on Windows: the registry key of the current user, through
// the Qt-free backend of registry_backend_win.h, which is tested on its own.
#include "platform/settings_store.h"

#include "platform/registry_backend_win.h"

namespace qm::platform {
namespace {

std::wstring wide(const QString &text)
{
    return text.toStdWString();
}

// The backend's failure as the store reports it, naming the value.
QString settingsErrorText(const RegistryError &error)
{
    const QString name = QString::fromStdWString(error.valueName);
    const QString detail =
        error.systemError ? QString::fromUtf8("系統錯誤 %1").arg(error.systemError) : QString();
    switch (error.kind) {
    case RegistryError::Kind::WrongType:
        return invalidDataTypeText(name, detail);
    case RegistryError::Kind::CannotRead:
        return failedToGetText(name, detail);
    case RegistryError::Kind::CannotWrite:
        break;
    }
    return failedToSetText(name, detail);
}

// The backend's write as the store gives it.
Outcome stored(const RegistryResult<> &written)
{
    return {.error = written.ok() ? QString() : settingsErrorText(*written.error)};
}

}  // namespace

struct SettingsStore::Backend {
    RegistryKey key{HKEY_CURRENT_USER, RegistryKey::kSettingsSubKey};
};

SettingsStore::SettingsStore() : backend_(std::make_unique<Backend>()) {}

SettingsStore::~SettingsStore() = default;

// A key that cannot be opened reads as empty and fails at its first write.
Outcome SettingsStore::opened() const
{
    return {};
}

// Every write has already been stored by its own call.
void SettingsStore::beginBatch() {}
Outcome SettingsStore::commitBatch()
{
    return {};
}

bool SettingsStore::hasValue(const QString &name) const
{
    return backend_->key.hasValue(wide(name));
}

Result<int> SettingsStore::readInteger(const QString &name) const
{
    const RegistryResult<int32_t> read = backend_->key.readInteger(wide(name));
    if (!read.ok())
        return {.error = settingsErrorText(*read.error)};
    return {.value = read.value};
}

Result<QString> SettingsStore::readString(const QString &name) const
{
    const RegistryResult<std::wstring> read = backend_->key.readString(wide(name));
    if (!read.ok())
        return {.error = settingsErrorText(*read.error)};
    return {.value = QString::fromStdWString(read.value)};
}

Outcome SettingsStore::writeInteger(const QString &name, int value)
{
    return stored(backend_->key.writeInteger(wide(name), value));
}

Outcome SettingsStore::writeString(const QString &name, const QString &value)
{
    return stored(backend_->key.writeString(wide(name), wide(value)));
}

QString SettingsStore::location()
{
    return QLatin1String(kKeyPath);
}

}  // namespace qm::platform
