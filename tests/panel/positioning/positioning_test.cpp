// The jig points, the seal origin and the buttons that move the head, driven
// through the window's controls; the head moves are read back from the
// machine's line.
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

#include <ostream>

#include "support/window_fixture.h"

namespace {

using qmtest::WindowFixture;

// Checks that the nine jig points, the reference point, the seal's origin and the head target
// change together, or stay put, as the window's buttons require. PositioningTest sets round
// numbers and recomputes the origin, so that results can be worked out by hand; NudgeTest builds
// on it with type 2 and a head target of its own. A click changes the window's members, and the
// tests then compare these with the two reference fields, the log and the moves decoded from the
// machine's line. The machine must be attached before moves are read, and earlier moves are taken
// off the line first.
constexpr int kTravel = 0;  // MoveKind Travel

class PositioningTest : public WindowFixture {
protected:
    // Jig point k at (100 + 10k, 200 + 10k); a 15 x 10 mm seal of size 5 with
    // a 1 mm border inset; standby at (50, 50); type 4 chosen.
    void SetUp() override
    {
        showWindow();
        for (int k = 0; k < 9; ++k) {
            // Neighbouring points differ by 10 on both axes, and the seal's width and height
            // differ too, so a wrong index or swapped axes would change the results.
            window.jigX[k] = 100 + 10 * k;
            window.jigY[k] = 200 + 10 * k;
        }
        window.sealWidth = 15;
        window.sealHeight = 10;
        window.edgeInset = 1;
        window.sealSize = 5;
        window.homeX = 50;
        window.homeY = 50;
        window.positionType = 4;
        window.updateOrigin();
        // updateOrigin() writes to the log and can raise the dirty flag, so the marks are cleared
        // last.
        resetMarks();
    }

    // A change of page recomputes the origin, logs it and rewrites Edit1 and Edit2, so text that a
    // test plants in those fields must be set after this call.
    void showPage(QWidget *page)
    {
        window.PageControl1->setCurrentWidget(page);
        resetMarks();
    }

    void resetMarks()
    {
        window.settingsDirty = false;
        window.Memo1->clear();
    }

