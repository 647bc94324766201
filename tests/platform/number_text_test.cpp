// Number text: the two-decimal form and the C-style leading-number parse.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>

#include "platform/number_text.h"

namespace {

// The cases pin halves rounded away from zero, a limit of eight significant digits, and no minus
// sign on a result that rounds to zero.
TEST(NumberText, FixedTwoDecimals)
{
    // Eight digits of 1234567.891 are 1234567.9, and a 0 fills the second decimal; 123456789.0
    // loses its last whole digit the same way.
    const std::pair<double, const char *> cases[] = {
        {100.0, "100.00"},     {0.05, "0.05"},         {123.456, "123.46"},
        {-0.1, "-0.10"},       {0.0, "0.00"},          {-0.001, "0.00"},
        {0.125, "0.13"},       {-0.125, "-0.13"},      {2.675, "2.67"},  // 2.675 is stored below the half
        {999999.994, "999999.99"}, {1234567.891, "1234567.90"}, {123456789.0, "123456790.00"},
    };
    for (const auto &[value, expected] : cases)
        EXPECT_EQ(qm::platform::formatFixed2(value), QLatin1String(expected)) << value;
}

TEST(NumberText, LeadingNumberAsStrtodReadsIt)
{
    // Unlike plain strtod, which returns infinity or NaN for them, the parser must give 0 for inf,
    // NaN and the overflowing 1e999.
    const std::pair<const char *, double> cases[] = {
        {"0.123", 0.123}, {"  12.5mm", 12.5}, {"+4", 4.0},   {"-3e2x", -300.0}, {".5", 0.5},
        {"1,5", 1.0},     {"0x10", 16.0},     {"abc", 0.0},  {"", 0.0},        {"-", 0.0},
        {"inf", 0.0},     {"NaN", 0.0},       {"1e999", 0.0}, {"100.00", 100.0},
    };
    for (const auto &[text, expected] : cases)
        EXPECT_DOUBLE_EQ(qm::platform::parseLeadingDouble(QLatin1String(text)), expected) << text;
}

TEST(NumberText, IntegersSaturateAtThirtyTwoBits)
{
    EXPECT_EQ(qm::platform::parseLeadingInt(QStringLiteral(" 42abc")), 42);
    EXPECT_EQ(qm::platform::parseLeadingInt(QStringLiteral("x")), 0);
    // The value is beyond 2147483647, so the nearest limit is expected, not wrapped low bits.
    EXPECT_EQ(qm::platform::parseLeadingInt(QStringLiteral("99999999999")), INT_MAX);
    EXPECT_EQ(qm::platform::parseLeadingInt(QStringLiteral("-99999999999")), INT_MIN);
}

// QApplication takes the user's locale on Unix; a decimal comma there must
// not turn "0.05" into 0.
TEST(NumberText, DecimalPointWhateverTheProcessLocale)
{
    QTemporaryDir locales;
    ASSERT_TRUE(locales.isValid());
    const int built = QProcess::execute(QStringLiteral("localedef"),
                                        {QStringLiteral("-i"), QStringLiteral("de_DE"), QStringLiteral("-f"),
                                         QStringLiteral("UTF-8"), locales.filePath(QStringLiteral("de_DE.UTF-8"))});
    if (built != 0)
        GTEST_SKIP() << "no locale with a decimal comma can be built here";
    // glibc looks for locales in LOCPATH, so this must come before setlocale.
    setenv("LOCPATH", QFile::encodeName(locales.path()).constData(), 1);
    if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8"))
        GTEST_SKIP() << "the built locale cannot be set";
    // strtod stops at the point and returns the 0 before it; otherwise the checks below would
    // prove nothing.
    ASSERT_EQ(std::strtod("0.05", nullptr), 0.0);  // the trap itself

    EXPECT_DOUBLE_EQ(qm::platform::parseLeadingDouble(QStringLiteral("0.05")), 0.05);
    EXPECT_EQ(qm::platform::formatFixed2(0.05), QStringLiteral("0.05"));

    // The locale is process-wide, so later tests need it put back.
    std::setlocale(LC_NUMERIC, "C");
    unsetenv("LOCPATH");
}

}  // namespace
