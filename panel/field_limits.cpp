/*
 * Brings entered values into range and turns field texts into numbers, without any state. Each
 * slope limit takes the other value as it stands, so only the value being entered moves.
 */
#include "panel/field_limits.h"

#include <QLocale>

#include <algorithm>
#include <cmath>

#include "platform/number_text.h"

namespace qm::panel {

int limitBottomValue(int entered, int ridgeValue)
{
    // With a ridge value of 40, entries of 0 and 30 both end as 40, and 250 ends as 100.
    const int value = std::clamp(entered, 1, 100);
    return std::max(value, ridgeValue);
}

int limitRidgeValue(int entered, int bottomValue)
{
    // An entry of -5 beside a bottom value of 80 becomes 100 here and 80 below.
    const int value = entered < 0 ? 100 : entered;
    return std::min(value, bottomValue);
}

int limitLowPower(int entered, int highPower)
{
    return std::min(entered, highPower);
}

int limitStandby(int entered)
{
    return std::max(entered, 0);
}

double decimalFieldValue(const QString &text)
{
    const double value = platform::parseLeadingDouble(text);
    return std::isfinite(value) ? value : 0.0;
}

double committedDecimal(const QString &text, double current)
{
    // With 0.123 in use the field shows "0.12"; that text gives back 0.123, while "0.13" is
    // parsed.
    if (text == platform::formatFixed2(current))
        return current;
    return decimalFieldValue(text);
}

QString exactMillimetres(double value)
{
    return QString::number(value, 'g', QLocale::FloatingPointShortest) + QStringLiteral(" mm");
}

int integerFieldValue(const QString &text)
{
    return platform::parseLeadingInt(text);
}

}  // namespace qm::panel
