// A reference point typed into Edit1 / Edit2 places the seal as soon as it is
// committed: the outline and the measure buttons that follow go where the
// fields say, read back from the machine's line.
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include <ostream>

#include "support/window_fixture.h"

namespace {

using qmtest::WindowFixture;

constexpr int kTravel = 0, kCut = 1;  // MoveKind Travel, Cut

class TypedReferenceTest : public WindowFixture {
protected:
    // Jig point k at (100 + k, 200 + k); a 15 x 10 mm seal of size 5 with a
    // 1 mm border inset; standby at (50, 50).
    void SetUp() override
    {
        showWindow();
        for (int k = 0; k < 9; ++k) {
            window.jigX[k] = 100 + k;
            window.jigY[k] = 200 + k;
        }
        window.sealWidth = 15;
        window.sealHeight = 10;
        window.edgeInset = 1;
        window.sealSize = 5;
        window.homeX = 50;
        window.homeY = 50;
    }

    void chooseType(int type)
    {
        window.positionType = type;
        window.updateOrigin();
        attachMachine();
        receivedMoves();
        window.Memo1->clear();
    }

    // Types `text` into a cleared field and presses `key` (Enter commits in
    // place, Tab leaves the field).
    void type(QLineEdit *edit, const char *text, Qt::Key key)
    {
        edit->setFocus();
        edit->clear();
        QTest::keyClicks(edit, QString::fromLatin1(text));
        QTest::keyClick(edit, key);
    }
};

struct CommitRow {
    const char *name;
    Qt::Key key;
};

void PrintTo(const CommitRow &row, std::ostream *out)
{
    *out << row.name;
}

const CommitRow kCommitRows[] = {{"Enter", Qt::Key_Return}, {"LeavingTheField", Qt::Key_Tab}};

class CommitWayTest : public TypedReferenceTest, public ::testing::WithParamInterface<CommitRow> {};

// With the top-left corner held, the outline starts at the typed point.
TEST_P(CommitWayTest, OutlineFramesTheSealAtTheTypedPoint)
{
    chooseType(0);
    type(window.Edit1, "61.37", GetParam().key);
    type(window.Edit2, "170.55", GetParam().key);
    leftClick(window.Button3);  // also leaves Edit2 after Enter: the same text again

    const std::vector<qmwire::Move> moves = receivedMoves();
    ASSERT_EQ(moves.size(), 5u);
    const int32_t left = 61370, top = 170550, right = 76370, bottom = 180550;
    const int32_t expected[5][3] = {{kTravel, left, top},     {kCut, right, top}, {kCut, right, bottom},
                                    {kCut, left, bottom},     {kCut, left, top}};
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(moves[i].kind, expected[i][0]);
        EXPECT_EQ(moves[i].x, expected[i][1]);
        EXPECT_EQ(moves[i].y, expected[i][2]);
    }
    // The fields keep the typed text; the jig point of the type holds it.
    EXPECT_EQ(window.Edit1->text(), QStringLiteral("61.37"));
    EXPECT_EQ(window.Edit2->text(), QStringLiteral("170.55"));
    EXPECT_EQ(window.jigX[0], 61.37);
    EXPECT_EQ(window.jigY[0], 170.55);
}

// With the centre held, the centre button goes to the typed point (plus the
// standby offset) and a corner button to the border line around it.
TEST_P(CommitWayTest, MeasureButtonsGoAroundTheTypedPoint)
{
    chooseType(4);
    type(window.Edit1, "20", GetParam().key);
    type(window.Edit2, "30.5", GetParam().key);
    // No page change in between: that would recompute the origin anyway.
    ASSERT_EQ(window.PageControl1->currentWidget(), window.TabSheet1);

    leftClick(window.BitBtn5);
    std::vector<qmwire::Move> moves = receivedMoves();
    ASSERT_EQ(moves.size(), 1u);
    EXPECT_EQ(moves[0].x, 70000);
    EXPECT_EQ(moves[0].y, 80500);

    leftClick(window.BitBtn1);  // the seal spans 12.5..27.5 by 25.5..35.5
    moves = receivedMoves();
    ASSERT_EQ(moves.size(), 1u);
    EXPECT_EQ(moves[0].x, 63500);
    EXPECT_EQ(moves[0].y, 76500);
}

INSTANTIATE_TEST_SUITE_P(EveryCommit, CommitWayTest, ::testing::ValuesIn(kCommitRows),
                         [](const ::testing::TestParamInfo<CommitRow> &info) { return std::string(info.param.name); });

// Each commit places the seal once and says so, as a position-type click does;
// Enter and then leaving the field are two commits of the same text.
TEST_F(TypedReferenceTest, EachCommitLogsTheOriginUpdateOnce)
{
    chooseType(4);
    window.settingsDirty = false;
    type(window.Edit1, "12.5", Qt::Key_Return);
    const QStringList once{"P4 X = 12.500 Y = 204.000", "S5 X = 5.000 Y = 199.000"};
    EXPECT_EQ(logLines(), once);
    EXPECT_DOUBLE_EQ(window.originX, 5.0);
    EXPECT_TRUE(window.settingsDirty);

    QTest::keyClick(window.Edit1, Qt::Key_Tab);
    EXPECT_EQ(logLines(), once + once);

    window.Memo1->clear();
    type(window.Edit2, "-3", Qt::Key_Return);
    EXPECT_EQ(logLines(), QStringList({"P4 X = 12.500 Y = -3.000", "S5 X = 5.000 Y = -8.000"}));
    EXPECT_DOUBLE_EQ(window.originY, -8.0);
    EXPECT_EQ(receivedMoves().size(), 0u) << "a commit moves nothing";
}

}  // namespace
