// Going on with a job from a row, without a window: a job's rows in its
// bytes, the job from a row on, the row proposed, which journal job a seal
// can go on with, the settings that must be as they were, and the preview.
#include <gtest/gtest.h>

#include <QImage>
#include <QJsonObject>

#include <string>
#include <vector>

#include "QmParam.h"
#include "wire/burn_preview.h"
#include "jobs/job_build.h"
#include "jobs/job_encoding.h"
#include "jobs/seal_digest.h"
#include "journal/job_account.h"
#include "journal/job_setting_table.h"
#include "journal/resume_plan.h"
#include "journal/setting_changes.h"
#include "jobs/raster_job.h"
#include "link/move_records.h"
#include "wire/wire_decoder.h"

namespace {

using namespace qm::jobs;
using namespace qm::journal;

// Qt's conversion gives UTF-8, so gtest can print the Chinese texts when an expectation fails.
std::string text(const QString &value)
{
    return value.toStdString();
}

// '#' dark, kept; '.' light, burned. Row 3 is all kept: it only starts its
// row, and the next row runs the same way.
const std::vector<std::string> kSeal = {
    "..........................",
    "...###.......#........##..",
    "...###......###.......##..",
    "##########################",
    "......##....###....#......",
    "......##...........#......",
    "...................####...",
    "..........................",
    "...#...#...#..............",
    "..........................",
};
// At 254 dpi a millimetre is 10 pixels, so the 26 by 10 raster is 2.6 mm by 1.0 mm. Those sizes
// are typed by hand where the tests call rasterJobSettings; they do not follow a change to kSeal.
constexpr int kDpi = 254;

// The width comes from the first string of kSeal alone, so all its strings must be equally long: a
// shorter one would be read past its end.
QImage sealBits()
{
    QImage bits(int(kSeal[0].size()), int(kSeal.size()), QImage::Format_Mono);
    // In a one-bit image setPixel takes an index into this table, not a colour. Index 0 is black
    // and 1 is white, which is why '#' is stored as 0.
    bits.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
    for (int y = 0; y < bits.height(); ++y)
        for (int x = 0; x < bits.width(); ++x)
            bits.setPixel(x, y, kSeal[y][x] == '#' ? 0 : 1);
    return bits;
}

// The functions are matched to the encoder's members by position, so their order here must follow
// the order in JobEncoder.
JobEncoder libraryEncoder()
{
    return {&QM_ProcessStart, &QM_ProcessEnd, &QM_GroupStart, &QM_GroupEnd, &QM_MoveTo};
}

// Several of these values come back as literals in the expectations: powers 20 and 30 and speed
// 100 in the group start of the rows test, and 104, 30 and 100 in the texts of the settings
// changes. Change them together.
JobSettings settingsFor(int mode, bool doubleSpeed)
{
    JobSettings s;
    s.gradeMode = mode;
    s.gradeWidth = 0.3;  // 3 pixels at 254 dpi
    s.doubleSpeed = doubleSpeed;
    s.lowPower = 20;
    s.highPower = 30;
    s.speed = 100;
    s.power255 = 100;
    s.power100 = 40;
    s.positionType = 4;
    s.referenceX = s.referenceY = 104.0;
    return s;
}

// The name serves only to tell in a failure message which mode broke; the other two fields go into
// settingsFor.
struct Mode {
    const char *name;
    int gradeMode;
    bool doubleSpeed;
};
const Mode kModes[] = {
    {"vertical", 0, false},
    {"vertical at double speed", 0, true},
    {"slope", 1, false},
    {"slope with the outer frame", 2, false},
};

// A whole job as the window sends it: its records, rows and bytes.
struct WholeJob {
    RasterJob raster;
    RasterJobBuild built;
    JobRecords records;
    qm::link::JobBytes bytes;
    JobLayout layout;
};

WholeJob wholeJob(const Mode &mode)
{
    WholeJob job;
    const JobSettings settings = settingsFor(mode.gradeMode, mode.doubleSpeed);
    job.raster = sealImageJob(sealBits(), {kDpi, 0}, settings, 0);
    job.built = buildRasterJob(job.raster, settings, libraryEncoder());
    // These are copies: job.built stays complete, because a later test cuts it with fromRow and
    // compares the cut with the records and layout kept here.
    job.records = job.built.records;
    job.bytes = job.built.encoded.bytes;
    job.layout = job.built.encoded.layout;
    return job;
}

// A record sink for the rows from a row on.
struct Records : qm::link::PixelMoveSink {
    // The row is kept beside the kind so that two lists compare equal only when the same moves
    // fall on the same raster rows; the column and the power are left out of the comparison.
    std::vector<std::pair<int, int>> moves;  // kind, raster row
    // Plain moves come with a flag and power moves with a kind. Turning the flag into Cut or
    // Travel lets one list hold both, whichever call a carving mode uses.
    void addPixelMove(int cut, int, int y) override { moves.push_back({cut ? Cut : Travel, y}); }
    void addPixelPowerMove(int kind, int, int y, int) override { moves.push_back({kind, y}); }
};

// Each row's bytes, found at its offset in the job's body, are the bytes
// the encoder gives for that row's records alone; the header before them is
// the process and group start; and the whole is what the job's records give
// in chunks.
TEST(JobRows, EveryRowsBytesAreFoundAtItsOffset)
{
    for (const Mode &mode : kModes) {
        const WholeJob job = wholeJob(mode);
        const JobLayout &layout = job.layout;
        ASSERT_TRUE(layout.hasRows()) << mode.name;
        // The body size counts the header too, and the row offsets are measured from the body's
        // first byte. Only the tail lies outside, and totalBytes adds it.
        EXPECT_EQ(layout.bodyBytes, job.bytes.body.size()) << mode.name;
        EXPECT_EQ(layout.totalBytes(), job.bytes.size()) << mode.name;
        const std::vector<MoveRecord> &records = job.records.records;
        const JobSettings settings = settingsFor(mode.gradeMode, mode.doubleSpeed);
        // The same records go through the encoder by a second way, in chunks and without rows, so
        // dividing the job into rows must not alter a single byte.
        EXPECT_EQ(inOnePiece(job.bytes), inOnePiece(encodeJob(recordChunks(records), settings, libraryEncoder())))
            << mode.name;

        uint8_t packet[64];
        const ProcessRecord process = qm::link::jobProcess();
        const GroupRecord group = qm::link::jobGroup(20, 30, 3, 100);
        // Both calls write to the same packet, each over the other. That does no harm, as only the
        // sizes they return are added up.
        EXPECT_EQ(layout.headerBytes, std::size_t(QM_ProcessStart(&process, packet) + QM_GroupStart(&group, packet)))
            << mode.name;
        const std::vector<RowStart> &rows = job.records.rows;
        ASSERT_EQ(layout.rowFirstBytes.size(), rows.size()) << mode.name;
        for (std::size_t k = 0; k < rows.size(); ++k) {
            // A row ends where the next one starts. The last row has no next one, so it runs to
            // the end of the records, and its bytes to the end of the body, which leaves the tail
            // out.
            const std::size_t endRecord = k + 1 < rows.size() ? rows[k + 1].firstRecord : records.size();
            const std::size_t endByte = k + 1 < rows.size() ? layout.rowFirstBytes[k + 1] : layout.bodyBytes;
            const std::vector<uint8_t> piece(job.bytes.body.begin() + std::ptrdiff_t(layout.rowFirstBytes[k]),
                                             job.bytes.body.begin() + std::ptrdiff_t(endByte));
            std::vector<uint8_t> expected;
            for (std::size_t i = rows[k].firstRecord; i < endRecord; ++i) {
                // Records are encoded one at a time and each returned size is appended, so the
                // expected bytes do not rest on the layout's offsets.
                const int32_t size = QM_MoveTo(&records[i], 1, packet);
                expected.insert(expected.end(), packet, packet + size);
            }
            // Stops at the first row that differs, since a wrong offset would make the rows after
            // it fail as well.
            ASSERT_EQ(piece, expected) << mode.name << " row " << rows[k].row;
        }
    }
}

TEST(JobRows, ACountOfBytesTellsTheRowItReached)
{
    // A layout made by hand: 40 bytes of header, three rows of 100 bytes and a tail of 3. Rows 1
    // and 3 are missing, as rows without anything to engrave would be, so a row's number is not
    // its place in the list.
    JobLayout layout;
    layout.headerBytes = 40;
    layout.bodyBytes = 340;
    layout.tailBytes = 3;
    layout.rows = {0, 2, 4};
    layout.rowFirstBytes = {40, 140, 240};
    struct Case {
        const char *name;
        // A count of bytes, not an offset. With 140 handed, the last byte is at offset 139 and
        // still belongs to row 0; row 2 begins at offset 140 and so is reached with the 141st
        // byte.
        std::size_t handed;
        int row;
    };
    const Case cases[] = {
        {"nothing yet", 0, 0},
        {"the header only", 40, 0},
        {"the first byte of the first row", 41, 0},
        {"the last byte of a row", 140, 0},
        {"the first byte of the next", 141, 2},
        {"the whole body", 340, 4},
    };
    for (const Case &c : cases)
        EXPECT_EQ(layout.rowReached(c.handed), c.row) << c.name;
    // Without rows there is no row to name, so the answer is -1 and not 0, which would mean the
    // first row.
    EXPECT_EQ(JobLayout{}.rowReached(100), -1) << "a job without rows";

    const JobLayout fromTwo = layout.fromRow(1);  // row 1 is not engraved: the next one is
    EXPECT_EQ(fromTwo.rows, (std::vector<int>{2, 4}));
    // Row 0's 100 bytes drop out and the header stays in front, so the offsets 140 and 240 move
    // down to 40 and 140.
    EXPECT_EQ(fromTwo.rowFirstBytes, (std::vector<std::size_t>{40, 140}));
    EXPECT_EQ(fromTwo.totalBytes(), 40u + 200u + 3u);
    EXPECT_EQ(layout.fromRow(0).totalBytes(), layout.totalBytes());
    // Past the last row nothing is left to engrave: the rows are gone, but the header of 40 and
    // the tail of 3 still count.
    EXPECT_FALSE(layout.fromRow(5).hasRows());
    EXPECT_EQ(layout.fromRow(5).totalBytes(), 43u) << "the framing alone";

    const MoveRecord three[3] = {};
    // Row 1 claims to start at record 99 when there are only three. Such rows do not fit the
    // records, and the layout is then left without rows.
    const RowStart beyond[] = {{0, 0}, {1, 99}};
    EXPECT_FALSE(encodeRows(three, beyond, settingsFor(0, false), libraryEncoder()).layout.hasRows());
}

// The job from a row on is the whole job's records from that row's first
// record, and it starts with a travel to that row.
TEST(JobRows, AJobFromARowIsTheWholeJobFromThatRowsFirstRecord)
{
    for (const Mode &mode : kModes) {
        const WholeJob job = wholeJob(mode);
        // The moves of the complete job are the yardstick: what a resumed job gives is compared
        // with the end of this list.
        Records all;
        rasterRows(job.raster, all);
        for (const RowStart &start : job.records.rows) {
            Records rest;
            std::vector<int> heard;
            // The callback hears the rows as they are walked. The last argument is the row to
            // start from, and that row must be the first one heard.
            rasterRows(job.raster, rest, [&heard](int row) { heard.push_back(row); }, start.row);
            const std::vector<std::pair<int, int>> expected(all.moves.begin() + std::ptrdiff_t(start.firstRecord),
                                                            all.moves.end());
            EXPECT_EQ(rest.moves, expected) << mode.name << " from row " << start.row;
            ASSERT_FALSE(rest.moves.empty());
            // The laser must be brought to the row before it burns, because a resumed job has no
            // earlier move to rely on.
            EXPECT_EQ(rest.moves.front(), std::make_pair(int(Travel), start.row)) << mode.name;
            ASSERT_FALSE(heard.empty());
            EXPECT_EQ(heard.front(), start.row) << mode.name;

            // Its size as the layout tells it before it is built.
            std::vector<MoveRecord> resumed(job.records.records.begin() + std::ptrdiff_t(start.firstRecord),
                                            job.records.records.end());
            const JobSettings settings = settingsFor(mode.gradeMode, mode.doubleSpeed);
            const qm::link::JobBytes encoded = encodeJob(recordChunks(resumed), settings, libraryEncoder());
            // The size is foretold from the whole job's layout and must match the bytes really
            // encoded.
            EXPECT_EQ(encoded.size(), job.layout.fromRow(start.row).totalBytes())
                << mode.name << " from row " << start.row;

            // Cut from the whole job, it is the job built from that row.
            const RasterJobBuild cut = job.built.fromRow(start.row);
            EXPECT_EQ(inOnePiece(cut.encoded.bytes), inOnePiece(encoded)) << mode.name << " from row " << start.row;
            EXPECT_EQ(cut.records.records.size(), resumed.size()) << mode.name;
            // Record numbers count from the job's own first record, so the starting row's number
            // is taken off the later ones and the first row kept starts at 0.
            std::vector<RowStart> rebased;
            for (const RowStart &later : job.records.rows)
                if (later.row >= start.row)
                    rebased.push_back({later.row, later.firstRecord - start.firstRecord});
            EXPECT_EQ(cut.records.rows, rebased) << mode.name << " from row " << start.row;
            // A layout built afresh from the remaining records checks the one that fromRow derived
            // by moving offsets.
            const JobLayout built = encodeRows(resumed, rebased, settings, libraryEncoder()).layout;
            EXPECT_EQ(cut.encoded.layout.rows, built.rows) << mode.name;
            EXPECT_EQ(cut.encoded.layout.rowFirstBytes, built.rowFirstBytes) << mode.name;
            EXPECT_EQ(cut.encoded.layout.totalBytes(), built.totalBytes()) << mode.name;
        }
    }
}

// ---------------------------------------------------------------------------
// Which job a seal can go on with, and from where.

JournalJob journalJob(JobOutcome outcome, qint64 bytesHanded, int row = 0)
{
    JournalJob job;
    job.id = QStringLiteral("0123456789abcdef");
    job.start.kind = JobKind::SealImage;
    job.start.sealSha256 = QStringLiteral("aa");
    job.start.totalRows = 10;
    // 5043 is 40 bytes of header, ten rows of 500 and a tail of 3, the same job that the test of
    // the proposed row lays out.
    job.start.totalBytes = 5043;
    job.bytesHanded = bytesHanded;
    job.row = row;
    // A job cut short has no end in the journal, so its outcome is left unset. Tests that need the
    // outcome written down as cut short set it themselves afterwards.
    if (outcome != JobOutcome::CutShort)
        job.outcome = outcome;
    return job;
}

// A count of 0 bytes rules out a job that failed, but not one cut short: progress is written at
// most once a second, so bytes may have gone out after the last count.
TEST(ResumeChoice, OnlyTheSameSealOfAJobThatDidNotEndWholeGoesOn)
{
    struct Case {
        const char *name;
        JournalJob last;
        JobKind kind;
        const char *content;
        bool resumable;
    };
    // The same state as a job cut short, but with the outcome written down. Both forms must be
    // judged alike.
    JournalJob told = journalJob(JobOutcome::Failed, 0);
    told.outcome = JobOutcome::CutShort;
    JournalJob spotTest = journalJob(JobOutcome::Failed, 900);
    spotTest.start.kind = JobKind::LightSpotTest;
    const Case cases[] = {
        {"failed after some bytes", journalJob(JobOutcome::Failed, 900), JobKind::SealImage, "aa", true},
        {"stopped after some bytes", journalJob(JobOutcome::StoppedByOperator, 900), JobKind::SealImage, "aa", true},
        {"cut short by the program's end", journalJob(JobOutcome::CutShort, 0), JobKind::SealImage, "aa", true},
        {"cut short, as told at start-up", told, JobKind::SealImage, "aa", true},
        {"done", journalJob(JobOutcome::Done, 5043), JobKind::SealImage, "aa", false},
        {"failed before a byte went", journalJob(JobOutcome::Failed, 0), JobKind::SealImage, "aa", false},
        {"another seal", journalJob(JobOutcome::Failed, 900), JobKind::SealImage, "bb", false},
        {"the demo seal after a seal image", journalJob(JobOutcome::Failed, 900), JobKind::DemoSeal, "aa", false},
        {"no content", journalJob(JobOutcome::Failed, 900), JobKind::SealImage, "", false},
        {"the light-spot test", spotTest, JobKind::LightSpotTest, "aa", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(canResume(c.last, c.kind, QString::fromLatin1(c.content)), c.resumable) << c.name;
}

TEST(ResumeChoice, TheRowProposedHoldsTheLastByteThatMayHaveBeenBurned)
{
    // Ten rows of 500 bytes after a header of 40.
    JobLayout whole;
    // Row r fills the bytes from 40 + 500 * r up to the next row's start, so offset 1120 lies in
    // row 2, which runs from 1040 to 1539.
    whole.headerBytes = 40;
    whole.bodyBytes = 5040;
    whole.tailBytes = 3;
    for (int row = 0; row < 10; ++row) {
        whole.rows.push_back(row);
        whole.rowFirstBytes.push_back(40 + 500 * std::size_t(row));
    }
    // Its bytes count from its own header: 2540 - 1920 = 620. Row 4 fills 40 to 539 of that
    // shorter body, so 620 lies in row 5. Read against the whole job it would wrongly give row 1.
    JournalJob resumedFailed = journalJob(JobOutcome::Failed, 40 + 2500);
    resumedFailed.start.firstRow = 4;  // its body: rows 4.. after its own header
    struct Case {
        const char *name;
        JournalJob last;
        int proposed;
    };
    const Case cases[] = {
        {"stopped: the journal's row", journalJob(JobOutcome::StoppedByOperator, 3003, 5), 5},
        {"a row the job never had is held to its rows", journalJob(JobOutcome::StoppedByOperator, 0, 40), 9},
        // The program ended mid-job: the line may not have delivered the
        // last second it was handed, as after a failure.
        {"cut short: a second before the last byte", journalJob(JobOutcome::CutShort, 3040, 5), 2},
        // A failed line may have lost the last second: 3040 - 1920 = 1120.
        {"failed: a second before the last byte", journalJob(JobOutcome::Failed, 3040), 2},
        {"failed within the first second", journalJob(JobOutcome::Failed, 1000), 0},
        {"failed in the tail", journalJob(JobOutcome::Failed, 5042), 6},
        {"a resumed job that failed, in its own bytes", resumedFailed, 5},
    };
    // A job that was stopped is taken at the journal's row, held to the last row, so 40 becomes 9.
    // The others go back 1920 bytes from the count, and not below the first row: 1000 gives row 0,
    // and 5042 gives 3122, which is row 6.
    for (const Case &c : cases)
        EXPECT_EQ(proposedResumeRow(c.last, whole), c.proposed) << c.name;
    // Once the outcome says cut short, the journal's row 5 no longer counts and the row comes from
    // the bytes: 3040 - 1920 = 1120, row 2.
    JournalJob told = journalJob(JobOutcome::StoppedByOperator, 3040, 5);
    told.outcome = JobOutcome::CutShort;  // as told at start-up
    EXPECT_EQ(proposedResumeRow(told, whole), 2) << "cut short, as told at start-up";
    EXPECT_EQ(proposedResumeRow(journalJob(JobOutcome::CutShort, 0), JobLayout{}), -1);
}

// ---------------------------------------------------------------------------
// The settings that must be as they were.

SettingWords words()
{
    // The first two lists are looked up by number, so their order matters: gradeMode 2 is the
    // third mode, and positionType 4 and 8 are the fifth and ninth positions.
    return {{QString::fromUtf8("垂直雕刻"), QString::fromUtf8("斜坡不刻外框"), QString::fromUtf8("斜坡要刻外框")},
            {QStringLiteral("TL"), QStringLiteral("T"), QStringLiteral("TR"), QStringLiteral("L"),
             QString::fromUtf8("正中心"), QStringLiteral("R"), QStringLiteral("BL"), QStringLiteral("B"),
             QString::fromUtf8("右下角")},
            // as the window's controls show them
            {{QStringLiteral("gradeMode"), QString::fromUtf8("雕刻模式")},
             {QStringLiteral("speed"), QString::fromUtf8("雕刻速度")},
             {QStringLiteral("doubleSpeed"), QString::fromUtf8("垂直倍速處理")},
             {QStringLiteral("testPitch"), QString::fromUtf8("切割行距")}}};
}

JobStart startWith(const JobSettings &settings, JobKind kind = JobKind::SealImage)
{
    JobStart start;
    start.kind = kind;
    // The settings go in as the journal's JSON object, which holds only those that the kind of job
    // and its carving mode use. The origin is kept beside them, not among them.
    start.settings = rasterJobSettings(kind, settings, 2.6, 1.0);
    start.originXmm = 102.7;
    start.originYmm = 103.5;
    return start;
}

TEST(ResumeSettings, EachChangeNamesTheSettingAndBothValues)
{
    const JobSettings was = settingsFor(0, false);
    struct Case {
        const char *name;
        // A case changes either the settings or the job's record directly. The loop below tells
        // the two apart.
        std::function<void(JobSettings &, JobStart &)> change;
        std::vector<const char *> texts;
    };
    const std::vector<Case> cases = {
        {"nothing", [](JobSettings &, JobStart &) {}, {}},
        {"the jig point", [](JobSettings &s, JobStart &) { s.referenceX = 105.0; }, {"水平位置 104.00 → 105.00"}},
        // The slope's own settings come with it, and double speed goes: the
        // mode names them all.
        {"the carving mode", [](JobSettings &s, JobStart &) { s.gradeMode = 2; }, {"雕刻模式 垂直雕刻 → 斜坡要刻外框"}},
        {"double speed", [](JobSettings &s, JobStart &) { s.doubleSpeed = true; }, {"垂直倍速處理 否 → 是"}},
        {"the position type", [](JobSettings &s, JobStart &) { s.positionType = 8; }, {"夾具位置 正中心 → 右下角"}},
        {"powers and speed",
         [](JobSettings &s, JobStart &) {
             // The expected texts stand in the order the changes are reported, power before speed,
             // whatever order they are made in here.
             s.highPower = 31;
             s.speed = 90;
         },
         {"雷射強度 H 30 → 31", "雕刻速度 100 → 90"}},
        {"the slope width in vertical carving", [](JobSettings &s, JobStart &) { s.gradeWidth = 0.5; }, {}},
        {"a width that reads the same at two decimals",
         [](JobSettings &s, JobStart &) { s.referenceY = 104.001; }, {"垂直位置 104 → 104.001"}},
        {"the origin alone", [](JobSettings &, JobStart &start) { start.originXmm = 102.8; },
         {"印章原點 X 102.70 → 102.80"}},
        // Either side lacking a setting is a change, whose missing value shows as a dash.
        {"a setting the interrupted job lacks",
         [](JobSettings &, JobStart &start) { start.settings.insert(QStringLiteral("laserFocus"), 3); },
         {"laserFocus — → 3"}},
        {"a setting the job now lacks",
         [](JobSettings &, JobStart &start) { start.settings.remove(QStringLiteral("speed")); }, {"雕刻速度 100 → —"}},
    };
    for (const Case &c : cases) {
        JobSettings settings = was;
        JobStart now = startWith(settings);
        JobSettings changed = settings;
        c.change(changed, now);
        // If the case left the record's settings alone, they are made again from the changed ones.
        // A case that inserted or removed a key must skip this, or its change would be
        // overwritten.
        if (now.settings == startWith(was).settings)  // a change of the settings, not of the record
            now.settings = rasterJobSettings(JobKind::SealImage, changed, 2.6, 1.0);
        QStringList shown;
        // The interrupted job comes first and the job now second, which gives the order of the
        // values around the arrow.
        for (const SettingChange &change : settingChanges(startWith(was), now, words()))
            shown << change.text();
        QStringList expected;
        for (const char *line : c.texts)
            expected << QString::fromUtf8(line);
        EXPECT_EQ(shown, expected) << c.name << ": " << text(shown.join(QStringLiteral(" | ")));
    }
}

TEST(ResumeSettings, AJobKeepsTheSettingsOfItsCarvingMode)
{
    // Double speed belongs to vertical carving, and the slope's width and powers to slope carving.
    // A setting the mode does not use is not written, so changing it later cannot bar the job from
    // going on.
    const QJsonObject vertical = rasterJobSettings(JobKind::SealImage, settingsFor(0, true), 2.6, 1.0);
    EXPECT_TRUE(vertical.contains(QStringLiteral("doubleSpeed")));
    EXPECT_FALSE(vertical.contains(QStringLiteral("gradeWidth")));
    EXPECT_FALSE(vertical.contains(QStringLiteral("power255")));
    const QJsonObject slope = rasterJobSettings(JobKind::SealImage, settingsFor(2, true), 2.6, 1.0);
    EXPECT_FALSE(slope.contains(QStringLiteral("doubleSpeed")));
    EXPECT_EQ(slope[QStringLiteral("gradeWidth")].toDouble(), 0.3);
    EXPECT_EQ(slope[QStringLiteral("power100")].toInt(), 40);
    const QJsonObject demo = rasterJobSettings(JobKind::DemoSeal, settingsFor(2, true), 12.12, 12.12);
    EXPECT_FALSE(demo.contains(QStringLiteral("gradeWidth"))) << "the demo seal's slope has a fixed width";
    EXPECT_EQ(demo[QStringLiteral("sealWidth")].toDouble(), 12.12);
    EXPECT_EQ(lightSpotSettings(settingsFor(0, false), 11, 11, 0.05)[QStringLiteral("testPitch")].toDouble(), 0.05);
}

// ---------------------------------------------------------------------------
// What the operator reads.

TEST(ResumeTexts, HowFarAJobWent)
{
    // Rows count from 0 in the journal and from 1 on the screen: row 16 is shown as 17.
    const QString howFar = QString::fromUtf8("已送出 46285 位元組中的 15911，第 17 列，共 46 列");
    EXPECT_EQ(howFarText(15911, 46285, 16, 46), howFar);
    // With no rows in total, the part about rows is left out of the text.
    EXPECT_EQ(howFarText(900, 5000, 0, 0), QString::fromUtf8("已送出 5000 位元組中的 900")) << "a job without rows";

    JournalJob job = journalJob(JobOutcome::CutShort, 15911, 16);
    job.start.totalBytes = 46285;
    job.start.totalRows = 46;
    job.start.sealFile = QStringLiteral("/drive_c/STELLMAR/SEAL@001.BMP");
    const QString now = QStringLiteral("/drive_c/STELLMAR/QMLA@001.BMP");
    // The path given is where the seal is now, and the box shows that one rather than the path in
    // the journal. The last argument decides whether manual mode is mentioned.
    const QString box = cutShortBoxText(job, now, true);
    for (const QString &part : {now, QString::fromUtf8("進度：") + howFar, QString::fromUtf8("續刻"),
                                QString::fromUtf8("手動模式")})
        EXPECT_TRUE(box.contains(part)) << text(part) << " in " << text(box);
    EXPECT_FALSE(cutShortBoxText(job, now, false).contains(QString::fromUtf8("手動模式")));
    // An empty path means the seal is nowhere to be found. The box then falls back on the
    // journal's path, says the file is gone and does not offer to go on.
    const QString gone = cutShortBoxText(job, QString(), false);
    EXPECT_TRUE(gone.contains(job.start.sealFile) && gone.contains(QString::fromUtf8("已不存在"))) << text(gone);
    EXPECT_FALSE(gone.contains(QString::fromUtf8("續刻"))) << "nothing to go on with";
    EXPECT_TRUE(cutShortLogLine(job, now).contains(now));
    // The demo seal is named by its kind in the log line.
    job.start.kind = JobKind::DemoSeal;
    EXPECT_TRUE(cutShortLogLine(job, now).contains(QString::fromUtf8("展示印章"))) << text(cutShortLogLine(job, now));
}

TEST(ResumeTexts, ThePreviewTintsTheRowsAlreadySent)
{
    // The outline is one pixel wide, so raster row r lies at y = r + 1.
    QImage preview(6, 6, QImage::Format_RGB32);  // a 4 x 4 raster in its outline
    preview.fill(qmwire::kOutlineColour);
    // Odd columns are burned and even ones kept, so both colours occur in each row and the tint is
    // tried on both.
    for (int y = 1; y <= 4; ++y)
        for (int x = 1; x <= 4; ++x)
            preview.setPixel(x, y, (x % 2 ? qmwire::kBurnedColour : qmwire::kKeptColour).rgb());
    const QImage shown = resumePreview(preview, 2);
    ASSERT_EQ(shown.size(), preview.size());
    for (int y = 0; y < 6; ++y) {
        for (int x = 0; x < 6; ++x) {
            // Going on from row 2 means rows 0 and 1 were sent, which are y 1 and 2. The outline
            // beside them must keep its colour.
            const bool sentRow = y >= 1 && y <= 2 && x >= 1 && x <= 4;
            EXPECT_EQ(shown.pixel(x, y) != preview.pixel(x, y), sentRow) << x << "," << y;
        }
    }
    EXPECT_NE(shown.pixel(1, 1), shown.pixel(2, 1)) << "burned and kept stay apart among the rows sent";
    // From row 0 nothing was sent, so nothing is tinted. The conversion puts both images in one
    // format for the comparison.
    EXPECT_EQ(resumePreview(preview, 0), preview.convertToFormat(QImage::Format_RGB32));
}

TEST(ResumeTexts, TheDemoSealsContentIsItsPixels)
{
    QImage bits = sealBits();
    QImage padded = bits.copy();
    // Three bytes hold 24 pixels and the fourth only two, in its high bits. The low six belong to
    // no pixel and must not change the digest, or one picture could pass for two.
    padded.scanLine(0)[3] |= 0x3F;  // 26 pixels a row: the last byte's six padding bits
    EXPECT_EQ(imageSha256(bits), imageSha256(padded));
    QImage changed = bits.copy();
    // Flips a single pixel through its index, the smallest change the digest has to notice.
    changed.setPixel(5, 5, 1 - changed.pixelIndex(5, 5));
    EXPECT_NE(imageSha256(bits), imageSha256(changed));
    // SHA-256 has 32 bytes, written as two hex digits each.
    EXPECT_EQ(imageSha256(bits).size(), 64);
}

}  // namespace