    // Coordinates are micrometres with the standby position added: head target 100 and standby 50
    // give (100 + 50) * 1000 = 150000. Reading takes the moves off the line, so a second call
    // needs a new click.
    void expectOneTravel(int32_t x, int32_t y)
    {
        const std::vector<qmwire::Move> moves = receivedMoves();
        ASSERT_EQ(moves.size(), 1u);
        EXPECT_EQ(moves[0].kind, kTravel);
        EXPECT_EQ(moves[0].x, x);
        EXPECT_EQ(moves[0].y, y);
    }
};

// In the table below, type % 3 picks the left edge, middle or right edge of the seal and type / 3
// the top, middle or bottom. The origin is the jig point less nothing, half or the full size: type
// 5 is right and middle, so 150 - 15 = 135 and 250 - 10 / 2 = 245.
struct OriginRow {
    int type;
    QRadioButton *TQmLaserForm1::*radio;
    double originX, originY;
    const char *referenceLine;
    const char *originLine;
};

// Each type holds a different point of the 15 x 10 seal at its own jig point.
const OriginRow kOriginRows[] = {
    {0, &TQmLaserForm1::RadioButton3, 100.0, 200.0, "P0 X = 100.000 Y = 200.000", "S5 X = 100.000 Y = 200.000"},
    {1, &TQmLaserForm1::RadioButton4, 102.5, 210.0, "P1 X = 110.000 Y = 210.000", "S5 X = 102.500 Y = 210.000"},
    {2, &TQmLaserForm1::RadioButton5, 105.0, 220.0, "P2 X = 120.000 Y = 220.000", "S5 X = 105.000 Y = 220.000"},
    {3, &TQmLaserForm1::RadioButton6, 130.0, 225.0, "P3 X = 130.000 Y = 230.000", "S5 X = 130.000 Y = 225.000"},
    {4, &TQmLaserForm1::RadioButton7, 132.5, 235.0, "P4 X = 140.000 Y = 240.000", "S5 X = 132.500 Y = 235.000"},
    {5, &TQmLaserForm1::RadioButton8, 135.0, 245.0, "P5 X = 150.000 Y = 250.000", "S5 X = 135.000 Y = 245.000"},
    {6, &TQmLaserForm1::RadioButton9, 160.0, 250.0, "P6 X = 160.000 Y = 260.000", "S5 X = 160.000 Y = 250.000"},
    {7, &TQmLaserForm1::RadioButton10, 162.5, 260.0, "P7 X = 170.000 Y = 270.000", "S5 X = 162.500 Y = 260.000"},
    {8, &TQmLaserForm1::RadioButton11, 165.0, 270.0, "P8 X = 180.000 Y = 280.000", "S5 X = 165.000 Y = 270.000"},
};

TEST_F(PositioningTest, EveryPositionTypeGivesItsOrigin)
{
    showPage(window.TabSheet3);
    for (const OriginRow &row : kOriginRows) {
        SCOPED_TRACE(row.referenceLine);
        resetMarks();
        // The start is type 4 and the rows run from 0 to 8, so each click lands on a button that
        // is not checked yet and really changes the type.
        leftClick(window.*row.radio);
        EXPECT_TRUE((window.*row.radio)->isChecked());
        EXPECT_EQ(window.positionType, row.type);
        EXPECT_EQ(window.refX, 100 + 10 * row.type);
        EXPECT_EQ(window.refY, 200 + 10 * row.type);
        EXPECT_DOUBLE_EQ(window.originX, row.originX);
        EXPECT_DOUBLE_EQ(window.originY, row.originY);
        EXPECT_EQ(window.Edit1->text(), QStringLiteral("%1.00").arg(100 + 10 * row.type));
        EXPECT_EQ(window.Edit2->text(), QStringLiteral("%1.00").arg(200 + 10 * row.type));
        EXPECT_EQ(logLines(), QStringList({row.referenceLine, row.originLine}));
        EXPECT_TRUE(window.settingsDirty);
    }
}

TEST_F(PositioningTest, SwitchingTypeKeepsTheReferencePointOfTheTypeLeft)
{
    showPage(window.TabSheet3);
    window.Edit1->setFocus();
    window.Edit1->clear();
    QTest::keyClicks(window.Edit1, QStringLiteral("12.5"));
    window.Edit2->setFocus();  // leaving Edit1 commits it
    window.Edit2->clear();
    QTest::keyClicks(window.Edit2, QStringLiteral("7.25"));  // committed by the click below

    // The click takes the focus from Edit2 before the button acts, so 7.25 is stored while the
    // type is still 4; the other way round it would end up in jigY[0].
    leftClick(window.RadioButton3);
    EXPECT_EQ(window.positionType, 0);
    EXPECT_EQ(window.jigX[4], 12.5);
    EXPECT_EQ(window.jigY[4], 7.25);
    EXPECT_EQ(window.Edit1->text(), QStringLiteral("100.00"));
    EXPECT_EQ(window.Edit2->text(), QStringLiteral("200.00"));
    EXPECT_DOUBLE_EQ(window.originX, 100.0);
    EXPECT_DOUBLE_EQ(window.originY, 200.0);
    EXPECT_TRUE(window.settingsDirty);

    leftClick(window.RadioButton7);
    EXPECT_EQ(window.Edit1->text(), QStringLiteral("12.50"));
    EXPECT_EQ(window.Edit2->text(), QStringLiteral("7.25"));
    // 12.5 - 7.5, and below 7.25 - 5: coming back loads what was stored on leaving.
    EXPECT_DOUBLE_EQ(window.originX, 5.0);
    EXPECT_DOUBLE_EQ(window.originY, 2.25);
}

// As at start-up with a stored type other than the centre, checked at first.
TEST_F(PositioningTest, UpdateOriginChecksTheButtonOfTheType)
{
    window.positionType = 6;
    // Checking the button runs its handler, which recomputes the origin itself. That inner pass
    // finds the button already checked and goes no deeper, so there are two passes and not an
    // endless chain.
    window.updateOrigin();
    EXPECT_TRUE(window.RadioButton9->isChecked());
    EXPECT_FALSE(window.RadioButton7->isChecked());
    EXPECT_EQ(window.positionType, 6);
    EXPECT_EQ(window.refX, 160.0);
    EXPECT_EQ(window.refY, 260.0);
    EXPECT_DOUBLE_EQ(window.originX, 160.0);
    EXPECT_DOUBLE_EQ(window.originY, 250.0);
    EXPECT_EQ(window.Edit1->text(), QStringLiteral("160.00"));
    EXPECT_TRUE(window.settingsDirty);  // the button's handler ran
    // The handler's own pass, then the outer one.
    const QStringList lines{"P6 X = 160.000 Y = 260.000", "S5 X = 160.000 Y = 250.000"};
    EXPECT_EQ(logLines(), lines + lines);
}

TEST_F(PositioningTest, TypeOutsideTheNinePointsNeverReachesTheJigTables)
{
    const std::vector<double> jigBefore(std::begin(window.jigX), std::end(window.jigX));
    // A value that occurs in neither table, so a store that landed in one of the compared entries
    // would show.
    window.refX = window.refY = -1;
    for (int type : {-1, 9, 1000}) {
        window.positionType = type;
        window.storeJigPoint();
        EXPECT_EQ(std::vector<double>(std::begin(window.jigX), std::end(window.jigX)), jigBefore);
        EXPECT_EQ(window.jigY[8], 280.0);
    }

    window.positionType = 9;
    window.updateOrigin();
    // A type outside 0..8 falls back to 4, the centre, and the jig point of 4 replaces the -1 in
    // the reference point.
    EXPECT_EQ(window.positionType, 4);
    EXPECT_EQ(window.refX, 140.0);
    EXPECT_EQ(window.refY, 240.0);
    EXPECT_TRUE(window.RadioButton7->isChecked());
}

TEST_F(PositioningTest, PageChangeRecomputesTheOriginAndSaysSo)
{
    window.jigX[4] = 40;  // not yet shown
    const QRect tab = window.PageControl1->tabBar()->tabRect(1);
    QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {},
                      window.PageControl1->tabBar()->mapTo(&window, tab.center()));
    EXPECT_EQ(window.PageControl1->currentWidget(), window.TabSheet2);
    // 40 - 7.5 = 32.5: the page change reads the jig table again instead of keeping the old
    // reference point of 140. A single placement is logged, so no field was committed on the way.
    EXPECT_EQ(logLines(), QStringList({"P4 X = 40.000 Y = 240.000", "S5 X = 32.500 Y = 235.000",
                                       "Gen Base Posn"}));
    EXPECT_EQ(window.Edit1->text(), QStringLiteral("40.00"));
    EXPECT_DOUBLE_EQ(window.originX, 32.5);
}

