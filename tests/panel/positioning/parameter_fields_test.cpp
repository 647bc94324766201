// The numeric parameter fields, typed into and committed as an operator
// does: Enter first, then leaving the field commits the same text again.
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>

#include <climits>
#include <ostream>

#include "support/window_fixture.h"

namespace {

using qmtest::WindowFixture;

// Commits typed text into the numeric fields and compares the stored value, the text left in the
// field and the dirty flag with a table row. The parameterised test opens the row's page, applies
// the settings its limits depend on, types, presses Enter and then Tab, and expects the same
// outcome after both. The other tests set the window's members by hand to look at hidden decimals,
// focus lost to a window or menu, limits between two fields and the move of the origin. A field
// must be visible and focused before typing, since leaving it is one of the two ways to commit.
struct FieldRow {
    const char *name;
    QLineEdit *TQmLaserForm1::*edit;
    QWidget *TQmLaserForm1::*page;        // the page that holds the field; nullptr: main panel
    void (*prepare)(TQmLaserForm1 &);     // other settings the field's limits read
    const char *typed;
    double (*value)(const TQmLaserForm1 &);
    double expected;
    const char *shown;                    // nullptr: the field keeps the typed text
};

void PrintTo(const FieldRow &row, std::ostream *out)
{
    *out << row.name;
}

double bottomValue(const TQmLaserForm1 &window) { return window.power255; }
double ridgeValue(const TQmLaserForm1 &window) { return window.power100; }
double lowPower(const TQmLaserForm1 &window) { return window.lowPower; }
double highPower(const TQmLaserForm1 &window) { return window.highPower; }
double speed(const TQmLaserForm1 &window) { return window.speed; }
double standbyX(const TQmLaserForm1 &window) { return window.homeX; }
double standbyY(const TQmLaserForm1 &window) { return window.homeY; }
double testPitch(const TQmLaserForm1 &window) { return window.testPitch; }
double referenceX(const TQmLaserForm1 &window) { return window.refX; }
double referenceY(const TQmLaserForm1 &window) { return window.refY; }

// The bottom and ridge fields show only in a slope carving mode.
void slopeMode(TQmLaserForm1 &window, int bottom, int ridge)
{
    // Chosen first because Edit8 and Edit9 must be visible when the test asserts it; the two
    // values then go straight into the members, past the limits a commit applies.
    window.RadioButton13->setChecked(true);
    window.power255 = bottom;
    window.power100 = ridge;
}

// Edit8 is held between the ridge and 100 and to at least 1: with ridge 60, 40 becomes 60, and
// with ridge 0, 0 becomes 1. Edit9 treats both sides alike: with bottom 80, 90 and -5 both become
// 80, while text without a number counts as 0 and stays 0. Whole-number fields stop reading at the
// first character that does not fit, so 1e3 gives 1, whereas Edit6 reads 5e-2 as 0.05. Overflow
// gives 0 in Edit1, but Edit3 stops at the 32-bit limits.
const FieldRow kFieldRows[] = {
    {"Edit8_ZeroBecomesOne", &TQmLaserForm1::Edit8, nullptr, [](TQmLaserForm1 &f) { slopeMode(f, 50, 0); },
     "0", bottomValue, 1, "1"},
    {"Edit8_AboveHundredBecomesHundred", &TQmLaserForm1::Edit8, nullptr,
     [](TQmLaserForm1 &f) { slopeMode(f, 50, 20); }, "150", bottomValue, 100, "100"},
    {"Edit8_BelowRidgeRisesToRidge", &TQmLaserForm1::Edit8, nullptr, [](TQmLaserForm1 &f) { slopeMode(f, 80, 60); },
     "40", bottomValue, 60, "60"},
    {"Edit8_NoNumberRisesToRidge", &TQmLaserForm1::Edit8, nullptr, [](TQmLaserForm1 &f) { slopeMode(f, 80, 30); },
     "abc", bottomValue, 30, "30"},
    {"Edit9_NegativeBecomesBottom", &TQmLaserForm1::Edit9, nullptr, [](TQmLaserForm1 &f) { slopeMode(f, 80, 50); },
     "-5", ridgeValue, 80, "80"},
    {"Edit9_AboveBottomFallsToBottom", &TQmLaserForm1::Edit9, nullptr,
     [](TQmLaserForm1 &f) { slopeMode(f, 80, 50); }, "90", ridgeValue, 80, "80"},
    {"Edit9_ZeroStays", &TQmLaserForm1::Edit9, nullptr, [](TQmLaserForm1 &f) { slopeMode(f, 80, 50); }, "0",
     ridgeValue, 0, "0"},
    {"Edit9_NoNumberIsZero", &TQmLaserForm1::Edit9, nullptr, [](TQmLaserForm1 &f) { slopeMode(f, 80, 50); }, "x",
     ridgeValue, 0, "0"},
    {"Edit5_AboveHighPowerFallsToIt", &TQmLaserForm1::Edit5, nullptr, [](TQmLaserForm1 &f) { f.highPower = 30; },
     "50", lowPower, 30, "30"},
    {"Edit5_BelowHighPowerStays", &TQmLaserForm1::Edit5, nullptr, [](TQmLaserForm1 &f) { f.highPower = 30; },
     " 20 mW", lowPower, 20, "20"},
    {"Edit10_NegativeBecomesZero", &TQmLaserForm1::Edit10, &TQmLaserForm1::TabSheet5, nullptr, "-20", standbyX, 0,
     "0"},
    {"Edit10_PositiveStays", &TQmLaserForm1::Edit10, &TQmLaserForm1::TabSheet5, nullptr, "300", standbyX, 300,
     "300"},
    {"Edit10_FractionIsCut", &TQmLaserForm1::Edit10, &TQmLaserForm1::TabSheet5, nullptr, "12.7", standbyX, 12,
     "12"},
    {"Edit11_NegativeBecomesZero", &TQmLaserForm1::Edit11, &TQmLaserForm1::TabSheet5, nullptr, "-1", standbyY, 0,
     "0"},
    {"Edit11_EmptyIsZero", &TQmLaserForm1::Edit11, &TQmLaserForm1::TabSheet5, nullptr, "", standbyY, 0, "0"},
    {"Edit6_ShowsTwoDecimalsKeepsMore", &TQmLaserForm1::Edit6, &TQmLaserForm1::TabSheet4, nullptr, "0.333",
     testPitch, 0.333, "0.33"},
    {"Edit6_BelowTheShownDecimalsKept", &TQmLaserForm1::Edit6, &TQmLaserForm1::TabSheet4, nullptr, "1e-3",
     testPitch, 0.001, "0.00"},
    {"Edit6_ExponentForm", &TQmLaserForm1::Edit6, &TQmLaserForm1::TabSheet4, nullptr, "5e-2", testPitch, 0.05,
     "0.05"},
    {"Edit6_NegativeStays", &TQmLaserForm1::Edit6, &TQmLaserForm1::TabSheet4, nullptr, "-1.5", testPitch, -1.5,
     "-1.50"},
    {"Edit6_NoNumberIsZero", &TQmLaserForm1::Edit6, &TQmLaserForm1::TabSheet4, nullptr, "abc", testPitch, 0,
     "0.00"},
    {"Edit6_NotANumberIsZero", &TQmLaserForm1::Edit6, &TQmLaserForm1::TabSheet4, nullptr, "nan", testPitch, 0,
     "0.00"},
    {"Edit3_LeadingNumberTextKept", &TQmLaserForm1::Edit3, nullptr, nullptr, " 120xyz", speed, 120, nullptr},
    {"Edit3_NegativeStays", &TQmLaserForm1::Edit3, nullptr, nullptr, "-40", speed, -40, nullptr},
    {"Edit3_Above32BitsSaturates", &TQmLaserForm1::Edit3, nullptr, nullptr, "99999999999", speed, INT_MAX, nullptr},
    {"Edit3_Below32BitsSaturates", &TQmLaserForm1::Edit3, nullptr, nullptr, "-99999999999", speed, INT_MIN, nullptr},
    {"Edit4_IntegerStopsAtExponent", &TQmLaserForm1::Edit4, nullptr, nullptr, "1e3", highPower, 1, nullptr},
    {"Edit1_TextKeptValueTaken", &TQmLaserForm1::Edit1, nullptr, nullptr, "12.5", referenceX, 12.5, nullptr},
    {"Edit1_NoNumberIsZero", &TQmLaserForm1::Edit1, nullptr, nullptr, "abc", referenceX, 0, nullptr},
    {"Edit1_OverflowIsZero", &TQmLaserForm1::Edit1, nullptr, nullptr, "1e999", referenceX, 0, nullptr},
    {"Edit2_NegativeStays", &TQmLaserForm1::Edit2, nullptr, nullptr, "-3.25", referenceY, -3.25, nullptr},
    {"Edit2_InfinityIsZero", &TQmLaserForm1::Edit2, nullptr, nullptr, "-inf", referenceY, 0, nullptr},
};

// Serves the table test and the plain TEST_F cases below; those have no parameter, so neither they
// nor SetUp may call GetParam().
class FieldTest : public WindowFixture, public ::testing::WithParamInterface<FieldRow> {
protected:
    void SetUp() override { showWindow(); }

