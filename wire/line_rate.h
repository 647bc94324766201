// The speed of the serial line to the machine: 19200 baud, 8 data bits, no
// parity, 1 stop bit, so 10 bits a byte on the wire. The link paces jobs to
// it (link/line_rate.h); qmwire tells a stream's time on the line by it.
#pragma once

#include <cstdint>

namespace qmwire {

constexpr int kLineBytesPerSecond = 1920;

// Seconds the line needs to carry `bytes`.
constexpr double lineSeconds(uint64_t bytes)
{
    return static_cast<double>(bytes) / kLineBytesPerSecond;
}

}  // namespace qmwire
