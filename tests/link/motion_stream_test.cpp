// The motion command stream against a pseudo-terminal machine: jobs of every
// chunk shape, the direct motion commands and their framing, and what the
// operations do without an encoder.
#include "support/link_fixture.h"
#include "link/move_sink.h"

#include <QProgressBar>

namespace linktest {
namespace {

// The records of each of the encoder's move calls.
using MoveCall = uint32_t;

// Wraps the encoder's move function so a test can check how records are grouped into calls as well
// as which bytes reach the machine. The wrapper notes each call's record count and then runs the
// real encoder, so the stream on the wire is unchanged.
class MotionTest : public LinkTest {
protected:
    void SetUp() override
    {
        // The base set-up runs first, and the window's own function is saved before it is
        // replaced. Saved after the swap, realMoveTo would point at the wrapper, which would then
        // call itself without end.
        LinkTest::SetUp();
        realMoveTo = window.moveToFn;
        watched = this;
        window.moveToFn = &countingMoveTo;
    }
    void TearDown() override { watched = nullptr; }

    // Static because the window holds a plain function pointer, which cannot carry a `this`; the
    // running test is reached through `watched` instead. The encoder's return value is passed on
    // untouched.
    static int32_t countingMoveTo(const MoveRecord *records, uint32_t count, uint8_t *out)
    {
        watched->calls.push_back(count);
        return watched->realMoveTo(records, count, out);
    }

