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
#include <utility>

namespace qmtest {

namespace {

// How long the line must stay silent before drain() takes it as finished.
constexpr int kQuietMs = 50;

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
    while (!stop.stop_requested()) {
        uint64_t request = 0;
        std::size_t room = block.size();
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
        }
        pollfd line{.fd = leader_, .events = POLLIN, .revents = 0};
        const int ready = ::poll(&line, 1, kQuietMs);
        const ssize_t got = ready > 0 ? ::read(leader_, block.data(), room) : 0;
        std::lock_guard lock(mutex_);
        if (got > 0) {
            if (keep_)
                arrived_.insert(arrived_.end(), block.begin(), block.begin() + got);
            received_ += static_cast<std::size_t>(got);
        } else if (ready == 0) {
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

termios MachinePty::lineSettings() const
{
    termios settings{};
    ::tcgetattr(follower_, &settings);
    return settings;
}

}  // namespace qmtest