// Clicking a page's tab takes the focus, so a reference point typed just
// before is committed first and the page change recomputes the origin from
// it, instead of writing the previous value over the typed text.
TEST_F(PositioningTest, ClickingATabCommitsTheFieldBeforeThePageChange)
{
    window.Edit1->setFocus();
    window.Edit1->clear();
    QTest::keyClicks(window.Edit1, QStringLiteral("12.5"));
    resetMarks();

    const QRect tab = window.PageControl1->tabBar()->tabRect(1);
    // Sent to the window at the tab's place, with the tab's rectangle mapped from tab bar to
    // window coordinates, so that the click also moves the focus.
    QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {},
                      window.PageControl1->tabBar()->mapTo(&window, tab.center()));
    EXPECT_EQ(window.PageControl1->currentWidget(), window.TabSheet2);
    EXPECT_FALSE(window.Edit1->hasFocus());
    EXPECT_EQ(window.refX, 12.5);
    EXPECT_EQ(window.jigX[4], 12.5);
    // The commit came first and the page change then rewrote the text with two decimals. In the
    // opposite order the field would read 140.00 and the typed value would be lost.
    EXPECT_EQ(window.Edit1->text(), QStringLiteral("12.50"));
    EXPECT_DOUBLE_EQ(window.originX, 5.0);
    EXPECT_TRUE(window.settingsDirty);
    // The commit places the seal, then the page change does it again.
    const QStringList placed{"P4 X = 12.500 Y = 240.000", "S5 X = 5.000 Y = 235.000"};
    EXPECT_EQ(logLines(), placed + placed + QStringList{"Gen Base Posn"});
}

