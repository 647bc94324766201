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
SettingsError settingsError(const RegistryError &error)
{
    const QString name = QString::fromStdWString(error.valueName());
    const QString detail =
        error.systemError() ? QString::fromUtf8("系統錯誤 %1").arg(error.systemError()) : QString();
    switch (error.kind()) {
    case RegistryError::Kind::WrongType:
        return SettingsError::invalidDataType(name, detail);
    case RegistryError::Kind::CannotRead:
        return SettingsError::failedToGet(name, detail);
    case RegistryError::Kind::CannotWrite:
        break;
    }
    return SettingsError::failedToSet(name, detail);
}

}  // namespace

struct SettingsStore::Backend {
    RegistryKey key{HKEY_CURRENT_USER, RegistryKey::kSettingsSubKey};
};

SettingsStore::SettingsStore() : backend_(std::make_unique<Backend>()) {}

SettingsStore::~SettingsStore() = default;

// Every write has already been stored by its own call.
void SettingsStore::beginBatch() {}
void SettingsStore::commitBatch() {}

bool SettingsStore::hasValue(const QString &name) const
{
    return backend_->key.hasValue(wide(name));
}

int SettingsStore::readInteger(const QString &name) const
{
    try {
        return backend_->key.readInteger(wide(name));
    } catch (const RegistryError &error) {
        throw settingsError(error);
    }
}

QString SettingsStore::readString(const QString &name) const
{
    try {
        return QString::fromStdWString(backend_->key.readString(wide(name)));
    } catch (const RegistryError &error) {
        throw settingsError(error);
    }
}

void SettingsStore::writeInteger(const QString &name, int value)
{
    try {
        backend_->key.writeInteger(wide(name), value);
    } catch (const RegistryError &error) {
        throw settingsError(error);
    }
}

void SettingsStore::writeString(const QString &name, const QString &value)
{
    try {
        backend_->key.writeString(wide(name), wide(value));
    } catch (const RegistryError &error) {
        throw settingsError(error);
    }
}

QString SettingsStore::location()
{
    return QLatin1String(kKeyPath);
}

}  // namespace qm::platform
