// Motion command packets, and the eight motion entry points.
#include <cstddef>
#include <cstdint>

#include "QmParam.h"
#include "packet_encoder.h"
#include "wire_fields.h"

// The records are shared by layout with every program that loads the library
// (C layout, natural alignment); a change here breaks those programs.
static_assert(sizeof(int32_t) == 4 && sizeof(double) == 8, "32-bit integers, 64-bit doubles");
// The offsets below need this: the three 4-byte fields of ProcessRecord end at 12, and value1 sits
// at 16 only because an 8-byte aligned double forces four bytes of padding.
static_assert(alignof(double) == 8, "natural alignment of double assumed by the layouts below");
static_assert(sizeof(ProcessRecord) == 32, "ProcessRecord layout");
static_assert(offsetof(ProcessRecord, startMode) == 0);
static_assert(offsetof(ProcessRecord, param1) == 4);
static_assert(offsetof(ProcessRecord, param2) == 8);
static_assert(offsetof(ProcessRecord, value1) == 16);
static_assert(offsetof(ProcessRecord, value2) == 24);
static_assert(sizeof(GroupRecord) == 24, "GroupRecord layout");
static_assert(offsetof(GroupRecord, lowPower) == 0);
static_assert(offsetof(GroupRecord, highPower) == 4);
static_assert(offsetof(GroupRecord, mode) == 8);
static_assert(offsetof(GroupRecord, speed) == 16);
static_assert(sizeof(MoveRecord) == 32, "MoveRecord layout");
static_assert(offsetof(MoveRecord, kind) == 0);
static_assert(offsetof(MoveRecord, value) == 8);
static_assert(offsetof(MoveRecord, x) == 16);
static_assert(offsetof(MoveRecord, y) == 24);
// MoveRecord carries its kind as a number and moveTo compares it with these names, so renumbering
// one would change the meaning of records from programs already built.
static_assert(Travel == 0 && Cut == 1 && Dot == 2 && PowerCut == 3 && PowerCutAlt == 4);

