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
    window.RadioButton13->setChecked(true);
    window.power255 = bottom;
    window.power100 = ridge;
}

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

class FieldTest : public WindowFixture, public ::testing::WithParamInterface<FieldRow> {
protected:
    void SetUp() override { showWindow(); }

    void expectCommitted(const FieldRow &row, QLineEdit *edit)
    {
        EXPECT_DOUBLE_EQ(row.value(form), row.expected);
        EXPECT_EQ(edit->text(), QString::fromLatin1(row.shown ? row.shown : row.typed));
        EXPECT_TRUE(form.settingsDirty);
        EXPECT_EQ(form.refX, form.jigX[form.positionType]);
        EXPECT_EQ(form.refY, form.jigY[form.positionType]);
    }
};

TEST_P(FieldTest, EnterCommitsAndLeavingCommitsTheSameAgain)
{
    const FieldRow &row = GetParam();
    if (row.page)
        form.PageControl1->setCurrentWidget(form.*row.page);
    if (row.prepare)
        row.prepare(form);
    QLineEdit *edit = form.*row.edit;
    ASSERT_TRUE(edit->isVisible());
    edit->setFocus();
    edit->clear();
    form.settingsDirty = false;

    const double before = row.value(form);
    QTest::keyClicks(edit, QString::fromLatin1(row.typed));
    EXPECT_EQ(row.value(form), before) << "typing alone commits nothing";
    EXPECT_FALSE(form.settingsDirty);

    QTest::keyClick(edit, Qt::Key_Return);
    expectCommitted(row, edit);

    form.settingsDirty = false;
    QTest::keyClick(edit, Qt::Key_Tab);
    ASSERT_FALSE(edit->hasFocus());
    expectCommitted(row, edit);
}

INSTANTIATE_TEST_SUITE_P(Limits, FieldTest, ::testing::ValuesIn(kFieldRows),
                         [](const ::testing::TestParamInfo<FieldRow> &info) { return std::string(info.param.name); });

// Passing through a field without editing it keeps what the field does not show.
TEST_F(FieldTest, LeavingAnUneditedFieldKeepsItsHiddenDecimals)
{
    form.jigX[4] = 123.456;
    form.positionType = 4;
    form.updateOrigin();
    ASSERT_EQ(form.Edit1->text(), QStringLiteral("123.46"));
    form.Edit1->setFocus();
    QTest::keyClick(form.Edit1, Qt::Key_Return);
    QTest::keyClick(form.Edit1, Qt::Key_Tab);
    EXPECT_EQ(form.refX, 123.456);
    EXPECT_EQ(form.jigX[4], 123.456);

    form.PageControl1->setCurrentWidget(form.TabSheet4);
    form.testPitch = 0.123;
    form.Edit6->setText(QStringLiteral("0.12"));
    form.Edit6->setFocus();
    QTest::keyClick(form.Edit6, Qt::Key_Tab);
    EXPECT_EQ(form.testPitch, 0.123);
    EXPECT_EQ(form.Edit6->text(), QStringLiteral("0.12"));

    // An edit to the value shown is taken as typed.
    form.Edit6->setFocus();
    form.Edit6->clear();
    QTest::keyClicks(form.Edit6, QStringLiteral("0.120"));
    QTest::keyClick(form.Edit6, Qt::Key_Return);
    EXPECT_EQ(form.testPitch, 0.12);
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
    window.PopupMenu1->popup(window.mapToGlobal(QPoint(40, 440)));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.PopupMenu1));
    window.PopupMenu1->close();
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
        form.jigX[4] = 104;
        form.positionType = 4;
        form.updateOrigin();
        form.Edit1->setFocus();
        form.Edit1->clear();
        QTest::keyClicks(form.Edit1, QStringLiteral("1"));
        form.settingsDirty = false;

        interruption.happen(form);
        EXPECT_TRUE(form.Edit1->hasFocus());
        EXPECT_EQ(form.refX, 104.0);
        EXPECT_EQ(form.jigX[4], 104.0);
        EXPECT_EQ(form.Edit1->text(), QStringLiteral("1"));
        EXPECT_FALSE(form.settingsDirty);

        QTest::keyClicks(form.Edit1, QStringLiteral("2.5"));
        QTest::keyClick(form.Edit1, Qt::Key_Tab);
        EXPECT_EQ(form.refX, 12.5);
        EXPECT_EQ(form.jigX[4], 12.5);
        EXPECT_TRUE(form.settingsDirty);
    }
}

void commit(QLineEdit *edit, const char *text)
{
    edit->setFocus();
    edit->clear();
    QTest::keyClicks(edit, QString::fromLatin1(text));
    QTest::keyClick(edit, Qt::Key_Return);
}

TEST_F(FieldTest, LoweringHighPowerLeavesLowPowerAsItIs)
{
    commit(form.Edit4, "30");
    commit(form.Edit5, "50");
    EXPECT_EQ(form.lowPower, 30);
    EXPECT_EQ(form.Edit5->text(), QStringLiteral("30"));

    commit(form.Edit4, "10");
    EXPECT_EQ(form.highPower, 10);
    EXPECT_EQ(form.lowPower, 30);
    EXPECT_EQ(form.Edit5->text(), QStringLiteral("30"));
}

// The reference point and the origin are taken at once; the two-decimal text
// follows at the next recomputation.
TEST_F(FieldTest, TypedReferencePointMovesTheOriginAtOnce)
{
    form.jigX[4] = 100;
    form.jigY[4] = 100;
    form.sealWidth = 15;
    form.sealHeight = 15;
    form.positionType = 4;
    form.updateOrigin();
    attachMachine();
    ASSERT_DOUBLE_EQ(form.originX, 92.5);

    commit(form.Edit1, "12.5");
    EXPECT_EQ(form.refX, 12.5);
    EXPECT_EQ(form.jigX[4], 12.5);
    EXPECT_EQ(form.Edit1->text(), QStringLiteral("12.5"));
    EXPECT_DOUBLE_EQ(form.originX, 5.0);

    form.PageControl1->setCurrentWidget(form.TabSheet1);
    QTest::mouseClick(form.BitBtn5, Qt::LeftButton);  // the centre of the seal
    EXPECT_DOUBLE_EQ(form.headX, 12.5);

    form.PageControl1->setCurrentWidget(form.TabSheet3);  // a page change recomputes
    EXPECT_EQ(form.Edit1->text(), QStringLiteral("12.50"));
    EXPECT_DOUBLE_EQ(form.originX, 5.0);
    EXPECT_DOUBLE_EQ(form.originY, 92.5);
}

}  // namespace
