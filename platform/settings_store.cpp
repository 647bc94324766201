/*
 * Builds the store's failure messages, each a fixed phrase around the value's name with an
 * optional detail in brackets.
 */
#include "platform/settings_store.h"

namespace qm::platform {
namespace {

QString withDetail(const QString &message, const QString &detail)
{
    // Both arguments are filled in one pass, so a "%2" inside a value's name stays as it is.
    return detail.isEmpty() ? message : QString::fromUtf8("%1（%2）").arg(message, detail);
}

}  // namespace

QString invalidDataTypeText(const QString &name, const QString &detail)
{
    return withDetail(QStringLiteral("Invalid data type for '%1'").arg(name), detail);
}

QString failedToGetText(const QString &name, const QString &detail)
{
    return withDetail(QStringLiteral("Failed to get data for '%1'").arg(name), detail);
}

QString failedToSetText(const QString &name, const QString &detail)
{
    return withDetail(QStringLiteral("Failed to set data for '%1'").arg(name), detail);
}

}  // namespace qm::platform