struct MeasureRow {
    QPushButton *TQmLaserForm1::*button;
    double headX, headY;
    int32_t travelX, travelY;  // micrometres, standby added
};

// Jig point 4 at (100, 100): the 15 x 10 seal spans 92.5..107.5 by 95..105.
const MeasureRow kMeasureRows[] = {
    {&TQmLaserForm1::BitBtn1, 93.5, 96.0, 143500, 146000},
    {&TQmLaserForm1::BitBtn2, 100.0, 96.0, 150000, 146000},
    {&TQmLaserForm1::BitBtn3, 106.5, 96.0, 156500, 146000},
    {&TQmLaserForm1::BitBtn4, 93.5, 100.0, 143500, 150000},
    {&TQmLaserForm1::BitBtn5, 100.0, 100.0, 150000, 150000},
    {&TQmLaserForm1::BitBtn6, 106.5, 100.0, 156500, 150000},
    {&TQmLaserForm1::BitBtn7, 93.5, 104.0, 143500, 154000},
    {&TQmLaserForm1::BitBtn8, 100.0, 104.0, 150000, 154000},
    {&TQmLaserForm1::BitBtn9, 106.5, 104.0, 156500, 154000},
};

TEST_F(PositioningTest, MeasureButtonsSendTheHeadToTheBorderLineAndCentre)
{
    window.jigX[4] = 100;
    window.jigY[4] = 100;
    window.updateOrigin();
    showPage(window.TabSheet1);
    ASSERT_DOUBLE_EQ(window.originX, 92.5);
    ASSERT_DOUBLE_EQ(window.originY, 95.0);
    attachMachine();
    receivedMoves();
    resetMarks();

    for (const MeasureRow &row : kMeasureRows) {
        SCOPED_TRACE((window.*row.button)->objectName().toStdString());
        leftClick(window.*row.button);
        EXPECT_DOUBLE_EQ(window.headX, row.headX);
        EXPECT_DOUBLE_EQ(window.headY, row.headY);
        expectOneTravel(row.travelX, row.travelY);
    }
    // Nothing but the head target changes.
    EXPECT_EQ(window.refX, 100.0);
    EXPECT_EQ(window.refY, 100.0);
    EXPECT_EQ(window.jigX[4], 100.0);
    EXPECT_DOUBLE_EQ(window.originX, 92.5);
    EXPECT_DOUBLE_EQ(window.originY, 95.0);
    EXPECT_FALSE(window.settingsDirty);
}

struct NudgeRow {
    const char *name;
    QPushButton *TQmLaserForm1::*button;
    Qt::MouseButton mouse;
    double dx, dy;  // millimetres the reference point, origin and head move
    const char *edit1, *edit2;  // "-": the field is not written
    int32_t travelX, travelY;
};

void PrintTo(const NudgeRow &row, std::ostream *out)
{
    *out << row.name;
}

