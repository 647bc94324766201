// A pseudo-terminal standing in for the machine: the program writes to the
// follower side by its path; the test reads what arrived from the leader side.
//
// A thread reads the leader continuously, as a machine takes bytes off the
// line, so that a job larger than the few KB a pseudo-terminal buffers never
// blocks the writer. The fault fixtures make the machine stall or go away
// after a given number of bytes.
#pragma once

#include <termios.h>

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace qmtest {

class MachinePty {
public:
    MachinePty();  // both sides raw; throws std::runtime_error when no pair can be made
    ~MachinePty();
    MachinePty(const MachinePty &) = delete;
    MachinePty &operator=(const MachinePty &) = delete;

    // The path to type into the port box.
    const std::string &path() const { return path_; }
    // Every byte that arrived since the last call, once the line has been
    // quiet for a short while.
    std::vector<uint8_t> drain();
    // Bytes read so far, drained or not.
    std::size_t received() const;
    // From now on arriving bytes are counted but not kept (benchmarks).
    void discardArrivals();

    // The machine goes away now: the leader is closed, and writes to the
    // follower fail from then on.
    void closeLeader();
    // The machine goes away once it has received `bytes` in all.
    void closeLeaderAfter(std::size_t bytes);
    // The machine stops taking bytes once it has received `bytes` in all; the
    // line stays open, so the writer blocks when the buffer is full.
    void stopReadingAfter(std::size_t bytes);

    // From now on the machine takes bytes off the line no faster than
    // `bytesPerSecond`, as a serial line carries them (1920 a second at
    // 19200 baud); bytes it had no time for wait in the pseudo-terminal.
    void setReadRate(int bytesPerSecond);

    // The line settings of the follower side as they are now.
    termios lineSettings() const;

private:
    void readLoop(std::stop_token stop);

    int leader_ = -1;
    int follower_ = -1;  // held open so that the leader never reads end-of-line
    std::string path_;

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<uint8_t> arrived_;
    std::size_t received_ = 0;
    std::optional<std::size_t> closeAt_;
    std::optional<std::size_t> stopAt_;
    int readRate_ = 0;  // bytes a second; 0 reads as fast as bytes come
    bool keep_ = true;
    bool closeNow_ = false;
    bool leaderClosed_ = false;
    uint64_t drainRequests_ = 0;  // drain() calls so far
    uint64_t quietSeen_ = 0;      // the last request after which the line was quiet
    std::jthread reader_;
};

}  // namespace qmtest
