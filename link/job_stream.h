// Streaming a job's bytes to the machine at the line's pace: whole, or cut
// short cleanly on a stop, or ended at the first failure of the device. No
// window and no Qt: the window runs it on a worker thread and watches the
// control block.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "link/line_writer.h"
#include "link/port_open.h"

namespace qm::link {

// The bytes of one job: everything up to the last move, and the group end
// and process end that close it, which a stop still sends.
struct JobBytes {
    std::vector<uint8_t> body;
    std::vector<uint8_t> tail;
    std::size_t size() const { return body.size() + tail.size(); }
};

// Shared between the window and the thread that streams.
struct StreamControl {
    std::atomic<bool> stopRequested{false};
    std::atomic<std::size_t> handed{0};  // bytes the system has taken so far
};

struct StreamResult {
    enum class Outcome { Whole, Stopped, Failed };
    Outcome outcome = Outcome::Whole;
    std::size_t sent = 0;   // bytes the system took
    std::size_t total = 0;  // bytes of the whole job
    std::string reason;     // why it failed
    std::size_t bodySent = 0;  // of `sent`, those of the body (the tail follows a stop)
    PortOpenResult portOpening;  // when the port did not open, nothing went
    bool whole() const { return outcome == Outcome::Whole; }
};

// Where the packet that holds byte `from` ends: at the next command byte
// (0x80..0xFF starts every packet; data bytes are 0x00..0x7F), or the end.
// `from` itself when a packet starts there.
std::size_t packetEnd(std::span<const uint8_t> bytes, std::size_t from);

// Sends the job through `line` at `bytesPerSecond`. A stop ends the body
// after the packet being written and then sends the tail; a failure of the
// device, or a line that takes nothing for longer than the pacer allows,
// ends the stream at once.
StreamResult streamJob(LineWriter &line, const JobBytes &job, StreamControl &control, int bytesPerSecond);

}  // namespace qm::link
