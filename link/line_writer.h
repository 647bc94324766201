// What the link streams a job into: the machine's port (port/machine_port.h
// implements it), or a test's stand-in.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace qm::link {

// The device as the stream sees it.
class LineWriter {
public:
    struct Written {
        std::size_t accepted = 0;
        std::string error;  // set when the device failed; nothing more goes to it
    };
    virtual ~LineWriter() = default;
    // Hands over up to `count` bytes without blocking; the system may take
    // fewer, or none, when it wants no more for the moment.
    virtual Written write(const uint8_t *bytes, std::size_t count) = 0;
    // The bytes the system still holds for the device, where it says.
    virtual std::optional<std::size_t> queued() = 0;
    // Waits up to `ms` for the system to want more bytes.
    virtual void waitWritable(int ms) = 0;
};

}  // namespace qm::link