// From jig point 2 at (120, 220), head target (10, 20), standby (50, 50).
const NudgeRow kNudgeRows[] = {
    {"BitBtn10_UpLeft", &TQmLaserForm1::BitBtn10, Qt::LeftButton, -0.01, -0.01, "119.99", "219.99", 59990, 69990},
    {"BitBtn11_Up", &TQmLaserForm1::BitBtn11, Qt::LeftButton, 0, -0.01, "-", "219.99", 60000, 69990},
    {"BitBtn12_UpRight", &TQmLaserForm1::BitBtn12, Qt::LeftButton, 0.01, -0.01, "120.01", "219.99", 60010, 69990},
    {"BitBtn13_Left", &TQmLaserForm1::BitBtn13, Qt::LeftButton, -0.01, 0, "119.99", "-", 59990, 70000},
    {"BitBtn15_Right", &TQmLaserForm1::BitBtn15, Qt::LeftButton, 0.01, 0, "120.01", "-", 60010, 70000},
    {"BitBtn16_DownLeft", &TQmLaserForm1::BitBtn16, Qt::LeftButton, -0.01, 0.01, "119.99", "220.01", 59990, 70010},
    {"BitBtn17_Down", &TQmLaserForm1::BitBtn17, Qt::LeftButton, 0, 0.01, "-", "220.01", 60000, 70010},
    {"BitBtn18_DownRight", &TQmLaserForm1::BitBtn18, Qt::LeftButton, 0.01, 0.01, "120.01", "220.01", 60010, 70010},
    {"BitBtn10_UpLeft_Right", &TQmLaserForm1::BitBtn10, Qt::RightButton, -0.1, -0.1, "119.90", "219.90", 59900, 69900},
    {"BitBtn11_Up_Right", &TQmLaserForm1::BitBtn11, Qt::RightButton, 0, -0.1, "-", "219.90", 60000, 69900},
    {"BitBtn12_UpRight_Right", &TQmLaserForm1::BitBtn12, Qt::RightButton, 0.1, -0.1, "120.10", "219.90", 60100, 69900},
    {"BitBtn13_Left_Right", &TQmLaserForm1::BitBtn13, Qt::RightButton, -0.1, 0, "119.90", "-", 59900, 70000},
    {"BitBtn15_Right_Right", &TQmLaserForm1::BitBtn15, Qt::RightButton, 0.1, 0, "120.10", "-", 60100, 70000},
    {"BitBtn16_DownLeft_Right", &TQmLaserForm1::BitBtn16, Qt::RightButton, -0.1, 0.1, "119.90", "220.10", 59900, 70100},
    {"BitBtn17_Down_Right", &TQmLaserForm1::BitBtn17, Qt::RightButton, 0, 0.1, "-", "220.10", 60000, 70100},
    {"BitBtn18_DownRight_Right", &TQmLaserForm1::BitBtn18, Qt::RightButton, 0.1, 0.1, "120.10", "220.10", 60100, 70100},
};

class NudgeTest : public PositioningTest, public ::testing::WithParamInterface<NudgeRow> {
protected:
    void SetUp() override
    {
        PositioningTest::SetUp();
        window.positionType = 2;
        window.updateOrigin();  // origin (105, 220)
        showPage(window.TabSheet2);
        window.BitBtn14->setFocus();  // no field holds the focus, so none commits on the click
        // Far from the reference point (120, 220), so a nudge that copied that point to the head
        // instead of adding the step would show.
        window.headX = 10;
        window.headY = 20;
        attachMachine();
        receivedMoves();
        // A mark that stays if the click does not write the field. It has to follow updateOrigin()
        // and the page change, which fill both fields themselves.
        window.Edit1->setText(QStringLiteral("-"));
        window.Edit2->setText(QStringLiteral("-"));
        resetMarks();
    }
};

