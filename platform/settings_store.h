// The machine settings of the current user, kept as a registry key keeps
// them: named values, each an integer (a DWORD, read and written as signed
// 32-bit) or a string.
//
// On Windows the store is the registry key
// HKEY_CURRENT_USER\Software\Velquist\QmLaser. Elsewhere it is the file
// $XDG_CONFIG_HOME/Velquist/QmLaser.reg (else ~/.config/Velquist/QmLaser.reg)
// in the registry export format, replaced as a whole at every write (or once
// for a batch of writes) so that a crash never leaves half a store.
#pragma once

#include <QString>

#include <memory>
#include <stdexcept>

namespace qm::platform {

// A failure of the settings store. The message names the value and, for the
// settings file, the file, and says what is wrong.
class SettingsError : public std::runtime_error {
public:
    explicit SettingsError(const QString &message) : std::runtime_error(message.toStdString()) {}

    // "Invalid data type for '<name>'": the value holds the other type.
    static SettingsError invalidDataType(const QString &name, const QString &detail = {});
    // "Failed to get data for '<name>'": the value is missing or its data
    // does not fit the type.
    static SettingsError failedToGet(const QString &name, const QString &detail = {});
    // "Failed to set data for '<name>'": the value could not be stored.
    static SettingsError failedToSet(const QString &name, const QString &detail = {});
};

class SettingsStore {
public:
    // The settings key, as the registry names it.
    static constexpr const char *kKeyPath = "HKEY_CURRENT_USER\\Software\\Velquist\\QmLaser";

    // Opens the store of the current user, creating it when missing. A store
    // that cannot be created opens empty and fails at its first write. A
    // settings file that exists but cannot be read or is malformed fails here,
    // so that it is never overwritten with defaults.
    SettingsStore();
    ~SettingsStore();
    SettingsStore(const SettingsStore &) = delete;
    SettingsStore &operator=(const SettingsStore &) = delete;

    // Value names are compared without regard to case, as the registry does.
    bool hasValue(const QString &name) const;
    int readInteger(const QString &name) const;
    QString readString(const QString &name) const;
    // Each write is stored at once, unless a batch is open; a failed write
    // changes nothing.
    void writeInteger(const QString &name, int value);
    void writeString(const QString &name, const QString &value);

    // A batch gathers the writes that follow until commitBatch() stores them
    // together: the settings file is replaced once, so that it holds all the
    // values before or all the values after, never a mixture. Reads see the
    // gathered values. A failed commit stores nothing of the batch and
    // throws "Failed to set data for '<first value of the batch>'"; a batch
    // still open when the store is destroyed is dropped. The registry keeps
    // one value per call: there each write is stored at once, batch or not.
    void beginBatch();
    void commitBatch();

    // Where the settings live: the key on Windows, the file elsewhere.
    static QString location();

private:
    struct Backend;
    std::unique_ptr<Backend> backend_;
};

}  // namespace qm::platform