    void expectCommitted(const FieldRow &row, QLineEdit *edit)
    {
        EXPECT_DOUBLE_EQ(row.value(window), row.expected);
        EXPECT_EQ(edit->text(), QString::fromLatin1(row.shown ? row.shown : row.typed));
        EXPECT_TRUE(window.settingsDirty);
        // The reference point and the jig point of the chosen type are one value kept in two
        // places, so they must agree exactly whichever field was committed.
        EXPECT_EQ(window.refX, window.jigX[window.positionType]);
        EXPECT_EQ(window.refY, window.jigY[window.positionType]);
    }
};

TEST_P(FieldTest, EnterCommitsAndLeavingCommitsTheSameAgain)
{
    const FieldRow &row = GetParam();
    if (row.page)
        window.PageControl1->setCurrentWidget(window.*row.page);
    // Must come before the visibility check: for Edit8 and Edit9 this call selects the mode in
    // which they show.
    if (row.prepare)
        row.prepare(window);
    QLineEdit *edit = window.*row.edit;
    ASSERT_TRUE(edit->isVisible());
    edit->setFocus();
    edit->clear();
    window.settingsDirty = false;

    const double before = row.value(window);
    QTest::keyClicks(edit, QString::fromLatin1(row.typed));
    EXPECT_EQ(row.value(window), before) << "typing alone commits nothing";
    EXPECT_FALSE(window.settingsDirty);

    QTest::keyClick(edit, Qt::Key_Return);
    expectCommitted(row, edit);

    window.settingsDirty = false;
    QTest::keyClick(edit, Qt::Key_Tab);
    // If Tab did not move the focus on, the checks below would just repeat those made after Enter.
    ASSERT_FALSE(edit->hasFocus());
    // Enter may have rewritten the text: 0.333 now reads 0.33 and 1e-3 reads 0.00. Leaving must
    // keep 0.333 and 0.001 rather than read the shorter text back.
    expectCommitted(row, edit);
}

// The row names become part of the test names, so they must be unique and made of letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Limits, FieldTest, ::testing::ValuesIn(kFieldRows),
                         [](const ::testing::TestParamInfo<FieldRow> &info) { return std::string(info.param.name); });

