// The settings store off Windows: one file in the registry export format.
#include "platform/settings_store.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <optional>
#include <utility>

#include "platform/reg_file.h"

namespace qm::platform {
namespace {

QString settingsFilePath()
{
    // A relative XDG_CONFIG_HOME is invalid and ignored, as the XDG rules say.
    QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (base.isEmpty() || QDir::isRelativePath(base))
        base = QDir::homePath() + QStringLiteral("/.config");
    return base + QStringLiteral("/Velquist/QmLaser.reg");
}

// Replaces the file with `bytes` as a whole, or says why it could not.
Outcome replaceFile(const QString &path, const QByteArray &bytes)
{
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder))
        return {.error = QString::fromUtf8("無法建立資料夾 %1").arg(folder)};
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        const QString reason = QString::fromUtf8("無法寫入 %1：%2").arg(path, file.errorString());
        file.cancelWriting();
        return {.error = reason};
    }
    return {};
}

// The file as the store reads it at its opening: its values, or why it
// cannot be used. A file that is not there yet holds no values.
Result<RegValues> readSettingsFile(const QString &path)
{
    QFile file(path);
    if (!file.exists())
        return {};  // created by the first write
    if (!file.open(QIODevice::ReadOnly))
        return {.error = QString::fromUtf8("無法讀取設定檔 %1：%2").arg(path, file.errorString())};
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return {.error = QString::fromUtf8("無法讀取設定檔 %1：%2").arg(path, file.errorString())};
    return parseRegFile(bytes, QLatin1String(SettingsStore::kKeyPath), path);
}

}  // namespace

struct SettingsStore::Backend {
    QString path;
    QString refusal;                     // why the file cannot be used; empty when it can
    RegValues values;                    // as the file holds them
    std::optional<RegValues> gathered;   // the values of an open batch
    QString firstGathered;               // the name a failed batch reports

    // What reads see: the open batch, else the file.
    const RegValues &current() const { return gathered ? *gathered : values; }

    Result<const RegValue *> existing(const QString &name) const
    {
        if (!refusal.isEmpty())
            return {.error = refusal};
        const RegValue *value = findRegValue(current(), name);
        if (!value)
            return {.error = failedToGetText(name, QString::fromUtf8("%1 中沒有這個值").arg(path))};
        return {.value = value};
    }

    Outcome store(const QString &name, std::variant<qint32, QString> data)
    {
        if (!refusal.isEmpty())
            return {.error = refusal};
        const QString *text = std::get_if<QString>(&data);
        if (!isRegFileStorable(name) || (text && !isRegFileStorable(*text)))
            return {.error = failedToSetText(name, QString::fromUtf8("%1 中無法儲存換行字元").arg(path))};
        RegValues updated = current();
        if (RegValue *value = findRegValue(updated, name))
            value->data = std::move(data);  // keeps its place and the stored spelling of its name
        else
            updated.push_back({name, std::move(data)});
        if (gathered) {
            if (firstGathered.isEmpty())
                firstGathered = name;
            *gathered = std::move(updated);
            return {};
        }
        return save(name, std::move(updated));
    }

    // Replaces the file with `updated`; a failure is reported under `name`
    // and leaves both the file and the values as they were.
    Outcome save(const QString &name, RegValues updated)
    {
        if (const Outcome replaced = replaceFile(path, formatRegFile(updated, QLatin1String(kKeyPath)));
            !replaced.ok())
            return {.error = failedToSetText(name, replaced.error)};
        values = std::move(updated);
        return {};
    }
};

SettingsStore::SettingsStore() : backend_(std::make_unique<Backend>())
{
    backend_->path = settingsFilePath();
    Result<RegValues> read = readSettingsFile(backend_->path);
    backend_->refusal = read.error;
    backend_->values = std::move(read.value);
}

SettingsStore::~SettingsStore() = default;

Outcome SettingsStore::opened() const
{
    return {.error = backend_->refusal};
}

bool SettingsStore::hasValue(const QString &name) const
{
    return findRegValue(backend_->current(), name) != nullptr;
}

Result<int> SettingsStore::readInteger(const QString &name) const
{
    const Result<const RegValue *> value = backend_->existing(name);
    if (!value.ok())
        return {.error = value.error};
    const auto *number = std::get_if<qint32>(&value.value->data);
    if (!number)
        return {.error = invalidDataTypeText(name, QString::fromUtf8("%1 中的值是字串").arg(backend_->path))};
    return {.value = *number};
}

Result<QString> SettingsStore::readString(const QString &name) const
{
    const Result<const RegValue *> value = backend_->existing(name);
    if (!value.ok())
        return {.error = value.error};
    const auto *text = std::get_if<QString>(&value.value->data);
    if (!text)
        return {.error = invalidDataTypeText(name, QString::fromUtf8("%1 中的值是 dword").arg(backend_->path))};
    return {.value = *text};
}

Outcome SettingsStore::writeInteger(const QString &name, int value)
{
    return backend_->store(name, qint32{value});
}

Outcome SettingsStore::writeString(const QString &name, const QString &value)
{
    return backend_->store(name, value);
}

void SettingsStore::beginBatch()
{
    if (!backend_->gathered)
        backend_->gathered = backend_->values;
}

Outcome SettingsStore::commitBatch()
{
    if (!backend_->gathered)
        return {};
    RegValues batch = std::move(*backend_->gathered);
    const QString firstName = std::exchange(backend_->firstGathered, QString());
    backend_->gathered.reset();
    if (firstName.isEmpty())  // a batch without writes leaves the file untouched
        return {};
    return backend_->save(firstName, std::move(batch));
}

QString SettingsStore::location()
{
    return settingsFilePath();
}

}  // namespace qm::platform
