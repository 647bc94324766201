// The limits that the parameter fields apply when they commit, and the
// reading of a decimal field's text.
#pragma once

#include <QString>

namespace qm::panel {

// Bottom value of slope engraving, a percentage: 1..100, then never below the
// ridge value.
int limitBottomValue(int entered, int ridgeValue);
// Ridge value of slope engraving: a negative entry means 100; then never above
// the bottom value.
int limitRidgeValue(int entered, int bottomValue);
// Low laser power: never above the high power.
int limitLowPower(int entered, int highPower);
// A standby coordinate in whole millimetres: never negative.
int limitStandby(int entered);

// The number at the front of a decimal field's text, C style; 0 when there is
// none, and 0 for "nan", "inf" and numbers too large for a double, which no
// position or pitch can use.
double decimalFieldValue(const QString &text);
// What a decimal field shown with two decimals commits: its text, unless the
// text still shows the current value, which is then kept whole. Leaving or
// re-committing such a field without editing it thus never drops the decimals
// it does not show.
double committedDecimal(const QString &text, double current);
// A decimal value as exactly as it is used, for a field that shows it with
// two decimals: the shortest text that reads back as the same double, and
// the unit ("0.123 mm").
QString exactMillimetres(double value);
// The number at the front of an integer field's text; 0 when there is none,
// and saturated to the 32-bit range.
int integerFieldValue(const QString &text);

}  // namespace qm::panel
