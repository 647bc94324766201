/*
 * Keeps two byte counts, moved on by the times the caller passes: the credit that may still be
 * handed over, and an estimate of what is held on its way. allowance(), handed() and failure()
 * each bring both up to date first. handed() belongs after each write: it spends credit and notes
 * refusals, which failure() weighs along with the reported queue.
 */
#include "link/line_pacer.h"

#include <algorithm>
#include <cmath>

namespace qm::link {

namespace {

double secondsBetween(LineClock::time_point from, LineClock::time_point to)
{
    return std::chrono::duration<double>(to - from).count();
}

}  // namespace

LinePacer::LinePacer(int bytesPerSecond, LineClock::time_point start)
    : rate_(bytesPerSecond), last_(start), credit_(kLeadBytes), queueMovedAt_(start)
{
}

void LinePacer::advance(LineClock::time_point now)
{
    // An equal or earlier time changes nothing, so no interval is counted twice.
    if (now <= last_)
        return;
    const double carried = secondsBetween(last_, now) * rate_;
    credit_ = std::min(credit_ + carried, double(kLeadBytes));
    held_ = std::max(held_ - carried, 0.0);
    last_ = now;
}

std::size_t LinePacer::allowance(LineClock::time_point now, std::optional<std::size_t> queued)
{
    advance(now);
    auto bytes = static_cast<std::size_t>(std::floor(credit_));
    // With a lead of 960 and 900 queued, at most 60 pass; the inner min keeps a longer queue from
    // wrapping the unsigned subtraction.
    if (queued)
        bytes = std::min(bytes, kLeadBytes - std::min(*queued, kLeadBytes));
    return bytes;
}

void LinePacer::handed(std::size_t offered, std::size_t accepted, LineClock::time_point now)
{
    advance(now);
    credit_ = std::max(credit_ - double(accepted), 0.0);
    held_ += double(accepted);
    // New bytes raise the mark: 500 plus 100 accepted gives 600, so a report of 550 still counts
    // as movement.
    if (lastQueued_)
        *lastQueued_ += accepted;
    if (accepted < offered) {
        // Repeated full refusals keep the first time; a partly taken write restarts it.
        if (!refusedAt_ || accepted > 0) {
            refusedAt_ = now;
            heldAtRefusal_ = held_;
        }
    } else {
        refusedAt_.reset();
    }
}

std::optional<std::string> LinePacer::failure(LineClock::time_point now, std::optional<std::size_t> queued)
{
    advance(now);
    if (refusedAt_) {
        // 960 bytes held at 1920 a second allow 500 ms plus the grace, 1500 ms in all.
        const auto allowed = kRefusalGrace + std::chrono::duration_cast<LineClock::duration>(
                                                 std::chrono::duration<double>(heldAtRefusal_ / rate_));
        if (now - *refusedAt_ > allowed)
            return std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(now - *refusedAt_).count()) +
                   " 毫秒內沒有送出任何位元組";
    }
    if (queued) {
        if (*queued == 0 || !lastQueued_ || *queued < *lastQueued_)
            queueMovedAt_ = now;
        lastQueued_ = queued;
        if (*queued > 0 && now - queueMovedAt_ > kQueueStall)
            return "雕刻機不接收資料：" + std::to_string(*queued) + " 位元組已等待 " +
                   std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(now - queueMovedAt_).count()) +
                   " 毫秒";
    }
    return std::nullopt;
}

}  // namespace qm::link
