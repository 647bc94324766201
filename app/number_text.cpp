#include "app/number_text.h"

#include <cerrno>
#include <climits>
#include <cstdlib>

namespace qm {

QString formatFixed2(double value)
{
    // Locale-independent fixed point; never "-0.00".
    QString text = QString::number(value, 'f', 2);
    if (text == QStringLiteral("-0.00"))
        text = QStringLiteral("0.00");
    return text;
}

double parseLeadingDouble(const QString &text)
{
    const QByteArray bytes = text.toLatin1();
    // strtod follows the C locale here: the program never sets another.
    return std::strtod(bytes.constData(), nullptr);
}

int parseLeadingInt(const QString &text)
{
    const QByteArray bytes = text.toLatin1();
    errno = 0;
    const long long value = std::strtoll(bytes.constData(), nullptr, 10);
    if (value > INT_MAX)
        return INT_MAX;
    if (value < INT_MIN)
        return INT_MIN;
    return static_cast<int>(value);
}

}  // namespace qm
