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

// Replaces the file with `bytes` as a whole; on failure says why.
bool replaceFile(const QString &path, const QByteArray &bytes, QString *error)
{
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder)) {
        *error = QString::fromUtf8("無法建立資料夾 %1").arg(folder);
        return false;
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        *error = QString::fromUtf8("無法寫入 %1：%2").arg(path, file.errorString());
        file.cancelWriting();
        return false;
    }
    return true;
}

}  // namespace

struct SettingsStore::Backend {
    QString path;
    RegValues values;                    // as the file holds them
    std::optional<RegValues> gathered;   // the values of an open batch
    QString firstGathered;                     // the name a failed batch reports

    // What reads see: the open batch, else the file.
    const RegValues &current() const { return gathered ? *gathered : values; }

    const RegValue &existing(const QString &name) const
    {
        const RegValue *value = findRegValue(current(), name);
        if (!value)
            throw SettingsError::failedToGet(name, QString::fromUtf8("%1 中沒有這個值").arg(path));
        return *value;
    }

    void store(const QString &name, std::variant<qint32, QString> data)
    {
        const QString *text = std::get_if<QString>(&data);
        if (!isRegFileStorable(name) || (text && !isRegFileStorable(*text)))
            throw SettingsError::failedToSet(name, QString::fromUtf8("%1 中無法儲存換行字元").arg(path));
        RegValues updated = current();
        if (RegValue *value = findRegValue(updated, name))
            value->data = std::move(data);  // keeps its place and the stored spelling of its name
        else
            updated.push_back({name, std::move(data)});
        if (gathered) {
            if (firstGathered.isEmpty())
                firstGathered = name;
            *gathered = std::move(updated);
            return;
        }
        save(name, std::move(updated));
    }

    // Replaces the file with `updated`; a failure is reported under `name`
    // and leaves both the file and the values as they were.
    void save(const QString &name, RegValues updated)
    {
        QString error;
        if (!replaceFile(path, formatRegFile(updated, QLatin1String(kKeyPath)), &error))
            throw SettingsError::failedToSet(name, error);
        values = std::move(updated);
    }
};

SettingsStore::SettingsStore() : backend_(std::make_unique<Backend>())
{
    backend_->path = settingsFilePath();
    QFile file(backend_->path);
    if (!file.exists())
        return;  // created by the first write
    if (!file.open(QIODevice::ReadOnly))
        throw SettingsError(QString::fromUtf8("無法讀取設定檔 %1：%2").arg(backend_->path, file.errorString()));
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw SettingsError(QString::fromUtf8("無法讀取設定檔 %1：%2").arg(backend_->path, file.errorString()));
    backend_->values = parseRegFile(bytes, QLatin1String(kKeyPath), backend_->path);
}

SettingsStore::~SettingsStore() = default;

bool SettingsStore::hasValue(const QString &name) const
{
    return findRegValue(backend_->current(), name) != nullptr;
}

int SettingsStore::readInteger(const QString &name) const
{
    const auto *number = std::get_if<qint32>(&backend_->existing(name).data);
    if (!number)
        throw SettingsError::invalidDataType(name, QString::fromUtf8("%1 中的值是字串").arg(backend_->path));
    return *number;
}

QString SettingsStore::readString(const QString &name) const
{
    const auto *text = std::get_if<QString>(&backend_->existing(name).data);
    if (!text)
        throw SettingsError::invalidDataType(name, QString::fromUtf8("%1 中的值是 dword").arg(backend_->path));
    return *text;
}

void SettingsStore::writeInteger(const QString &name, int value)
{
    backend_->store(name, qint32{value});
}

void SettingsStore::writeString(const QString &name, const QString &value)
{
    backend_->store(name, value);
}

void SettingsStore::beginBatch()
{
    if (!backend_->gathered)
        backend_->gathered = backend_->values;
}

void SettingsStore::commitBatch()
{
    if (!backend_->gathered)
        return;
    RegValues batch = std::move(*backend_->gathered);
    const QString firstName = std::exchange(backend_->firstGathered, QString());
    backend_->gathered.reset();
    if (!firstName.isEmpty())  // a batch without writes leaves the file untouched
        backend_->save(firstName, std::move(batch));
}

QString SettingsStore::location()
{
    return settingsFilePath();
}

}  // namespace qm::platform
