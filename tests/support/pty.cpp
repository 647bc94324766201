#include "support/pty.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <stdexcept>
#include <thread>
#include <utility>

namespace qmtest {

namespace {

// How long the line must stay silent before drain() takes it as finished.
constexpr int kQuietMs = 50;
// A machine at a set rate that finds the line empty starts again with at
// most this many bytes of credit, and checks the line this often.
constexpr double kRateBurstBytes = 16;
constexpr auto kRateStep = std::chrono::milliseconds(2);

void makeRaw(int fd)
{
    termios settings{};
    if (::tcgetattr(fd, &settings) == 0) {
        ::cfmakeraw(&settings);
        ::tcsetattr(fd, TCSANOW, &settings);
    }
}

}  // namespace

MachinePty::MachinePty()
{
    char name[256] = {};
    if (::openpty(&leader_, &follower_, name, nullptr, nullptr) != 0)
        throw std::runtime_error(std::string("openpty: ") + std::strerror(errno));
    path_ = name;
    makeRaw(follower_);
    makeRaw(leader_);
    ::fcntl(leader_, F_SETFL, ::fcntl(leader_, F_GETFL) | O_NONBLOCK);
    reader_ = std::jthread([this](std::stop_token stop) { readLoop(stop); });
}

MachinePty::~MachinePty()
{
    reader_.request_stop();
    reader_.join();
    if (!leaderClosed_)
        ::close(leader_);
    ::close(follower_);
}

void MachinePty::readLoop(std::stop_token stop)
{
    std::vector<uint8_t> block(64 * 1024);
    // The bytes the line may carry at the set rate, up to a receiver's buffer.
    double credit = kRateBurstBytes;
    auto creditAt = std::chrono::steady_clock::now();
    auto quietSince = creditAt;
    while (!stop.stop_requested()) {
        uint64_t request = 0;
        std::size_t room = block.size();
        int rate = 0;
        {
            std::unique_lock lock(mutex_);
            if (!leaderClosed_ && (closeNow_ || (closeAt_ && received_ >= *closeAt_))) {
                ::close(leader_);
                leaderClosed_ = true;
                changed_.notify_all();
            }
            if (leaderClosed_ || (stopAt_ && received_ >= *stopAt_)) {
                // Nothing more will arrive: every drain may return at once.
                quietSeen_ = drainRequests_;
                changed_.notify_all();
                changed_.wait_for(lock, std::chrono::milliseconds(10));
                continue;
            }
            request = drainRequests_;
            for (const auto &limit : {closeAt_, stopAt_})
                if (limit)
                    room = std::min(room, *limit - received_);
            rate = readRate_;
        }
        if (rate > 0) {
            std::this_thread::sleep_for(kRateStep);
            const auto now = std::chrono::steady_clock::now();
            credit += std::chrono::duration<double>(now - creditAt).count() * rate;
            creditAt = now;
            room = std::min(room, static_cast<std::size_t>(credit));
            if (room == 0)
                continue;
        }
        pollfd line{.fd = leader_, .events = POLLIN, .revents = 0};
        const int ready = ::poll(&line, 1, rate > 0 ? 0 : kQuietMs);
        const ssize_t got = ready > 0 ? ::read(leader_, block.data(), room) : 0;
        if (rate > 0) {
            // A line carries bytes at its rate while it has any: time is
            // lost only when it ran dry, as a serial transmitter idles.
            if (got < static_cast<ssize_t>(room))
                credit = std::min(credit, kRateBurstBytes);
            credit -= static_cast<double>(std::max<ssize_t>(got, 0));
        }
        std::lock_guard lock(mutex_);
        if (rate > 0) {
            // At a set rate the poll does not wait: quiet is measured here.
            const auto now = std::chrono::steady_clock::now();
            if (got > 0)
                quietSince = now;
            if (now - quietSince >= std::chrono::milliseconds(kQuietMs)) {
                quietSeen_ = std::max(quietSeen_, request);
                changed_.notify_all();
            }
        }
        if (got > 0) {
            if (keep_)
                arrived_.insert(arrived_.end(), block.begin(), block.begin() + got);
            received_ += static_cast<std::size_t>(got);
        } else if (ready == 0 && rate == 0) {
            quietSeen_ = std::max(quietSeen_, request);
            changed_.notify_all();
        }
    }
}

std::vector<uint8_t> MachinePty::drain()
{
    std::unique_lock lock(mutex_);
    const uint64_t request = ++drainRequests_;
    changed_.wait_for(lock, std::chrono::seconds(10), [&] { return quietSeen_ >= request; });
    return std::exchange(arrived_, {});
}

std::size_t MachinePty::received() const
{
    std::lock_guard lock(mutex_);
    return received_;
}

void MachinePty::discardArrivals()
{
    std::lock_guard lock(mutex_);
    keep_ = false;
    arrived_.clear();
}

void MachinePty::closeLeader()
{
    std::unique_lock lock(mutex_);
    closeNow_ = true;
    changed_.wait(lock, [&] { return leaderClosed_; });
}

void MachinePty::closeLeaderAfter(std::size_t bytes)
{
    std::lock_guard lock(mutex_);
    closeAt_ = bytes;
}

void MachinePty::stopReadingAfter(std::size_t bytes)
{
    std::lock_guard lock(mutex_);
    stopAt_ = bytes;
}

void MachinePty::setReadRate(int bytesPerSecond)
{
    std::lock_guard lock(mutex_);
    readRate_ = bytesPerSecond;
}

termios MachinePty::lineSettings() const
{
    termios settings{};
    ::tcgetattr(follower_, &settings);
    return settings;
}

}  // namespace qmtest
