// The pace of the line and the stream of a job, without a device: made-up
// times for the pacer, an in-memory line for the stream.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "link/job_stream.h"
#include "link/line_pacer.h"

namespace {

using qm::link::JobBytes;
using qm::link::LineClock;
using qm::link::LinePacer;
using qm::link::LineWriter;
using qm::link::StreamControl;
using qm::link::StreamResult;
using namespace std::chrono_literals;

// The pacer tests run at this rate, so a wait turns into bytes by multiplication: 250 ms is 480
// bytes.
constexpr int kRate = 1920;
constexpr std::size_t kLead = LinePacer::kLeadBytes;
// The clock's zero point, not the present. Times are passed in as offsets from it, so ten seconds
// or a minute go by without waiting.
const LineClock::time_point t0{};

TEST(LinePacer, HandsOverNoMoreThanTheLeadAheadOfTheLine)
{
    LinePacer pacer(kRate, t0);
    EXPECT_EQ(pacer.allowance(t0, std::nullopt), kLead);
    // The arguments are the bytes offered, the bytes accepted and the time; here the whole lead is
    // accepted, which uses up the allowance.
    pacer.handed(kLead, kLead, t0);
    EXPECT_EQ(pacer.allowance(t0, std::nullopt), 0u);
    EXPECT_EQ(pacer.allowance(t0 + 250ms, std::nullopt), 480u) << "a quarter second of the line";
    EXPECT_EQ(pacer.allowance(t0 + 10s, std::nullopt), kLead) << "an idle line gives no burst beyond the lead";
}

TEST(LinePacer, AReportedQueueLimitsWhatIsHandedOver)
{
    LinePacer pacer(kRate, t0);
    EXPECT_EQ(pacer.allowance(t0, std::size_t{900}), kLead - 900);
    // The queue exceeds the lead here. The sizes are unsigned, so the allowance has to be clamped
    // at 0 instead of wrapping to a huge number.
    EXPECT_EQ(pacer.allowance(t0, std::size_t{5000}), 0u);
    EXPECT_EQ(pacer.allowance(t0, std::size_t{0}), kLead);
}

TEST(LinePacer, ARefusalFailsOnlyAfterTheHeldBytesPlusTheGrace)
{
    LinePacer pacer(kRate, t0);
    pacer.handed(kLead, kLead, t0);
    pacer.handed(100, 0, t0);  // the system wants no more
    // The time the line needs to drain the lead already accepted. The division is done in double
    // because whole seconds would lose the fraction; the checks below stand 10 ms either side of
    // one further second.
    const auto held = std::chrono::duration_cast<LineClock::duration>(std::chrono::duration<double>(double(kLead) / kRate));
    EXPECT_FALSE(pacer.failure(t0 + 500ms, std::nullopt));
    EXPECT_FALSE(pacer.failure(t0 + held + 990ms, std::nullopt));
    const auto failure = pacer.failure(t0 + held + 1010ms, std::nullopt);
    ASSERT_TRUE(failure);
    EXPECT_TRUE(failure->ends_with(" 毫秒內沒有送出任何位元組")) << *failure;

    // Any progress starts the allowance again; a write taken whole ends it.
    LinePacer moving(kRate, t0);
    moving.handed(100, 0, t0);
    // Ten bytes accepted at 900 ms count as progress, so at 1800 ms the refusal is only 900 ms old
    // and still within its second.
    moving.handed(100, 10, t0 + 900ms);
    EXPECT_FALSE(moving.failure(t0 + 1800ms, std::nullopt));
    moving.handed(50, 50, t0 + 1800ms);
    EXPECT_FALSE(moving.failure(t0 + 60s, std::nullopt));
}

TEST(LinePacer, AQueueThatDoesNotShrinkForThreeSecondsIsAStall)
{
    LinePacer pacer(kRate, t0);
    // The queue sizes given to successive calls are compared, so the order of calls matters: 500
    // bytes here, still 500 at 2.9 s and at 3.1 s, either side of the limit.
    EXPECT_FALSE(pacer.failure(t0, std::size_t{500}));
    EXPECT_FALSE(pacer.failure(t0 + 2900ms, std::size_t{500}));
    const auto failure = pacer.failure(t0 + 3100ms, std::size_t{500});
    ASSERT_TRUE(failure);
    EXPECT_NE(failure->find("500 位元組已等待"), std::string::npos) << *failure;

    // A queue that drains, or that grew only by what was handed over and then
    // shrank, is a moving line.
    LinePacer moving(kRate, t0);
    EXPECT_FALSE(moving.failure(t0, std::size_t{500}));
    moving.handed(200, 200, t0 + 2s);
    // 650 is more than the 500 seen before, yet 200 were handed over in between: 500 + 200 - 650
    // leaves 50 bytes that went out.
    EXPECT_FALSE(moving.failure(t0 + 2500ms, std::size_t{650}));
    EXPECT_FALSE(moving.failure(t0 + 5s, std::size_t{600}));
    EXPECT_FALSE(moving.failure(t0 + 9s, std::size_t{0}));
}

TEST(PacketEnd, StopsAtTheNextCommandByte)
{
    // Command bytes have the high bit set and data bytes do not, so the packets here begin at 0, 3
    // and 5.
    const std::vector<uint8_t> bytes = {0x90, 0x01, 0x02, 0xA0, 0x03, 0xB0};
    struct Case {
        std::size_t from, end;
    };
    // An index already on a command byte is returned unchanged, so a finished packet is not run on
    // into the next; 6 is the size itself, where there is no byte left to read.
    for (const Case c : {Case{0, 0}, Case{1, 3}, Case{2, 3}, Case{3, 3}, Case{4, 5}, Case{5, 5}, Case{6, 6}})
        EXPECT_EQ(qm::link::packetEnd(bytes, c.from), c.end) << "from " << c.from;
    const std::vector<uint8_t> lastPacket = {0x90, 0x01, 0x02};
    EXPECT_EQ(qm::link::packetEnd(lastPacket, 1), 3u);
}

// A line in memory: takes what it is given, fails or stops taking after a
// number of bytes, and can run a step after each write.
class MemoryLine : public LineWriter {
public:
    Written write(const uint8_t *bytes, std::size_t count) override
    {
        // The error comes on the write after the limit is reached; the write that crosses it is
        // cut short below. Returning here also keeps the later subtraction from going below zero.
        if (failAfter && taken.size() >= *failAfter)
            return {.accepted = 0, .error = "Input/output error"};
        std::size_t accepted = count;
        // With a limit of 4000 and 3900 taken, a write of 500 is cut to 100. The inner minimum
        // stops the unsigned difference from wrapping; at the limit the write accepts 0 and
        // reports no error.
        if (refuseAfter)
            accepted = std::min(count, *refuseAfter - std::min(*refuseAfter, taken.size()));
        if (failAfter)
            accepted = std::min(accepted, *failAfter - taken.size());
        taken.insert(taken.end(), bytes, bytes + accepted);
        // Runs after the bytes are stored, so the step sees a count that includes this write.
        if (afterWrite)
            afterWrite();
        return {.accepted = accepted, .error = {}};
    }
    // No queue is reported, so pacing in the stream tests rests on the bytes handed over and the
    // time.
    std::optional<std::size_t> queued() override { return std::nullopt; }
    void waitWritable(int ms) override { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

    std::vector<uint8_t> taken;
    // Both limits count the bytes taken over all writes, not per write; unset means no limit.
    std::optional<std::size_t> failAfter, refuseAfter;
    std::function<void()> afterWrite;
};

// A job of `packets` five-byte packets and the two-packet tail.
JobBytes jobOf(std::size_t packets)
{
    JobBytes job;
    // Only the first byte of the five has the high bit set, so packet boundaries in the body fall
    // on multiples of five.
    for (std::size_t i = 0; i < packets; ++i)
        job.body.insert(job.body.end(), {0x88, 0x01, 0x02, 0x03, 0x04});
    job.tail = {0xE0, 0x00, 0xD0};
    return job;
}

std::vector<uint8_t> concat(const std::vector<uint8_t> &a, const std::vector<uint8_t> &b)
{
    std::vector<uint8_t> all = a;
    all.insert(all.end(), b.begin(), b.end());
    return all;
}

// At this rate the 10,003 bytes of a 2000-packet job take about 0.1 ms of line time, so pacing
// hardly slows the tests.
constexpr int kFast = 100'000'000;

TEST(StreamJob, SendsTheWholeJobInOrder)
{
    MemoryLine line;
    StreamControl control;
    const JobBytes job = jobOf(2000);
    const StreamResult result = qm::link::streamJob(line, job, control, kFast);
    EXPECT_EQ(result.outcome, StreamResult::Outcome::Whole);
    EXPECT_EQ(result.sent, job.size());
    EXPECT_EQ(result.total, job.size());
    EXPECT_EQ(control.handed.load(), job.size());
    EXPECT_EQ(line.taken, concat(job.body, job.tail));
}

TEST(StreamJob, AStopEndsThePacketBeingWrittenThenSendsTheTail)
{
    MemoryLine line;
    StreamControl control;
    const JobBytes job = jobOf(2000);
    // The stop is requested from inside a write, while the stream is under way. 1203 is three
    // bytes into a packet, though the request comes at the end of whichever write reaches it.
    line.afterWrite = [&] {
        if (line.taken.size() >= 1203)
            control.stopRequested = true;
    };
    const StreamResult result = qm::link::streamJob(line, job, control, kFast);
    EXPECT_EQ(result.outcome, StreamResult::Outcome::Stopped);
    ASSERT_GE(line.taken.size(), 1203u + job.tail.size());
    const std::size_t bodySent = line.taken.size() - job.tail.size();
    EXPECT_EQ(bodySent % 5, 0u) << "the body ends on a packet boundary";
    EXPECT_LT(bodySent, job.body.size());
    EXPECT_EQ(line.taken, concat({job.body.begin(), job.body.begin() + std::ptrdiff_t(bodySent)}, job.tail));
    EXPECT_EQ(result.sent, line.taken.size());
}

TEST(StreamJob, AStopBeforeTheFirstByteSendsNothing)
{
    MemoryLine line;
    StreamControl control;
    control.stopRequested = true;
    const StreamResult result = qm::link::streamJob(line, jobOf(10), control, kFast);
    EXPECT_EQ(result.outcome, StreamResult::Outcome::Stopped);
    EXPECT_TRUE(line.taken.empty()) << "no group end or process end without their start";
}

TEST(StreamJob, ADeviceThatFailsEndsTheStreamAtOnce)
{
    MemoryLine line;
    // 3001 is one byte into a packet: unlike a stop, a failure does not finish the packet.
    line.failAfter = 3001;
    StreamControl control;
    const JobBytes job = jobOf(2000);
    const StreamResult result = qm::link::streamJob(line, job, control, kFast);
    EXPECT_EQ(result.outcome, StreamResult::Outcome::Failed);
    EXPECT_EQ(result.reason, "Input/output error");
    EXPECT_EQ(result.sent, 3001u);
    EXPECT_EQ(line.taken.size(), 3001u) << "not the tail, nor anything else";
}

TEST(StreamJob, ALineThatTakesNothingMoreFails)
{
    MemoryLine line;
    // The line reports no error after 4000 bytes, it just accepts nothing, so the failure has to
    // come from the time without progress.
    line.refuseAfter = 4000;
    StreamControl control;
    const JobBytes job = jobOf(2000);
    const StreamResult result = qm::link::streamJob(line, job, control, kFast);
    EXPECT_EQ(result.outcome, StreamResult::Outcome::Failed);
    // Only the ending is compared, which leaves the number of milliseconds before it open.
    EXPECT_TRUE(result.reason.ends_with(" 毫秒內沒有送出任何位元組")) << result.reason;
    EXPECT_EQ(result.sent, 4000u);
}

}  // namespace
