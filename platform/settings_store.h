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

#include "platform/result.h"

namespace qm::platform {

// The words of the store's failures. Each names the value and, for the
// settings file, the file, and says what is wrong.
// "Invalid data type for '<name>'": the value holds the other type.
QString invalidDataTypeText(const QString &name, const QString &detail = {});
// "Failed to get data for '<name>'": the value is missing or its data does
// not fit the type.
QString failedToGetText(const QString &name, const QString &detail = {});
// "Failed to set data for '<name>'": the value could not be stored.
QString failedToSetText(const QString &name, const QString &detail = {});

class SettingsStore {
public:
    // The settings key, as the registry names it.
    static constexpr const char *kKeyPath = "HKEY_CURRENT_USER\\Software\\Velquist\\QmLaser";

    // Opens the store of the current user, creating it when missing. A store
    // that cannot be created opens empty and fails at its first write. A
    // settings file that exists but cannot be read or is malformed is
    // refused: opened() says why, and every read and write of the store
    // fails with those words, so that the file is never overwritten with
    // defaults.
    SettingsStore();
    ~SettingsStore();
    SettingsStore(const SettingsStore &) = delete;
    SettingsStore &operator=(const SettingsStore &) = delete;

    Outcome opened() const;

    // Value names are compared without regard to case, as the registry does.
    bool hasValue(const QString &name) const;
    Result<int> readInteger(const QString &name) const;
    Result<QString> readString(const QString &name) const;
    // Each write is stored at once, unless a batch is open; a failed write
    // changes nothing.
    Outcome writeInteger(const QString &name, int value);
    Outcome writeString(const QString &name, const QString &value);

    // A batch gathers the writes that follow until commitBatch() stores them
    // together: the settings file is replaced once, so that it holds all the
    // values before or all the values after, never a mixture. Reads see the
    // gathered values. A failed commit stores nothing of the batch and
    // fails with "Failed to set data for '<first value of the batch>'"; a
    // batch still open when the store is destroyed is dropped. The registry
    // keeps one value per call: there each write is stored at once, batch or
    // not.
    void beginBatch();
    Outcome commitBatch();

    // Where the settings live: the key on Windows, the file elsewhere.
    static QString location();

private:
    struct Backend;
    std::unique_ptr<Backend> backend_;
};

}  // namespace qm::platform
