// Number text of the window and the settings store: reals as fixed point
// with two decimals and '.', leading-number parsing in the C manner.
#pragma once

#include <QString>

namespace qm::platform {

// Fixed point with exactly two decimals, '.' whatever the locale, rounded to
// the nearest hundredth (halves away from zero) and to at most 8 significant
// digits: 100.0 -> "100.00", 123.456 -> "123.46", -0.1 -> "-0.10",
// 1234567.891 -> "1234567.90". Never "-0.00".
QString formatFixed2(double value);
// The leading C-style floating-point number of the text, as strtod reads it
// in the "C" locale whatever the process locale is (leading blanks, sign,
// decimals, exponent, hexadecimal); the rest of the text is ignored. Text
// with no number in front gives 0, and so do "inf", "nan" and numbers
// beyond the range of a double, which no field or setting can hold.
double parseLeadingDouble(const QString &text);
// The leading signed decimal integer of the text; no number gives 0, and a
// number beyond the 32-bit range saturates to the nearest 32-bit value.
int parseLeadingInt(const QString &text);

}  // namespace qm::platform
