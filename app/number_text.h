// Number text of the window and the settings store: reals as fixed point
// with two decimals and '.', leading-number parsing in the C manner.
#pragma once

#include <QString>

namespace qm {

// 100.0 -> "100.00", 123.456 -> "123.46", -0.1 -> "-0.10".
QString formatFixed2(double value);
// The leading C-style floating-point number of the text (strtod); text with
// no number in front gives 0.
double parseLeadingDouble(const QString &text);
// The leading signed decimal integer of the text; no number gives 0, and a
// number beyond the 32-bit range saturates to the nearest 32-bit value.
int parseLeadingInt(const QString &text);

}  // namespace qm