// Passing through a field without editing it keeps what the field does not show.
TEST_F(FieldTest, LeavingAnUneditedFieldKeepsItsHiddenDecimals)
{
    // One decimal more than the field shows, so a value read back from the text would be 123.46
    // and fail the exact comparison.
    window.jigX[4] = 123.456;
    window.positionType = 4;
    window.updateOrigin();
    ASSERT_EQ(window.Edit1->text(), QStringLiteral("123.46"));
    window.Edit1->setFocus();
    QTest::keyClick(window.Edit1, Qt::Key_Return);
    QTest::keyClick(window.Edit1, Qt::Key_Tab);
    EXPECT_EQ(window.refX, 123.456);
    EXPECT_EQ(window.jigX[4], 123.456);

    window.PageControl1->setCurrentWidget(window.TabSheet4);
    // Value and text are set apart to give the state a rounded display leaves: 0.123 held, 0.12
    // shown. Text set from code does not count as an edit.
    window.testPitch = 0.123;
    window.Edit6->setText(QStringLiteral("0.12"));
    window.Edit6->setFocus();
    QTest::keyClick(window.Edit6, Qt::Key_Tab);
    EXPECT_EQ(window.testPitch, 0.123);
    EXPECT_EQ(window.Edit6->text(), QStringLiteral("0.12"));

    // An edit to the value shown is taken as typed.
    window.Edit6->setFocus();
    window.Edit6->clear();
    // The same number as the text it replaces, but typed, so the hidden 0.003 goes and the value
    // becomes 0.12.
    QTest::keyClicks(window.Edit6, QStringLiteral("0.120"));
    QTest::keyClick(window.Edit6, Qt::Key_Return);
    EXPECT_EQ(window.testPitch, 0.12);
}

// Something that takes the focus away from the window for a while and gives
// it back; the field that held the focus holds it again afterwards.
struct Interruption {
    const char *name;
    void (*happen)(TQmLaserForm1 &);
};

// A message box: another window becomes the active one, then closes.
void otherWindowActive(TQmLaserForm1 &window)
{
    qmtest::activateAnotherWindowBriefly(window);
}

