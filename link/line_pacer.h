// When bytes may go to the serial line, and when a line that takes nothing
// has failed. No device and no clock of its own: the caller passes the time
// and what the system reports, so every rule can be tried with made-up times.
#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>

#include "link/line_rate.h"

namespace qm::link {

using LineClock = std::chrono::steady_clock;

class LinePacer {
public:
    // Bytes handed to the system ahead of the line at most: half a second at
    // 1920 bytes a second. Enough that the line never waits for the writer,
    // small enough that a stop reaches the machine within a second.
    static constexpr std::size_t kLeadBytes = kLineBytesPerSecond / 2;
    // A write the system refuses is no failure while the bytes it holds may
    // still be on their way, plus this.
    static constexpr std::chrono::milliseconds kRefusalGrace{1000};
    // A queue the system reports that does not shrink for this long means the
    // machine takes no bytes.
    static constexpr std::chrono::milliseconds kQueueStall{3000};

    LinePacer(int bytesPerSecond, LineClock::time_point start);

    // How many bytes may be handed over now: by the clock, never more than
    // kLeadBytes ahead of the line at its rate; where the system reports the
    // bytes it still holds for the port (`queued`), never more than
    // kLeadBytes held there either.
    std::size_t allowance(LineClock::time_point now, std::optional<std::size_t> queued);

    // The system took `accepted` of `offered` bytes at `now`; fewer means it
    // wants no more for the moment.
    void handed(std::size_t offered, std::size_t accepted, LineClock::time_point now);

    // Why the line has failed at `now`, or nothing while it may still be
    // moving: a refusal that lasted longer than the held bytes need at the
    // line's rate plus kRefusalGrace, or a reported queue that did not shrink
    // for kQueueStall.
    std::optional<std::string> failure(LineClock::time_point now, std::optional<std::size_t> queued);

private:
    void advance(LineClock::time_point now);

    double rate_;
    LineClock::time_point last_;
    double credit_;  // bytes that may still be handed over without getting ahead
    double held_ = 0;
    std::optional<LineClock::time_point> refusedAt_;
    double heldAtRefusal_ = 0;
    std::optional<std::size_t> lastQueued_;
    LineClock::time_point queueMovedAt_;
};

}  // namespace qm::link