TEST_P(NudgeTest, MovesReferenceOriginJigPointAndHeadTogether)
{
    const NudgeRow &row = GetParam();
    clickAt(window.*row.button, row.mouse);

    // Steps of 0.01 and 0.1 have no exact binary form, so the sums are compared with a tolerance;
    // the jig point holds the same value as the reference point and must match it exactly.
    EXPECT_NEAR(window.headX, 10 + row.dx, 1e-9);
    EXPECT_NEAR(window.headY, 20 + row.dy, 1e-9);
    EXPECT_NEAR(window.refX, 120 + row.dx, 1e-9);
    EXPECT_NEAR(window.refY, 220 + row.dy, 1e-9);
    EXPECT_EQ(window.jigX[2], window.refX);
    EXPECT_EQ(window.jigY[2], window.refY);
    EXPECT_NEAR(window.originX, 105 + row.dx, 1e-9);
    EXPECT_NEAR(window.originY, 220 + row.dy, 1e-9);
    EXPECT_EQ(window.jigX[4], 140.0);  // other types keep theirs
    // A straight nudge writes one field: after BitBtn11, Edit1 still reads - while Edit2 reads
    // 219.99.
    EXPECT_EQ(window.Edit1->text(), QString::fromLatin1(row.edit1));
    EXPECT_EQ(window.Edit2->text(), QString::fromLatin1(row.edit2));
    EXPECT_TRUE(window.settingsDirty);
    expectOneTravel(row.travelX, row.travelY);
}

INSTANTIATE_TEST_SUITE_P(EveryButton, NudgeTest, ::testing::ValuesIn(kNudgeRows),
                         [](const ::testing::TestParamInfo<NudgeRow> &info) { return std::string(info.param.name); });

TEST_F(NudgeTest, ThreeStepsRightThenOneLargeStepLeftEndLower)
{
    for (int i = 0; i < 3; ++i) {
        leftClick(window.BitBtn15);
        // Empties the line after each step, so the check after the large step sees that step's
        // move alone.
        ASSERT_EQ(receivedMoves().size(), 1u);
    }
    rightClick(window.BitBtn13);
    // 3 * 0.01 - 0.1 = -0.07 mm, so X is 10 - 0.07 + 50 = 59.93 mm, while Y stays at 20 + 50.
    expectOneTravel(59930, 70000);

    EXPECT_NEAR(window.refX, 120 - 0.07, 1e-9);
    EXPECT_EQ(window.jigX[2], window.refX);
    EXPECT_NEAR(window.originX, 105 - 0.07, 1e-9);
    EXPECT_NEAR(window.headX, 10 - 0.07, 1e-9);
    EXPECT_EQ(window.Edit1->text(), QStringLiteral("119.93"));
    EXPECT_EQ(window.refY, 220.0);
}

TEST_F(PositioningTest, RightClickOnStandbyReturnsToTheLastHeadTarget)
{
    attachMachine();
    receivedMoves();
    showPage(window.TabSheet2);
    window.Edit1->setText(QStringLiteral("-"));
    window.Edit2->setText(QStringLiteral("-"));

    // Before any measure or nudge the head target is 0, so the head goes to
    // the standby position itself.
    ASSERT_EQ(window.headX, 0.0);
    ASSERT_EQ(window.headY, 0.0);
    rightClick(window.BitBtn14);
    expectOneTravel(50000, 50000);
    // The click also writes the current reference point into both fields, in place of the planted
    // marks.
    EXPECT_EQ(window.Edit1->text(), QStringLiteral("140.00"));
    EXPECT_EQ(window.Edit2->text(), QStringLiteral("240.00"));

    showPage(window.TabSheet1);
    leftClick(window.BitBtn5);  // the centre of the seal, (140, 240)
    // Takes the measure button's own move off the line, so that the next check counts the return
    // alone.
    receivedMoves();
    showPage(window.TabSheet2);
    rightClick(window.BitBtn14);
    // 140 + 50 and 240 + 50 mm: the head target outlives the page change, and the standby position
    // is added to it as for a measure button.
    expectOneTravel(190000, 290000);

    EXPECT_EQ(window.headX, 140.0);
    EXPECT_EQ(window.headY, 240.0);
    EXPECT_EQ(window.refX, 140.0);
    EXPECT_DOUBLE_EQ(window.originX, 132.5);
    EXPECT_FALSE(window.settingsDirty);
}

}  // namespace