// A thumbnail's pop-up menu opens and is dismissed.
void popUpMenu(TQmLaserForm1 &window)
{
    // popup() returns at once, while exec() would wait in its own loop until the menu closed.
    window.PopupMenu1->popup(window.mapToGlobal(QPoint(40, 440)));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.PopupMenu1));
    window.PopupMenu1->close();
    // Delivers the focus events that closing may leave in the queue, before the caller checks the
    // field.
    QCoreApplication::processEvents();
}

const Interruption kInterruptions[] = {
    {"AnotherWindowActive", otherWindowActive},
    {"PopUpMenu", popUpMenu},
};

// A box or menu that opens while the operator types takes the window's focus,
// not the field's: the half-typed text is not committed (a job that then
// recomputes the origin must not take it), and it commits once the operator
// leaves the field.
TEST_F(FieldTest, ABoxOrMenuOpeningWhileTypingCommitsNothing)
{
    for (const Interruption &interruption : kInterruptions) {
        SCOPED_TRACE(interruption.name);
        // Set anew in each round, because the round before ends with 12.5 in this jig point.
        window.jigX[4] = 104;
        window.positionType = 4;
        window.updateOrigin();
        window.Edit1->setFocus();
        window.Edit1->clear();
        QTest::keyClicks(window.Edit1, QStringLiteral("1"));
        window.settingsDirty = false;

        interruption.happen(window);
        EXPECT_TRUE(window.Edit1->hasFocus());
        EXPECT_EQ(window.refX, 104.0);
        EXPECT_EQ(window.jigX[4], 104.0);
        EXPECT_EQ(window.Edit1->text(), QStringLiteral("1"));
        EXPECT_FALSE(window.settingsDirty);

        // Typing goes on behind the 1 and completes 12.5. If the field came back with its text
        // selected, the keys would replace the 1 and the value would be 2.5.
        QTest::keyClicks(window.Edit1, QStringLiteral("2.5"));
        QTest::keyClick(window.Edit1, Qt::Key_Tab);
        EXPECT_EQ(window.refX, 12.5);
        EXPECT_EQ(window.jigX[4], 12.5);
        EXPECT_TRUE(window.settingsDirty);
    }
}

// Commits with Enter and leaves the focus in the field, so a later call for another field makes
// this one lose the focus and commit the same text again.
void commit(QLineEdit *edit, const char *text)
{
    edit->setFocus();
    edit->clear();
    QTest::keyClicks(edit, QString::fromLatin1(text));
    QTest::keyClick(edit, Qt::Key_Return);
}

TEST_F(FieldTest, LoweringHighPowerLeavesLowPowerAsItIs)
{
    commit(window.Edit4, "30");
    commit(window.Edit5, "50");
    EXPECT_EQ(window.lowPower, 30);
    EXPECT_EQ(window.Edit5->text(), QStringLiteral("30"));

    // The cap is applied when Edit5 is committed, not when Edit4 is. Edit5 loses the focus here
    // while the high power is still 30, so the low power stays at 30, above the new 10.
    commit(window.Edit4, "10");
    EXPECT_EQ(window.highPower, 10);
    EXPECT_EQ(window.lowPower, 30);
    EXPECT_EQ(window.Edit5->text(), QStringLiteral("30"));
}

// The reference point and the origin are taken at once; the two-decimal text
// follows at the next recomputation.
TEST_F(FieldTest, TypedReferencePointMovesTheOriginAtOnce)
{
    window.jigX[4] = 100;
    window.jigY[4] = 100;
    window.sealWidth = 15;
    window.sealHeight = 15;
    window.positionType = 4;
    window.updateOrigin();
    attachMachine();
    // Type 4 holds the centre of the seal: 100 - 15 / 2 = 92.5.
    ASSERT_DOUBLE_EQ(window.originX, 92.5);

    commit(window.Edit1, "12.5");
    EXPECT_EQ(window.refX, 12.5);
    EXPECT_EQ(window.jigX[4], 12.5);
    EXPECT_EQ(window.Edit1->text(), QStringLiteral("12.5"));
    EXPECT_DOUBLE_EQ(window.originX, 5.0);

    window.PageControl1->setCurrentWidget(window.TabSheet1);
    QTest::mouseClick(window.BitBtn5, Qt::LeftButton);  // the centre of the seal
    // The origin 5 plus half the width, 7.5, leads back to the typed point.
    EXPECT_DOUBLE_EQ(window.headX, 12.5);

    window.PageControl1->setCurrentWidget(window.TabSheet3);  // a page change recomputes
    EXPECT_EQ(window.Edit1->text(), QStringLiteral("12.50"));
    EXPECT_DOUBLE_EQ(window.originX, 5.0);
    EXPECT_DOUBLE_EQ(window.originY, 92.5);
}

}  // namespace