namespace qmparam {

using namespace wire;

namespace {

// Command bytes of the motion packets.
constexpr uint8_t kTravelMove = 0x80;
constexpr uint8_t kCutMove = 0xA0;
constexpr uint8_t kPower = 0xC0;
constexpr uint8_t kPowerLevelAlt = 0xC1;
constexpr uint8_t kPowerLevel = 0xC2;
constexpr uint8_t kSpeed = 0xC5;
constexpr uint8_t kGroupMode = 0xCD;
constexpr uint8_t kProcessEnd = 0xD0;
constexpr uint8_t kProcessMark = 0xD1;
constexpr uint8_t kProcessParams = 0xE0;

// Group mode 0..5 -> mode code.
constexpr uint8_t kModeCodes[6] = {0x00, 0x00, 0x02, 0x01, 0x04, 0x03};

inline int32_t ptrDiff(const uint8_t *end, const uint8_t *begin) noexcept
{
    return static_cast<int32_t>(end - begin);
}

// 127 is the largest value that fits one 7-bit group, so the high byte putShort writes for the
// result is 0.
inline uint32_t limitSmall(uint32_t value) noexcept { return value >= 127u ? 127u : value; }

inline int32_t positiveOrZero(int32_t value) noexcept { return value <= 0 ? 0 : value; }

// Takes a signed percentage, so -1 becomes 0 here, while setLight turns the same bits into 100.
inline uint32_t limitPercent(int32_t percent) noexcept
{
    return percent < 0 ? 0u : percent > 100 ? 100u : static_cast<uint32_t>(percent);
}

}  // namespace

// With high at 0 one packet, C0 00 00 00, is enough, since low can't exceed high. Otherwise low
// goes out under 01 and high under 02: 50 and 100 give C0 01 40 00 C0 02 7F 7F.
uint8_t *PacketEncoder::putPowers(uint8_t *out, uint32_t low, uint32_t high) noexcept
{
    if (high == 0) {
        out[0] = kPower;
        out[1] = 0x00;
        out[2] = 0x00;
        out[3] = 0x00;
        return out + 4;
    }
    *out++ = kPower;
    *out++ = 0x01;
    out = putShort(out, static_cast<int32_t>(percentToFraction(low)));
    *out++ = kPower;
    *out++ = 0x02;
    return putShort(out, static_cast<int32_t>(percentToFraction(high)));
}

// The choice of form is made on the scaled integer, not on the double, so a speed that rounds to 0
// takes the short form C5 00 00, as do negative speeds. A speed of 100.0 scales to 100000 and
// gives C5 02 00 00 06 0D 20.
uint8_t *PacketEncoder::putSpeed(uint8_t *out, double speed) noexcept
{
    const int32_t s = toFixed(speed, 1000.0);
    *out++ = kSpeed;
    if (s > 0) {
        *out++ = 0x02;
        return putLong(out, s);
    }
    *out++ = 0x00;
    *out++ = 0x00;
    return out;
}

// Writes 18 bytes, or 20 when startMode is 0 or 1, and returns that count. Nothing checks the room
// in out, so the caller must provide it.
int32_t PacketEncoder::processStart(const ProcessRecord &record, uint8_t *out) const noexcept
{
    const uint32_t p1 = limitSmall(record.param1);
    const uint32_t p2 = limitSmall(record.param2);
    // The clamp comes after the scaling, so a negative value goes out as 0 and never as a
    // sign-extended field: -1.0 scales to -999, then becomes 0.
    const int32_t v1 = positiveOrZero(toFixed(record.value1, 1000.0));
    const int32_t v2 = positiveOrZero(toFixed(record.value2, 1000.0));

    uint8_t *p = out;
    // Another startMode is not an error: the leading mark is left out and the rest is written as
    // usual.
    if (record.startMode == 0 || record.startMode == 1) {
        *p++ = kProcessMark;
        *p++ = record.startMode == 0 ? 0x11 : 0x12;
    }
    *p++ = kProcessParams;
    *p++ = 0x04;
    p = putShort(p, static_cast<int32_t>(p1));
    p = putShort(p, static_cast<int32_t>(p2));
    p = putLong(p, v1);
    p = putLong(p, v2);
    *p++ = kProcessMark;
    *p++ = 0x00;
    return ptrDiff(p, out);
}

int32_t PacketEncoder::processEnd(uint8_t *out) const noexcept
{
    out[0] = kProcessEnd;
    return 1;
}

// Writes mode, speed and powers in that order, 7 to 18 bytes depending on which forms apply.
int32_t PacketEncoder::groupStart(const GroupRecord &record, uint8_t *out) const noexcept
{
    const uint32_t low = limitPercent(record.lowPower);
    uint32_t high = limitPercent(record.highPower);
    // Keeps the high >= low rule that putPowers relies on, by raising high: low 80 with high 50 is
    // sent as 80 and 80.
    if (high < low)
        high = low;

    uint8_t *p = out;
    // The range test also guards the index into the six-entry table. A mode outside 0..5 drops
    // only the mode packet; speed and powers still follow.
    if (record.mode >= 0 && record.mode <= 5) {
        *p++ = kGroupMode;
        *p++ = 0x01;
        *p++ = kModeCodes[record.mode];
    }
    p = putSpeed(p, record.speed);
    p = putPowers(p, low, high);
    return ptrDiff(p, out);
}

// Uses the same command byte as the parameter block in processStart; the second byte, 00 here and
// 04 there, tells them apart.
int32_t PacketEncoder::groupEnd(uint8_t *out) const noexcept
{
    out[0] = kProcessParams;
    out[1] = 0x00;
    return 2;
}

// Appends the packets of each record in turn and returns the total length; a count of 0 writes
// nothing and returns 0. A travel or plain cut takes 11 bytes, a power cut 14 and a dot 18, so a
// buffer of 18 bytes per record is enough for every mix.
int32_t PacketEncoder::moveTo(const MoveRecord *records, uint32_t count, uint8_t *out) const noexcept
{
    uint8_t *p = out;
    for (const MoveRecord *r = records, *end = records + count; r != end; ++r) {
        const int32_t kind = r->kind;
        const int32_t x = toFixed(r->x, 1000.0);
        const int32_t y = toFixed(r->y, 1000.0);
        // The level packet goes out ahead of its move. As an example, a value of 128.0 scales to
        // 8192 and is sent as 40 00.
        if (kind == PowerCut || kind == PowerCutAlt) {
            // Level 0..255 in 1/64 steps: capped above only, so a negative
            // level reaches the wire in two's complement within the 14 bits.
            const double value = r->value > 255.0 ? 255.0 : r->value;
            int32_t level = toFixed(value, 64.0);
            if (level >= 16384)
                level = 16383;
            *p++ = kind == PowerCut ? kPowerLevel : kPowerLevelAlt;
            p = putShort(p, level);
        }
        *p++ = (kind == Travel || kind == Dot) ? kTravelMove : kCutMove;
        p = putLong(p, x);
        p = putLong(p, y);
        if (kind == Dot) {
            // The dwell follows the move it belongs to. A value of 0.001 becomes 1000; zero,
            // negative or very small values are raised to 10.
            int32_t dwell = toFixed(r->value, 1000000.0);
            if (dwell < 10)
                dwell = 10;
            *p++ = kPower;
            *p++ = 0x10;
            p = putLong(p, dwell);
        }
    }
    return ptrDiff(p, out);
}

// Writes one 7-byte packet: command, axis, then the target as a long field. With both flags 0 the
// command is 9F; with both set it is BE.
int32_t PacketEncoder::soloMoveTo(uint32_t axis, double position, int32_t laserOn,
                                  int32_t lowBitClear, uint8_t *out) const noexcept
{
    const int32_t target = toFixed(position, 1000.0);
    // 0x80, plus 0x20 for the laser as in the cut move, plus 0x1F, less 0x01.
    const uint8_t command = static_cast<uint8_t>(0x80 | (laserOn != 0 ? 0x20 : 0x00) |
                                                 (lowBitClear != 0 ? 0x1E : 0x1F));
    // The axis has to fit a 7-bit data byte. A larger one returns 0 before out is touched, so a
    // caller can take 0 as nothing to send.
    if (axis > 127u)
        return 0;
    out[0] = command;
    out[1] = static_cast<uint8_t>(axis);
    putLong(out + 2, target);
    return 7;
}

int32_t PacketEncoder::setLight(uint32_t lowPower, uint32_t highPower, uint8_t *out) const noexcept
{
    // Unsigned on purpose: a caller's -1 reads as a large value and becomes 100.
    const uint32_t low = lowPower >= 100u ? 100u : lowPower;
    uint32_t high = highPower >= 100u ? 100u : highPower;
    // Same rule as in groupStart: low wins, so 60 and 20 go out as 60 and 60.
    if (high < low)
        high = low;
    return ptrDiff(putPowers(out, low, high), out);
}

int32_t PacketEncoder::setSpeed(double speed, uint8_t *out) const noexcept
{
    return ptrDiff(putSpeed(out, speed), out);
}

}  // namespace qmparam

