/*
 * Sends a job's body and then its closing tail through a line writer, in pieces no larger than the
 * pacer allows at the moment. Both parts go through the same loop and share one pacer and one
 * running byte count, which is published after each write for whoever watches the control block. A
 * stop request can shorten the body only.
 */
#include "link/job_stream.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "link/line_pacer.h"

namespace qm::link {

namespace {

// How long the stream sleeps while the pacer allows nothing: short against
// the half second of lead, so the line never runs dry.
constexpr int kPollMs = 10;

constexpr bool isCommandByte(uint8_t byte)
{
    return byte >= 0x80;
}

// Sends bytes[from, to) and advances `sent`; false when the stream must end.
bool sendRange(LineWriter &line, LinePacer &pacer, std::span<const uint8_t> bytes, std::size_t &position,
               std::size_t to, StreamControl &control, std::size_t &sent, StreamResult &result, bool stoppable)
{
    while (position < to) {
        // Looked at on each pass, so a stop also takes effect between waits. With a packet at
        // bytes 0 to 4 and position 2, the end becomes 5; at position 5 it is 5 again and the loop
        // ends.
        if (stoppable && control.stopRequested.load())
            to = packetEnd(bytes, position);
        if (position >= to)
            break;
        const auto now = LineClock::now();
        const std::optional<std::size_t> queued = line.queued();
        if (auto failure = pacer.failure(now, queued)) {
            result.reason = std::move(*failure);
            return false;
        }
        const std::size_t offered = std::min(pacer.allowance(now, queued), to - position);
        if (offered == 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(kPollMs));
            continue;
        }
        const LineWriter::Written written = line.write(bytes.data() + position, offered);
        // The clock is read again because the write may have blocked for a while.
        pacer.handed(offered, written.accepted, LineClock::now());
        // Counted before the error is looked at, so bytes taken by a failing write are still in
        // the total.
        position += written.accepted;
        sent += written.accepted;
        control.handed.store(sent);
        if (!written.error.empty()) {
            result.reason = written.error;
            return false;
        }
        if (written.accepted < offered)
            line.waitWritable(kPollMs);
    }
    return true;
}

}  // namespace

std::size_t packetEnd(std::span<const uint8_t> bytes, std::size_t from)
{
    // For 88 01 02 89 (hex), from 1 gives 3, from 0 gives 0, and from 9 is held to the size, 4.
    if (from >= bytes.size() || isCommandByte(bytes[from]))
        return std::min(from, bytes.size());
    const auto next = std::find_if(bytes.begin() + static_cast<std::ptrdiff_t>(from), bytes.end(), isCommandByte);
    return static_cast<std::size_t>(next - bytes.begin());
}

StreamResult streamJob(LineWriter &line, const JobBytes &job, StreamControl &control, int bytesPerSecond)
{
    StreamResult result;
    result.total = job.size();
    LinePacer pacer(bytesPerSecond, LineClock::now());
    std::size_t sent = 0;
    std::size_t position = 0;
    const bool bodyWent = sendRange(line, pacer, job.body, position, job.body.size(), control, sent, result, true);
    result.bodySent = sent;
    if (!bodyWent) {
        result.outcome = StreamResult::Outcome::Failed;
        result.sent = sent;
        return result;
    }
    // Judged by the bytes left, not by the request: a stop that comes during the last packet
    // leaves nothing out, and the job counts as whole.
    const bool stopped = position < job.body.size();
    if (stopped && sent == 0) {
        // Stopped before the process started: there is nothing to close.
        result.outcome = StreamResult::Outcome::Stopped;
        return result;
    }
    // The position starts over for the tail while the sent count runs on. The tail is not
    // stoppable, since the request is still set and would cut it short too.
    position = 0;
    if (!sendRange(line, pacer, job.tail, position, job.tail.size(), control, sent, result, false)) {
        result.outcome = StreamResult::Outcome::Failed;
        result.sent = sent;
        return result;
    }
    result.outcome = stopped ? StreamResult::Outcome::Stopped : StreamResult::Outcome::Whole;
    result.sent = sent;
    return result;
}

}  // namespace qm::link
