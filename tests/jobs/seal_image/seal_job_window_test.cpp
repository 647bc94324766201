// Seal image jobs through the window: the manual start button with a
// pseudo-terminal as the machine, refused files, the carving-mode buttons,
// the double speed box and the slope width field.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "support/bmp_writer.h"
#include "support/window_fixture.h"
#include "wire/wire_decoder.h"

namespace {

// '#' dark, kept; '.' light, burned. A kept frame, blocks, and a shape that
// touches the frame.
const std::vector<std::string> kSeal = {
    "########################",
    "#......................#",
    "#..###.....#.......##..#",
    "#..###....###......##..#",
    "#.........#.#..........#",
    "#....##...###...#......#",
    "#....##.........#......#",
    "#...............####...#",
    "#..#..#..#..#..........#",
    "#................#######",
    "########################",
};
// Must match the rows of kSeal, since keptAt() uses these two as its bounds before indexing the
// strings.
constexpr int kSealWidth = 24;
constexpr int kSealHeight = 11;
// 254 dpi: a pixel is 0.1 mm, 100 micrometres on the wire.
constexpr int kDpi = 254;
// 25.4 / 254. The expected sizes in millimetres are built from this.
constexpr double kPixelMm = 0.1;

// Everything outside the picture counts as not kept. The slope checks rely on this when they probe
// the margin and beyond the edges.
bool keptAt(int x, int y)
{
    return x >= 0 && y >= 0 && x < kSealWidth && y < kSealHeight && kSeal[y][x] == '#';
}

// Puts the window into a known state before each test, so the expectations do not depend on the
// settings it starts with. Tests change only what they are about.
class SealJobWindow : public qmtest::WindowFixture {
protected:
    SealJobWindow()
    {
        // The seal's centre sits at (100, 100): every pixel lands well inside the table.
        window.positionType = 4;
        // The index has to equal positionType, or the job would take its reference point from
        // another entry.
        window.jigX[4] = window.jigY[4] = 100.0;
        window.homeX = window.homeY = 0;
        window.power255 = 100;
        window.power100 = 50;
        window.doubleSpeed = 0;
        window.RadioButton12->setChecked(true);
    }

    QString writeSeal(const char *name, const std::vector<uint8_t> &bytes)
    {
        // EXPECT and not ASSERT, because GoogleTest's fatal checks can only be used in functions
        // that return void.
        const QString path = folder.filePath(QString::fromLatin1(name));
        EXPECT_TRUE(qmtest::writeFile(path.toStdString(), bytes));
        return path;
    }
    // The inset of 2 pixels comes back as 0.2 mm in the edgeInset expected by the end-to-end test.
    QString writeSeal(const char *name) { return writeSeal(name, qmtest::bmpOfPicture(kSeal, {kDpi, 2})); }

    // Goes through real key events, with Return to finish the entry, so the window's own handling
    // of the field sets the width.
    void typeSlopeWidth(const QString &text)
    {
        window.Edit7->clear();
        QTest::keyClicks(window.Edit7, text);
        QTest::keyClick(window.Edit7, Qt::Key_Return);
    }

