/*
 * Builds the port box's list from the fixed items and the ports the system reports, and decides
 * what is stored for a choice. The fixed items come first because their position is the stored
 * index; the other ports are filtered, sorted and added with index -1, which makes
 * storedPortName() keep their text instead.
 */
#include "link/port_list.h"

#include <QRegularExpression>

#include <algorithm>
#include <tuple>

namespace qm::link {
namespace {

// A name split before its trailing number, so that "COM10" sorts after
// "COM9"; a name without one sorts before the numbered names of its stem.
std::tuple<QString, qint64, QString> naturalKey(const QString &name)
{
    // "COM10" splits into "COM" and 10. At most 15 digits are taken, so the number fits a qint64.
    static const QRegularExpression trailingNumber(QStringLiteral("^(.*?)(\\d{1,15})$"));
    const QRegularExpressionMatch match = trailingNumber.match(name);
    // The -1 sorts below every parsed number. The full name comes last in the key to settle ties
    // such as "COM1" and "COM01".
    if (!match.hasMatch())
        return {name, -1, name};
    return {match.captured(1), match.captured(2).toLongLong(), name};
}

QString toolTipOf(const SystemPort &port)
{
    const QString description = port.description.trimmed();
    return description.isEmpty() ? port.name : port.name + QLatin1Char('\n') + description;
}

}  // namespace

QStringList fixedPortItems()
{
    QStringList items;
    for (int i = 1; i <= 9; ++i)
        items << QStringLiteral("COM%1").arg(i);
    // The empty item takes index 9, so the count must stay equal to kFixedPortItemCount.
    items << QString();
    return items;
}

std::vector<PortItem> portBoxItems(const std::vector<SystemPort> &systemPorts, const QStringList &fixedPortDevices)
{
    std::vector<PortItem> items;
    const QStringList fixed = fixedPortItems();
    for (int i = 0; i < fixed.size(); ++i)
        items.push_back({fixed[i], fixed[i], i});

    std::vector<SystemPort> extra;
    for (const SystemPort &port : systemPorts) {
        // Ports without a name are dropped, and of several with the same name the first one listed
        // keeps its description.
        const bool known = port.name.isEmpty() || fixed.contains(port.name) || fixedPortDevices.contains(port.name) ||
                           std::any_of(extra.begin(), extra.end(),
                                       [&port](const SystemPort &listed) { return listed.name == port.name; });
        if (!known)
            extra.push_back(port);
    }
    std::sort(extra.begin(), extra.end(), [](const SystemPort &a, const SystemPort &b) {
        return naturalKey(a.name) < naturalKey(b.name);
    });
    for (const SystemPort &port : extra)
        items.push_back({port.name, toolTipOf(port), -1});
    return items;
}

QString storedPortName(int storedIndex, const QString &boxText)
{
    return isFixedPortIndex(storedIndex) ? QString() : boxText;
}

}  // namespace qm::link