    // Set in SetUp and cleared in TearDown, so the wrapper may only be called between the two.
    static inline MotionTest *watched = nullptr;
    QM_MoveToFn realMoveTo = nullptr;
    std::vector<MoveCall> calls;
};

// A job of n records: pixel i is column i % 1000, row i / 1000, cutting every
// other move; one pixel is one millimetre from the origin (5, 7).
struct JobShape {
    int records;
    // A full buffer spills only when one more record comes: 400 records leave no chunk and 400
    // buffered, while 401 leave one chunk and 1 buffered.
    std::size_t chunks;       // in the chunk list before sending
    int buffered;             // records left in the move buffer
    std::vector<MoveCall> calls;
};

class JobShapeTest : public MotionTest, public ::testing::WithParamInterface<JobShape> {};

// Builds the same job twice, through the sink and as a list of expected steps, then compares the
// list with what the machine received. With no records the head and tail are still sent, and the
// encoder's move function is never called.
TEST_P(JobShapeTest, SendsEveryRecordInOrderInsideOneFramedGroup)
{
    const JobShape &shape = GetParam();
    // 1000 mm over 1000 pixels gives 1 mm a pixel, and steps count in thousandths of a millimetre.
    // Record 1200 is column 200, row 1, an even index: travel to (205000, 8000).
    const qmwire::RasterGeometry geometry{.originX = 5.0, .originY = 7.0, .sealWidth = 1000.0,
                                          .sealHeight = 1000.0, .rasterWidth = 1000, .rasterHeight = 1000};
    qm::link::RecordSink sink(geometry, [this](const MoveRecord &record) { window.addMove(record); });

    window.startRecords();
    std::vector<Step> moves;
    for (int i = 0; i < shape.records; ++i) {
        const int px = i % 1000, py = i / 1000;
        sink.addPixelMove(i % 2, px, py);
        const Step move = i % 2 ? cut((px + 5) * 1000, (py + 7) * 1000) : travel((px + 5) * 1000, (py + 7) * 1000);
        moves.push_back(move);
    }
    EXPECT_EQ(window.chunkList.size(), shape.chunks);
    EXPECT_EQ(window.moveCount, shape.buffered);
    // The cursor points at the next free slot, so it must agree with moveCount after a spill too.
    EXPECT_EQ(window.moveCursor, window.moveBuffer + shape.buffered);

    EXPECT_TRUE(window.sendJob(window.prepareBufferedJob()).whole());
    const std::vector<uint8_t> bytes = machine->drain();
    EXPECT_EQ(steps(bytes), concat({framingHead(kJobModeCode), moves, framingTail()}));
    // Chunks go out oldest first, one encoder call each, and the partly filled buffer last: 1201
    // records make calls of 400, 400, 400 and 1. A wrong order would already fail the step
    // comparison above.
    EXPECT_EQ(calls, shape.calls);
    // The bar is back at zero after the job, but its maximum still holds the job's byte count,
    // framing included.
    EXPECT_EQ(window.ProgressBar1->value(), 0);
    EXPECT_EQ(window.ProgressBar1->maximum(), int(bytes.size())) << "the bar ran over the job's bytes";
    EXPECT_TRUE(window.chunkList.empty());
}

INSTANTIATE_TEST_SUITE_P(Jobs, JobShapeTest,
                         ::testing::Values(JobShape{0, 0, 0, {}},
                                           JobShape{400, 0, 400, {400}},
                                           JobShape{401, 1, 1, {400, 1}},
                                           JobShape{800, 1, 400, {400, 400}},
                                           JobShape{1201, 3, 1, {400, 400, 400, 1}}),
                         [](const auto &info) { return "Records" + std::to_string(info.param.records); });

TEST_F(MotionTest, PowerAndSealMovesKeepTheirKindAndValue)
{
    // Seal moves take their origin from the window and pixel moves from the geometry, so both must
    // hold the same point for the two kinds to share one frame.
    window.originX = 30.0;  // where the seal moves are placed
    window.originY = 40.0;
    const qmwire::RasterGeometry geometry{.originX = 30.0, .originY = 40.0, .sealWidth = 12.0,
                                          .sealHeight = 12.0, .rasterWidth = 240, .rasterHeight = 240};  // 0.05 mm a pixel
    qm::link::RecordSink sink(geometry, [this](const MoveRecord &record) { window.addMove(record); });

    window.startRecords();
    // One power move yields two steps, the level (128 * 64) and then the cut. Pixel (20, 40) at
    // 0.05 mm lands at 30 + 1 = 31 mm and 40 + 2 = 42 mm.
    sink.addPixelPowerMove(PowerCut, 20, 40, 128);
    sink.addPixelMove(0, 240, -1);  // run ends: the far edge and one pixel before the first
    // Seal moves are in millimetres from the origin, and negative values are allowed: -1.0 gives
    // 29 mm.
    window.addSealMove(1, 1.5, 2.25);
    window.addSealMove(0, -1.0, 0.0);
    window.sendJob(window.prepareBufferedJob());

    const std::vector<Step> moves = {{qmwire::Command::PowerLevel, 128 * 64, 0}, cut(31000, 42000),
                                     travel(42000, 39950), cut(31500, 42250), travel(29000, 40000)};
    EXPECT_EQ(steps(machine->drain()), concat({framingHead(kJobModeCode), moves, framingTail()}));
}

// The first head move sends an empty frame, head then tail, and the move follows outside it. Later
// moves go out bare. Home is added to the target: 10 + 50 gives 60000.
TEST_F(MotionTest, FirstHeadMoveAfterStartIsFramedAndAddsTheStandbyOffset)
{
    window.homeX = 50;
    window.homeY = 50;
    window.moveHeadTo(10.0, 20.0);
    const std::vector<uint8_t> first = machine->drain();
    // Beyond the head, the tail takes 3 bytes and the travel 11.
    EXPECT_EQ(first.size(), kFramingHeadBytes + 3 + 11);
    EXPECT_EQ(steps(first), concat({framingHead(kDirectModeCode), framingTail(), {travel(60000, 70000)}}));

    window.moveHeadTo(1.5, 2.25);
    EXPECT_EQ(steps(machine->drain()), std::vector<Step>{travel(51500, 52250)});
}

// The head position is used as it stands, so home at 50 must not shift the dot: 10.0 stays 10000.
// As with head moves, only the first dot is preceded by the empty frame.
TEST_F(MotionTest, ManualDotFiresAtTheHeadWithoutTheStandbyOffset)
{
    window.homeX = 50;
    window.homeY = 50;
    window.headX = 10.0;
    window.headY = 20.0;
    const std::vector<Step> dot = {travel(10000, 20000), {qmwire::Command::Dwell, 1000000, 0}};

    window.Button2Click();
    EXPECT_EQ(steps(machine->drain()), concat({framingHead(kDirectModeCode), framingTail(), dot}));
    window.Button2Click();
    EXPECT_EQ(steps(machine->drain()), dot) << "framed once after start";
}

// Here the moves lie inside the frame, between head and tail, and the frame is repeated on every
// press. The path starts with a travel to the origin and closes there: 30 + 12.12 gives 42120 and
// 40 + 12.12 gives 52120.
TEST_F(MotionTest, OutlineCutsTheSealRectangleInOneFramedCall)
{
    window.originX = 30.0;
    window.originY = 40.0;
    window.sealWidth = window.sealHeight = 12.12;
    window.Button3Click();

    const std::vector<Step> rectangle = {travel(30000, 40000), cut(42120, 40000), cut(42120, 52120),
                                         cut(30000, 52120), cut(30000, 40000)};
    EXPECT_EQ(steps(machine->drain()), concat({framingHead(kDirectModeCode), rectangle, framingTail()}));
    EXPECT_EQ(calls, (std::vector<MoveCall>{5}));

    // Every outline is framed, whatever went before.
    window.Button3Click();
    EXPECT_EQ(steps(machine->drain()), concat({framingHead(kDirectModeCode), rectangle, framingTail()}));
}

// Home is set away from zero to show that standby ignores it and travels to (0, 0), inside the
// frame.
TEST_F(MotionTest, StandbyGoesToMachineZero)
{
    window.homeX = 50;
    window.homeY = 60;
    window.BitBtn14Click();
    EXPECT_EQ(steps(machine->drain()), concat({framingHead(kDirectModeCode), {travel(0, 0)}, framingTail()}));
}

// Without a bound encoder every operation logs one line and sends nothing.
struct Operation {
    const char *name;
    void (*run)(TQmLaserForm1 &window);
};

class UnboundEncoderTest : public LinkTest, public ::testing::WithParamInterface<Operation> {};

TEST_P(UnboundEncoderTest, LogsTheSkippedOperationAndSendsNothing)
{
    // 401 records leave both a full chunk and a partly filled buffer, so the send case has a real
    // job to skip.
    window.startRecords();
    for (int i = 0; i < 401; ++i)
        window.addSealMove(1, i, i);
    // One cleared function pointer is enough to make every operation skip, before the port is
    // opened.
    window.groupEndFn = nullptr;

    GetParam().run(window);
    EXPECT_EQ(window.portOpen, 0);
    EXPECT_TRUE(machine->drain().empty());
    const QStringList lines = log();
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].startsWith(QString::fromUtf8("QmParam.dll 未載入：略過"))) << lines[0].toStdString();
    EXPECT_TRUE(boxes.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Operations, UnboundEncoderTest,
    ::testing::Values(Operation{"SendJob", [](TQmLaserForm1 &window) { window.sendJob(window.prepareBufferedJob()); }},
                      Operation{"MoveHeadTo", [](TQmLaserForm1 &window) { window.moveHeadTo(1.0, 2.0); }},
                      Operation{"ManualDot", [](TQmLaserForm1 &window) { window.Button2Click(); }},
                      Operation{"Outline", [](TQmLaserForm1 &window) { window.Button3Click(); }},
                      Operation{"Standby", [](TQmLaserForm1 &window) { window.BitBtn14Click(); }}),
    [](const auto &info) { return std::string(info.param.name); });

}  // namespace
}  // namespace linktest