    QTemporaryDir folder;
};

// ---------------------------------------------------------------------------
// The whole road: file, button, bytes on the line.

// A move read back in pixels of the raster.
struct PixelStep {
    int kind;
    int x, y;
};

// Undoes the placing of the seal. The wire has micrometres; less the origin and divided by the
// pitch they give raster pixels. With the 24-pixel seal centred on 100 mm the origin is 98.8, so
// 99300 is (99.3 - 98.8) / 0.1 = pixel 5. The window must still hold the values of the job that
// sent the moves.
std::vector<PixelStep> pixelSteps(const std::vector<qmwire::Move> &moves, const TQmLaserForm1 &window)
{
    const double pitchX = window.sealWidth / window.bitmapWidth;
    const double pitchY = window.sealHeight / window.bitmapHeight;
    std::vector<PixelStep> steps;
    for (const qmwire::Move &move : moves) {
        // Rounding is needed because the quotient can come out as 4.9999, which a bare cast would
        // turn into 4. It also handles the -1 at which a reverse row may stop.
        steps.push_back({move.kind, static_cast<int>(std::lround((move.x / 1000.0 - window.originX) / pitchX)),
                         static_cast<int>(std::lround((move.y / 1000.0 - window.originY) / pitchY))});
    }
    return steps;
}

// The pixels each row's cuts burn. A cut covers the pixels it starts on and
// passes, not the one it stops at: from s to e > s the pixels s .. e - 1,
// from s to e < s the pixels s .. e + 1.
std::map<int, std::multiset<int>> cutPixelsByRow(const std::vector<PixelStep> &steps)
{
    // A multiset keeps repeats, so a pixel burned twice is told apart from one burned once. Rows
    // without a cut get no entry at all.
    std::map<int, std::multiset<int>> rows;
    // Each move begins where the previous one ended, so the first has no start to measure from and
    // is only used as one.
    for (std::size_t i = 1; i < steps.size(); ++i) {
        const PixelStep &from = steps[i - 1], &to = steps[i];
        if (to.kind == Travel)
            continue;
        EXPECT_EQ(from.y, to.y) << "a cut leaves its row at step " << i;
        std::multiset<int> &row = rows[to.y];
        // From 2 to 5 this adds 2, 3, 4; from 4 to 1 it adds 4, 3, 2. A cut that ends where it
        // starts adds nothing.
        for (int x = from.x; x != to.x; x += to.x > from.x ? 1 : -1)
            row.insert(x);
    }
    return rows;
}

struct ModeCase {
    const char *name;
    int mode;          // carving mode button: 0, 1, 2
    bool doubleSpeed;
};

void PrintTo(const ModeCase &c, std::ostream *out) { *out << c.name; }

// WindowFixture already brings in ::testing::Test, so only the parameter interface is added;
// TestWithParam would bring in that base a second time.
class SealJobEndToEnd : public SealJobWindow, public ::testing::WithParamInterface<ModeCase> {};

TEST_P(SealJobEndToEnd, TheManualStartEngravesTheFileAndDeletesIt)
{
    const ModeCase &c = GetParam();
    // A fatal failure inside the helper ends only the helper. This wrapper ends the test too, so
    // nothing is sent without a machine.
    ASSERT_NO_FATAL_FAILURE(attachMachine());
    QRadioButton *const modes[] = {window.RadioButton12, window.RadioButton13, window.RadioButton14};
    modes[c.mode]->setChecked(true);
    typeSlopeWidth(QStringLiteral("0.30"));  // 3 pixels at 254 dpi
    // A click toggles the box as an operator would, so it is made only when the state differs from
    // the wanted one.
    if (window.DoubleSpeedR->isChecked() != c.doubleSpeed)
        window.DoubleSpeedR->click();
    window.currentFile = writeSeal("QMLA@001.BMP");

    window.Button4->click();

    // The text after << is evaluated only when the check fails, so front() is never called on an
    // empty list.
    EXPECT_TRUE(boxes.empty()) << boxes.front().text.toStdString();
    EXPECT_FALSE(QFile::exists(folder.filePath(QStringLiteral("QMLA@001.BMP"))));
    EXPECT_TRUE(window.currentFile.isEmpty());
    ASSERT_FALSE(window.Image1->pixmap().isNull());
    // The preview shows the file's own pixels, without the margin, even where the raster has
    // grown.
    EXPECT_EQ(window.Image1->pixmap().size(), QSize(kSealWidth, kSealHeight));

    // Only the framed slope widens the raster: 24 x 11 becomes 30 x 17 pixels, 3.0 x 1.7 mm, and
    // the inset goes from 0.2 to 0.5 mm.
    const int margin = c.mode == 2 ? 3 : 0;
    // The width gives three levels in every mode, vertical carving included, although only the
    // slope modes use them.
    EXPECT_EQ(window.gradeSteps, 3);
    EXPECT_EQ(window.gradeMargin, margin);
    EXPECT_EQ(window.bitmapWidth, kSealWidth + 2 * margin);
    EXPECT_EQ(window.bitmapHeight, kSealHeight + 2 * margin);
    EXPECT_NEAR(window.sealWidth, (kSealWidth + 2 * margin) * kPixelMm, 1e-9);
    EXPECT_NEAR(window.sealHeight, (kSealHeight + 2 * margin) * kPixelMm, 1e-9);
    EXPECT_NEAR(window.edgeInset, (2 + margin) * kPixelMm, 1e-9);

    const qmwire::Decoded decoded = receivedPackets();
    const auto groupMode = std::find_if(decoded.packets.begin(), decoded.packets.end(),
                                        [](const qmwire::Packet &p) { return p.command == qmwire::Command::GroupMode; });
    ASSERT_NE(groupMode, decoded.packets.end()) << "no group start reached the machine";
    EXPECT_EQ(groupMode->value, 1) << "an engraving job's group mode 3 goes out as code 1";
    const std::vector<PixelStep> steps = pixelSteps(qmwire::moves(decoded), window);
    ASSERT_FALSE(steps.empty());
    // Travel moves are not in this map, so rows that are merely visited have to be taken from
    // steps.
    const std::map<int, std::multiset<int>> cut = cutPixelsByRow(steps);

    if (c.mode == 0) {
        // Every engraved row is cut exactly over its burned pixels, once.
        const int rowStep = c.doubleSpeed ? 2 : 1;
        // Collected from all moves, travels included, because a row with nothing to burn, such as
        // the top frame row, leaves only the move to its start.
        std::set<int> rowsVisited;
        for (const PixelStep &step : steps)
            rowsVisited.insert(step.y);
        for (int y = 0; y < kSealHeight; ++y) {
            std::multiset<int> burned;
            // At double speed the odd rows are expected to stay empty, which leaves rows 0, 2, 4,
            // 6, 8 and 10.
            if (y % rowStep == 0)
                for (int x = 0; x < kSealWidth; ++x)
                    if (!keptAt(x, y))
                        burned.insert(x);
            // A row without cuts is missing from the map and is compared as an empty set.
            const auto row = cut.find(y);
            EXPECT_EQ(row == cut.end() ? std::multiset<int>{} : row->second, burned) << "row " << y;
            EXPECT_EQ(rowsVisited.count(y) == 1, y % rowStep == 0) << "row " << y;
        }
        EXPECT_TRUE(std::all_of(steps.begin(), steps.end(), [](const PixelStep &s) { return s.kind != PowerCut; }));
    } else {
        // Every map row is visited; no kept pixel is cut; the floor, three
        // pixels or more from every kept pixel, is cut all along but for the
        // pixel where its row ends.
        std::set<int> rowsVisited;
        for (const PixelStep &step : steps)
            rowsVisited.insert(step.y);
        // Every row, even with the double speed box ticked: skipping rows belongs to vertical
        // carving alone.
        EXPECT_EQ(rowsVisited.size(), std::size_t(kSealHeight + 2 * margin));
        EXPECT_TRUE(std::any_of(steps.begin(), steps.end(), [](const PixelStep &s) { return s.kind == PowerCut; }));
        // Map coordinates become picture coordinates by taking off the margin. No kept pixel
        // within two steps in any direction, diagonals included, means a distance of at least 3,
        // where the grade 3 - 3 has dropped to 0. The 2 is thus the number of levels less one and
        // has to change with the slope width typed above.
        const auto floorAt = [margin](int mapX, int mapY) {
            for (int y = mapY - margin - 2; y <= mapY - margin + 2; ++y)
                for (int x = mapX - margin - 2; x <= mapX - margin + 2; ++x)
                    if (keptAt(x, y))
                        return false;
            return true;
        };
        for (int y = 0; y < kSealHeight + 2 * margin; ++y) {
            const auto row = cut.find(y);
            const std::multiset<int> cutHere = row == cut.end() ? std::multiset<int>{} : row->second;
            for (int x = 0; x < kSealWidth + 2 * margin; ++x) {
                if (keptAt(x - margin, y - margin)) {
                    EXPECT_EQ(cutHere.count(x), 0u) << "kept pixel cut at " << x << "," << y;
                }
                // A floor row stops on its last pixel without covering it: forward over three
                // pixels, the cut from 0 to 2 burns 0 and 1. Which end that is depends on the
                // row's direction, so both are left out.
                const bool rowEnd = x == 0 || x == kSealWidth + 2 * margin - 1;
                if (floorAt(x, y) && !rowEnd) {
                    // At least once is enough here, while the vertical branch asks for exactly
                    // once.
                    EXPECT_GE(cutHere.count(x), 1u) << "floor left standing at " << x << "," << y;
                }
            }
        }
    }
}

// The third case ticks double speed in a slope mode and still has to visit all 11 rows.
INSTANTIATE_TEST_SUITE_P(CarvingModes, SealJobEndToEnd,
                         ::testing::Values(ModeCase{"Vertical", 0, false}, ModeCase{"VerticalDoubleSpeed", 0, true},
                                           ModeCase{"SlopeWithoutFrameIgnoresDoubleSpeed", 1, true},
                                           ModeCase{"SlopeWithFrame", 2, false}),
                         [](const auto &info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// The seal-change prompt.

TEST_F(SealJobWindow, ThePromptComesAfterThePreviewAndBeforeAnyRecord)
{
    ASSERT_NO_FATAL_FAILURE(attachMachine());
    window.currentFile = writeSeal("QMLA@002.BMP");
    bool previewShown = false;
    // The preview has to be looked at while the box is up; after the job it would be there
    // whatever the order had been.
    boxes.onBox = [&] { previewShown = !window.Image1->pixmap().isNull(); };

    // True asks for the prompt. The call below with false engraves the same file again and must
    // raise no box.
    EXPECT_EQ(window.engraveSealImage(true), TQmLaserForm1::SealJobOutcome::Engraved);

    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].kind, qm::window::BoxKind::Information);
    EXPECT_EQ(boxes[0].caption, QString::fromUtf8("請更換印章"));
    EXPECT_EQ(boxes[0].text, QString::fromUtf8("自動雕刻"));
    EXPECT_TRUE(previewShown);
    // The job itself leaves the file for its caller.
    EXPECT_TRUE(QFile::exists(window.currentFile));

    boxes.clear();
    EXPECT_EQ(window.engraveSealImage(false), TQmLaserForm1::SealJobOutcome::Engraved);
    EXPECT_TRUE(boxes.empty());
}

// ---------------------------------------------------------------------------
// Files that are not engraved.

TEST_F(SealJobWindow, AMissingFileIsForgottenWithoutAMessage)
{
    // The path is set but no file is ever written there.
    window.currentFile = folder.filePath(QStringLiteral("QMLA@003.BMP"));
    EXPECT_EQ(window.engraveSealImage(false), TQmLaserForm1::SealJobOutcome::FileMissing);
    // The direct call reports the outcome, and the button then clears the name. No machine is
    // attached, so neither result may depend on one.
    window.Button4->click();
    EXPECT_TRUE(boxes.empty());
    EXPECT_TRUE(window.currentFile.isEmpty());
}

TEST_F(SealJobWindow, ARefusedFileIsNamedAndKept)
{
    ASSERT_NO_FATAL_FAILURE(attachMachine());
    std::vector<uint8_t> truncated = qmtest::bmpOfPicture(kSeal, {kDpi, 0});
    // A row of 24 pixels takes 3 bytes and is padded to 4, so this removes exactly one row and
    // leaves the header intact.
    truncated.resize(truncated.size() - 4);
    struct Bad {
        const char *name;
        std::vector<uint8_t> bytes;
        const char *reason;
    };
    const Bad files[] = {
        {"QMLA@004.BMP", {'G', 'I', 'F', '8', '9', 'a'}, "不是 BMP"},
        {"QMLA@005.BMP", truncated, "不完整"},
        {"QMLA@006.BMP", qmtest::bmpOfPicture(kSeal, {0, 0}), "dpi"},
    };
    // The key changes when a pixmap is replaced or altered, so an equal key at the end shows that
    // the preview was left alone.
    const qint64 preview = window.Image1->pixmap().cacheKey();
    for (const Bad &bad : files) {
        boxes.clear();
        const QString path = writeSeal(bad.name, bad.bytes);
        window.currentFile = path;

        window.Button4->click();

        ASSERT_EQ(boxes.size(), 1u) << bad.name;
        EXPECT_EQ(boxes[0].kind, qm::window::BoxKind::Error);
        // The window shows the path with the platform's separators, so the expected one is
        // converted as well.
        EXPECT_TRUE(boxes[0].text.contains(QDir::toNativeSeparators(path))) << boxes[0].text.toStdString();
        EXPECT_TRUE(boxes[0].text.contains(QString::fromUtf8(bad.reason))) << boxes[0].text.toStdString();
        EXPECT_TRUE(QFile::exists(path)) << bad.name;
        EXPECT_EQ(window.currentFile, path);
        // A second try on the kept file is refused again. Any box it raises is dropped by the
        // clear() at the top of the next round, which keeps the count of one per click valid.
        EXPECT_EQ(window.engraveSealImage(false), TQmLaserForm1::SealJobOutcome::Refused);
    }
    EXPECT_EQ(window.Image1->pixmap().cacheKey(), preview) << "a refused file reached the preview";
    // Checked after all three files and before the good one, whose bytes would otherwise hide a
    // stray one.
    EXPECT_TRUE(receivedBytes().empty()) << "bytes were sent for a refused file";

    // The window keeps working: a good file after the bad ones is engraved.
    boxes.clear();
    window.currentFile = writeSeal("QMLA@007.BMP");
    window.Button4->click();
    EXPECT_TRUE(boxes.empty());
    EXPECT_FALSE(receivedBytes().empty());
}

// ---------------------------------------------------------------------------
// Carving mode, double speed, slope width.

TEST_F(SealJobWindow, CarvingModeButtonsShowTheSlopeFieldsForSlopesOnly)
{
    struct Step {
        QRadioButton *button;
        int mode;
    };
    // The fixture starts with RadioButton12 checked, and checking a checked button signals
    // nothing. The order therefore begins with another button and makes every step a real change.
    for (const Step &step : {Step{window.RadioButton13, 1}, Step{window.RadioButton12, 0}, Step{window.RadioButton14, 2}}) {
        window.settingsDirty = false;
        step.button->setChecked(true);
        EXPECT_EQ(window.gradeMode, step.mode);
        EXPECT_TRUE(window.settingsDirty);
        // isHidden() reports the field's own state; isVisible() would also be false whenever the
        // window itself is not on screen. The list type is spelled out because the widgets are of
        // different classes.
        for (QWidget *field : std::initializer_list<QWidget *>{window.Label8, window.Edit7, window.Edit8, window.Edit9})
            EXPECT_EQ(field->isHidden(), step.mode == 0) << "mode " << step.mode;
    }
}

TEST_F(SealJobWindow, TheDoubleSpeedBoxChangesTheSetting)
{
    const int before = window.doubleSpeed;
    window.settingsDirty = false;
    // The box is first brought in line with the setting, so that the click is sure to turn it the
    // other way. The second click then has to restore the starting value.
    window.DoubleSpeedR->setChecked(before != 0);
    window.DoubleSpeedR->click();
    EXPECT_EQ(window.doubleSpeed, before == 0 ? 1 : 0);
    EXPECT_TRUE(window.settingsDirty);
    window.DoubleSpeedR->click();
    EXPECT_EQ(window.doubleSpeed, before);
}

TEST_F(SealJobWindow, TheSlopeWidthIsClampedAndShownWithTwoDecimals)
{
    struct Entry {
        const char *typed;
        double width;
        const char *shown;
    };
    for (const Entry &e : {Entry{"-1", 0.0, "0.00"}, Entry{"7", 5.0, "5.00"}, Entry{"abc", 0.0, "0.00"},
                           Entry{"1.234", 1.234, "1.23"}}) {
        // Reset in each round, so an earlier entry cannot account for the flag.
        window.settingsDirty = false;
        typeSlopeWidth(QString::fromLatin1(e.typed));
        // The setting keeps 1.234 in full while the field shows 1.23: rounding touches the text
        // only.
        EXPECT_DOUBLE_EQ(window.gradeWidth, e.width) << e.typed;
        EXPECT_EQ(window.Edit7->text().toStdString(), e.shown) << e.typed;
        EXPECT_TRUE(window.settingsDirty) << e.typed;
    }
}

TEST_F(SealJobWindow, ASlopeUnderOnePixelIsEngravedVertically)
{
    ASSERT_NO_FATAL_FAILURE(attachMachine());
    window.RadioButton14->setChecked(true);
    typeSlopeWidth(QStringLiteral("0.05"));  // half a pixel at 254 dpi
    window.currentFile = writeSeal("QMLA@008.BMP");
    // 0.05 * 254 / 25.4 is 0.5, which truncates to no levels. The job is not refused: it runs as
    // vertical carving, drops the frame's margin as well, so the raster stays 24 pixels wide, and
    // tells the operator in the log.
    EXPECT_EQ(window.engraveSealImage(false), TQmLaserForm1::SealJobOutcome::Engraved);
    EXPECT_EQ(window.gradeSteps, 0);
    EXPECT_EQ(window.gradeMargin, 0);
    EXPECT_EQ(window.bitmapWidth, kSealWidth);
    EXPECT_TRUE(window.Memo1->toPlainText().contains(QString::fromUtf8("改為垂直雕刻")));
}

}  // namespace