// --- The exported entry points -------------------------------------------
// C linkage; each uses a temporary PacketEncoder. Nothing here throws.

using qmparam::PacketEncoder;

extern "C" {

// The record is dereferenced at once, so it must not be null. As with the other entry points here,
// the result is the number of bytes written to out.
QMPARAM_EXPORT int32_t QM_ProcessStart(const ProcessRecord *record, uint8_t *out)
{
    return PacketEncoder{}.processStart(*record, out);
}

QMPARAM_EXPORT int32_t QM_ProcessEnd(uint8_t *out)
{
    return PacketEncoder{}.processEnd(out);
}

QMPARAM_EXPORT int32_t QM_GroupStart(const GroupRecord *record, uint8_t *out)
{
    return PacketEncoder{}.groupStart(*record, out);
}

QMPARAM_EXPORT int32_t QM_GroupEnd(uint8_t *out)
{
    return PacketEncoder{}.groupEnd(out);
}

// The records must be contiguous, count of them, and out must hold the packets of them all; see
// moveTo for the sizes.
QMPARAM_EXPORT int32_t QM_MoveTo(const MoveRecord *records, uint32_t count, uint8_t *out)
{
    return PacketEncoder{}.moveTo(records, count, out);
}

QMPARAM_EXPORT int32_t QM_SoloMoveTo(uint32_t axis, double position, int32_t laserOn,
                                     int32_t lowBitClear, uint8_t *out)
{
    return PacketEncoder{}.soloMoveTo(axis, position, laserOn, lowBitClear, out);
}

QMPARAM_EXPORT int32_t QM_SetLight(uint32_t lowPower, uint32_t highPower, uint8_t *out)
{
    return PacketEncoder{}.setLight(lowPower, highPower, out);
}

QMPARAM_EXPORT int32_t QM_SetSpeed(double speed, uint8_t *out)
{
    return PacketEncoder{}.setSpeed(speed, out);
}

}  // extern "C"
