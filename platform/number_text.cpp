#include "platform/number_text.h"

#include <QtGlobal>

#include <climits>
#include <cmath>
#include <cstdlib>
#include <locale.h>  // newlocale, or _create_locale on Windows
#include <stdlib.h>  // strtod_l, or _strtod_l on Windows

namespace qm::platform {
namespace {

// QApplication adopts the user's locale on Unix, so a plain strtod would read
// "0.05" as 0 under a locale with a decimal comma: parse in "C" explicitly.
double strtodInCLocale(const char *text)
{
#ifdef Q_OS_WIN
    static const _locale_t cLocale = _create_locale(LC_NUMERIC, "C");
    return _strtod_l(text, nullptr, cLocale);
#else
    static const locale_t cLocale = newlocale(LC_NUMERIC_MASK, "C", locale_t(nullptr));
    return strtod_l(text, nullptr, cLocale);
#endif
}

}  // namespace

QString formatFixed2(double value)
{
    constexpr double kEightDigitsNeedRounding = 1e6;  // 7 integer digits + 2 decimals > 8
    if (std::fabs(value) >= kEightDigitsNeedRounding)
        value = QString::number(value, 'g', 8).toDouble();
    // QString::number is locale-independent and rounds exact halves away
    // from zero (0.125 -> "0.13").
    QString text = QString::number(value, 'f', 2);
    if (text == QStringLiteral("-0.00"))
        text = QStringLiteral("0.00");
    return text;
}

double parseLeadingDouble(const QString &text)
{
    const QByteArray bytes = text.toLatin1();
    const double value = strtodInCLocale(bytes.constData());
    return std::isfinite(value) ? value : 0.0;
}

int parseLeadingInt(const QString &text)
{
    const QByteArray bytes = text.toLatin1();
    const long long value = std::strtoll(bytes.constData(), nullptr, 10);
    if (value > INT_MAX)
        return INT_MAX;
    if (value < INT_MIN)
        return INT_MIN;
    return static_cast<int>(value);
}

}  // namespace qm::platform
