// Field forms of the machine's wire protocol (command byte, then 7-bit data bytes).
// Internal to QmParam; header-only so that the packet builders inline them.
// Every writer takes the output position and returns the position after the
// bytes it wrote.
#pragma once

#include <cstdint>

namespace qmparam::wire {

// The library's one real-to-integer rule: scale, add 0.5, convert to a signed
// 32-bit integer by truncation toward zero, in double precision. Positive
// values round half up; negative ones move toward zero by up to one unit more
// (-1.0 at scale 1000 gives -999). Results outside int32_t are outside the
// interface. (The library is built with -ffp-contract=off, so the multiply
// and the add are never fused into one rounding.)
inline int32_t toFixed(double value, double scale) noexcept
{
    return static_cast<int32_t>(value * scale + 0.5);
}

// Power percentage 0..100 as a 14-bit fraction of full power: p * 16384 / 100
// with the remainder dropped, 16384 and more sent as 16383.
inline uint32_t percentToFraction(uint32_t percent) noexcept
{
    const uint32_t fraction = percent * 16384u / 100u;
    return fraction >= 16384u ? 16383u : fraction;
}

// Short (14-bit) field: bits 13..7, then bits 6..0. Works for signed values
// too (the arithmetic shift keeps the two's complement in the low 14 bits).
inline uint8_t *putShort(uint8_t *out, int32_t value) noexcept
{
    out[0] = static_cast<uint8_t>((value >> 7) & 0x7F);
    out[1] = static_cast<uint8_t>(value & 0x7F);
    return out + 2;
}

// Long (35-bit) field of the motion packets: the signed 32-bit value sign-extended to 35
// bits, in five 7-bit groups; arithmetic shifts, so -1 is 7F 7F 7F 7F 7F.
inline uint8_t *putLong(uint8_t *out, int32_t value) noexcept
{
    out[0] = static_cast<uint8_t>((value >> 28) & 0x7F);
    out[1] = static_cast<uint8_t>((value >> 21) & 0x7F);
    out[2] = static_cast<uint8_t>((value >> 14) & 0x7F);
    out[3] = static_cast<uint8_t>((value >> 7) & 0x7F);
    out[4] = static_cast<uint8_t>(value & 0x7F);
    return out + 5;
}

// Long field of the parameter packets: logical shifts of the value taken as unsigned
// 32-bit; the first group holds bits 31..28 (0..15).
inline uint8_t *putLongUnsigned(uint8_t *out, uint32_t value) noexcept
{
    out[0] = static_cast<uint8_t>((value >> 28) & 0x7Fu);
    out[1] = static_cast<uint8_t>((value >> 21) & 0x7Fu);
    out[2] = static_cast<uint8_t>((value >> 14) & 0x7Fu);
    out[3] = static_cast<uint8_t>((value >> 7) & 0x7Fu);
    out[4] = static_cast<uint8_t>(value & 0x7Fu);
    return out + 5;
}

// Reading fields back (reply parsers): 7 bits of each byte, first byte first.
inline uint32_t getShort(const uint8_t *in) noexcept
{
    return (static_cast<uint32_t>(in[0] & 0x7Fu) << 7) | (in[1] & 0x7Fu);
}

// The low 32 bits of a long field.
inline uint32_t getLong(const uint8_t *in) noexcept
{
    uint32_t value = 0;
    for (int i = 0; i < 5; ++i)
        value = (value << 7) | (in[i] & 0x7Fu);
    return value;
}

}  // namespace qmparam::wire
