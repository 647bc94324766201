// The eight motion entry points, byte for byte. One table per entry
// point; each row names what it shows and gives the whole packet.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "QmParam.h"
#include "encoder/encode_call.h"
#include "encoder/hex.h"

namespace {

using qmtest::Bytes;
using qmtest::caseName;
using qmtest::encode;
using qmtest::hex;
using qmtest::kSentinel;
using qmtest::operator+;
using qmtest::toHex;

// An x and a y of zero, five 7-bit groups each. The wider gap between them is for the reader, as
// hex skips spaces.
const Bytes kZeroXY = hex("00 00 00 00 00  00 00 00 00 00");

// --- QM_MoveTo ---------------------------------------------------------------

struct MoveToCase {
    const char *name;
    // Passed as one array in a single call, so a row can also show how packets of different kinds
    // follow each other.
    std::vector<MoveRecord> records;
    Bytes expected;
};

// Makes GoogleTest print the row's name instead of the bytes of the struct. It is found by
// argument-dependent lookup, so it must share the namespace of its type.
void PrintTo(const MoveToCase &c, std::ostream *os) { *os << c.name; }

// Carries no state of its own. It gives the test body access to the table row through GetParam.
class MoveTo : public testing::TestWithParam<MoveToCase> {};

TEST_P(MoveTo, WritesThePacketsOfEveryRecordInOrder)
{
    const MoveToCase &c = GetParam();
    // The lambda catches the row by reference, which is enough because encode calls it before
    // returning. encode also checks that the buffer past the returned count is unchanged.
    const Bytes bytes = encode([&](uint8_t *out) {
        return QM_MoveTo(c.records.data(), static_cast<uint32_t>(c.records.size()), out);
    });
    EXPECT_EQ(toHex(bytes), toHex(c.expected));
}

// Keeps the rows short. The kind is a plain int32_t, which lets rows pass values such as 7 and -1
// that have no name here.
MoveRecord rec(int32_t kind, double value, double x, double y) { return MoveRecord{kind, value, x, y}; }

INSTANTIATE_TEST_SUITE_P(
    MotionPackets, MoveTo,
    testing::Values(
        // Coordinates: scale 1000, +0.5, truncation toward zero.
        MoveToCase{"TravelAtOrigin", {rec(Travel, 0, 0, 0)}, hex("80") + kZeroXY},
        MoveToCase{"CoordinateRoundsHalfUp_12_3456", {rec(Travel, 0, 12.3456, 0)},
                   hex("80 00 00 00 60 3A 00 00 00 00 00")},
        MoveToCase{"HalfMicrometreBecomesOne", {rec(Travel, 0, 0.0005, 0.0005)},
                   hex("80 00 00 00 00 01 00 00 00 00 01")},
        MoveToCase{"SmallPositiveAndNegativeBecomeZero", {rec(Travel, 0, 0.0004, -0.0004)},
                   hex("80") + kZeroXY},
        MoveToCase{"MinusOneMillimetreIsMinus999", {rec(Travel, 0, -1.0, 0)},
                   hex("80 7F 7F 7F 78 19 00 00 00 00 00")},
        MoveToCase{"MinusHalfMillimetreIsMinus499", {rec(Cut, 0, 0, -0.5)},
                   hex("A0 00 00 00 00 00 7F 7F 7F 7C 0D")},
        MoveToCase{"LargeCoordinatesUseTheFirstGroup", {rec(Cut, 0, 2000000.0, -2000000.0)},
                   hex("A0 07 39 56 28 00 78 46 29 58 01")},  // -1999999999
        MoveToCase{"CutToOneTwo", {rec(Cut, 0, 1.0, 2.0)}, hex("A0 00 00 00 07 68 00 00 00 0F 50")},
        MoveToCase{"ValueIgnoredForTravelAndCut", {rec(Travel, 99.0, 1, 0), rec(Cut, -7.0, 0, 1)},
                   hex("80 00 00 00 07 68 00 00 00 00 00  A0 00 00 00 00 00 00 00 00 07 68")},
        // Dot: travel move, then the dwell (scale 1e6, at least 10).
        MoveToCase{"DotOfOneSecond", {rec(Dot, 1.0, 0, 0)},
                   hex("80 00 00 00 00 00 00 00 00 00 00 C0 10 00 00 3D 04 40")},
        MoveToCase{"DotOfZeroDwellsTen", {rec(Dot, 0.0, 0, 0)},
                   hex("80") + kZeroXY + hex("C0 10 00 00 00 00 0A")},
        MoveToCase{"DotOfFourMillionthsDwellsTen", {rec(Dot, 0.000004, 0, 0)},
                   hex("80") + kZeroXY + hex("C0 10 00 00 00 00 0A")},
        MoveToCase{"DotOfNegativeValueDwellsTen", {rec(Dot, -1.0, 0, 0)},
                   hex("80") + kZeroXY + hex("C0 10 00 00 00 00 0A")},
        MoveToCase{"DotOfElevenMillionths", {rec(Dot, 0.000011, 0, 0)},
                   hex("80") + kZeroXY + hex("C0 10 00 00 00 00 0B")},
        MoveToCase{"DotAtAPoint", {rec(Dot, 2.0, 1.0, 2.0)},
                   hex("80 00 00 00 07 68 00 00 00 0F 50 C0 10 00 00 7A 09 00")},
        // PowerCut / PowerCutAlt: level capped at 255.0 above only, scale 64.
        MoveToCase{"PowerCutLevel255", {rec(PowerCut, 255.0, 0, 0)}, hex("C2 7F 40 A0") + kZeroXY},
        MoveToCase{"PowerCutLevel300IsCappedAt255", {rec(PowerCut, 300.0, 0, 0)},
                   hex("C2 7F 40 A0") + kZeroXY},
        MoveToCase{"PowerCutLevel128", {rec(PowerCut, 128.0, 0, 0)}, hex("C2 40 00 A0") + kZeroXY},
        MoveToCase{"PowerCutLevel1", {rec(PowerCut, 1.0, 0, 0)}, hex("C2 00 40 A0") + kZeroXY},
        MoveToCase{"PowerCutLevel0", {rec(PowerCut, 0.0, 0, 0)}, hex("C2 00 00 A0") + kZeroXY},
        MoveToCase{"PowerCutHalfLevelRoundsDown", {rec(PowerCut, 127.5, 0, 0)},
                   hex("C2 3F 60 A0") + kZeroXY},
        MoveToCase{"PowerCutNegativeLevelInTwosComplement", {rec(PowerCut, -5.0, 0, 0)},
                   hex("C2 7D 41 A0") + kZeroXY},
        MoveToCase{"PowerCutAltUsesC1", {rec(PowerCutAlt, 128.0, 1.0, 2.0)},
                   hex("C1 40 00 A0 00 00 00 07 68 00 00 00 0F 50")},
        // Any other kind: a plain cut move.
        MoveToCase{"KindSevenIsACut", {rec(7, 1.0, 1.0, 2.0)}, hex("A0 00 00 00 07 68 00 00 00 0F 50")},
        MoveToCase{"KindMinusOneIsACut", {rec(-1, 1.0, 0, 0)}, hex("A0") + kZeroXY},
        // Order and count.
        MoveToCase{"CountZeroWritesNothing", {}, {}},
        MoveToCase{"RecordsStayInArrayOrder",
                   {rec(Travel, 0, 1, 0), rec(PowerCut, 1, 0, 1), rec(Dot, 0, 0, 0), rec(Cut, 0, 0, 0)},
                   hex("80 00 00 00 07 68 00 00 00 00 00") + hex("C2 00 40 A0 00 00 00 00 00 00 00 00 07 68") +
                       hex("80") + kZeroXY + hex("C0 10 00 00 00 00 0A") + hex("A0") + kZeroXY}),
    caseName<MoveToCase>);

// A dot is the longest record: 11 bytes for the travel move and 7 for the dwell. 400 of them take
// 7200 bytes, which callers can use to size a buffer.
TEST(MoveTo, FourHundredDotsFillAtMost18BytesEach)
{
    const std::vector<MoveRecord> records(400, rec(Dot, 1.0, 1.0, 1.0));
    // Exactly the room needed plus one byte, so a single byte too many is noticed.
    std::vector<uint8_t> buffer(400 * 18 + 1, kSentinel);
    EXPECT_EQ(QM_MoveTo(records.data(), 400, buffer.data()), 400 * 18);
    // Still holds the filling if the call stayed within 18 bytes for each record.
    EXPECT_EQ(buffer.back(), kSentinel);
}

// --- QM_GroupStart -----------------------------------------------------------

struct GroupStartCase {
    const char *name;
    // Rows list the low power, the high power, the mode and the speed, in this order.
    GroupRecord record;
    Bytes expected;
};

void PrintTo(const GroupStartCase &c, std::ostream *os) { *os << c.name; }

class GroupStart : public testing::TestWithParam<GroupStartCase> {};

// The order of the packets is part of the check: mode first, then speed, then powers.
TEST_P(GroupStart, WritesModeSpeedAndPowers)
{
    const GroupStartCase &c = GetParam();
    const Bytes bytes = encode([&](uint8_t *out) { return QM_GroupStart(&c.record, out); });
    EXPECT_EQ(toHex(bytes), toHex(c.expected));
}

// Speed is sent in thousandths: 100.0 gives 100000 = 6 * 16384 + 13 * 128 + 32, hence 06 0D 20.
const Bytes kSpeed100 = hex("C5 02 00 00 06 0D 20");
// 60 * 16384 / 100 is 9830 without its remainder, and 9830 = 76 * 128 + 102 gives 4C 66. C0 01
// carries the low power and C0 02 the high one.
const Bytes kPowers60 = hex("C0 01 4C 66 C0 02 4C 66");

// Modes 0 to 5 map to the codes 00, 00, 02, 01, 04 and 03; the other modes tested leave the mode
// packet out. Powers are first limited to 0 to 100, then the high one is raised to the low one if
// it is smaller: 60 and 40 send 60 twice. If both end up 0, a single C0 00 00 00 replaces the
// pair. A speed that rounds to 0 or less is sent as the short C5 00 00, so the shortest result is
// seven bytes.
INSTANTIATE_TEST_SUITE_P(
    MotionPackets, GroupStart,
    testing::Values(
        GroupStartCase{"EngravingJob", {50, 99, 3, 100.0}, hex("CD 01 01") + kSpeed100 + hex("C0 01 40 00 C0 02 7E 5C")},
        GroupStartCase{"ManualMove", {1, 100, 0, 100.0}, hex("CD 01 00") + kSpeed100 + hex("C0 01 01 23 C0 02 7F 7F")},
        GroupStartCase{"HighBelowLowIsRaisedToLow", {60, 40, 3, 100.0}, hex("CD 01 01") + kSpeed100 + kPowers60},
        GroupStartCase{"BothPowersZero", {0, 0, 3, 100.0}, hex("CD 01 01") + kSpeed100 + hex("C0 00 00 00")},
        GroupStartCase{"NegativePowersLimitedToZero", {-5, -1, 3, 100.0}, hex("CD 01 01") + kSpeed100 + hex("C0 00 00 00")},
        GroupStartCase{"PowersLimitedTo0To100", {-10, 150, 3, 100.0},
                       hex("CD 01 01") + kSpeed100 + hex("C0 01 00 00 C0 02 7F 7F")},
        GroupStartCase{"ZeroHighRaisedToNonZeroLow", {50, 0, 3, 100.0},
                       hex("CD 01 01") + kSpeed100 + hex("C0 01 40 00 C0 02 40 00")},
        GroupStartCase{"Mode1Code00", {60, 60, 1, 100.0}, hex("CD 01 00") + kSpeed100 + kPowers60},
        GroupStartCase{"Mode2Code02", {60, 60, 2, 100.0}, hex("CD 01 02") + kSpeed100 + kPowers60},
        GroupStartCase{"Mode4Code04", {60, 60, 4, 100.0}, hex("CD 01 04") + kSpeed100 + kPowers60},
        GroupStartCase{"Mode5Code03", {60, 60, 5, 100.0}, hex("CD 01 03") + kSpeed100 + kPowers60},
        GroupStartCase{"Mode6SendsNoModePacket", {60, 60, 6, 100.0}, kSpeed100 + kPowers60},
        GroupStartCase{"ModeMinus1SendsNoModePacket", {60, 60, -1, 100.0}, kSpeed100 + kPowers60},
        GroupStartCase{"SpeedBelowHalfThousandthIsNoSpeed", {60, 60, 3, 0.0004},
                       hex("CD 01 01 C5 00 00") + kPowers60},
        GroupStartCase{"SpeedZeroIsNoSpeed", {60, 60, 3, 0.0}, hex("CD 01 01 C5 00 00") + kPowers60},
        GroupStartCase{"NegativeSpeedIsNoSpeed", {60, 60, 3, -5.0}, hex("CD 01 01 C5 00 00") + kPowers60},
        GroupStartCase{"SpeedOfHalfAThousandthIsOne", {60, 60, 3, 0.0005},
                       hex("CD 01 01 C5 02 00 00 00 00 01") + kPowers60},
        GroupStartCase{"ShortestForm", {0, 0, 9, 0.0}, hex("C5 00 00 C0 00 00 00")}),
    caseName<GroupStartCase>);

// --- QM_ProcessStart ---------------------------------------------------------

struct ProcessStartCase {
    const char *name;
    // Rows list the start mode, two whole-number parameters and two values that are sent in
    // thousandths.
    ProcessRecord record;
    Bytes expected;
};

void PrintTo(const ProcessStartCase &c, std::ostream *os) { *os << c.name; }

class ProcessStart : public testing::TestWithParam<ProcessStartCase> {};

// The prefix depends on the start mode, while the parameter block and the closing D1 00 are there
// in each row.
TEST_P(ProcessStart, WritesPrefixParametersAndTrailer)
{
    const ProcessStartCase &c = GetParam();
    const Bytes bytes = encode([&](uint8_t *out) { return QM_ProcessStart(&c.record, out); });
    EXPECT_EQ(toHex(bytes), toHex(c.expected));
}

// The two scaled values of a record when both are zero. The bytes match kZeroXY, but they stand
// for other fields, so the two constants can change separately.
const Bytes kZeroValues = hex("00 00 00 00 00 00 00 00 00 00");

// Mode 0 starts with D1 11, mode 1 with D1 12, and the other modes tested with E0 04 directly.
// Parameters are capped, not masked: 500 is sent as 7F, whereas its low seven bits would be 74.
// Negative values become 0, unlike coordinates, which keep their sign. 1.5 gives 1500 = 11 * 128 +
// 92, sent as 0B 5C.
INSTANTIATE_TEST_SUITE_P(
    MotionPackets, ProcessStart,
    testing::Values(
        ProcessStartCase{"TheProgramsRecord", {0, 1, 1, 0.0, 0.0},
                         hex("D1 11 E0 04 00 01 00 01 00 00 00 00 00 00 00 00 00 00 D1 00")},
        ProcessStartCase{"StartMode1PrefixD112", {1, 1, 1, 0.0, 0.0},
                         hex("D1 12 E0 04 00 01 00 01") + kZeroValues + hex("D1 00")},
        ProcessStartCase{"StartMode2NoPrefix", {2, 1, 1, 0.0, 0.0}, hex("E0 04 00 01 00 01") + kZeroValues + hex("D1 00")},
        ProcessStartCase{"StartModeMinus1NoPrefix", {-1, 0, 0, 0.0, 0.0},
                         hex("E0 04 00 00 00 00") + kZeroValues + hex("D1 00")},
        ProcessStartCase{"Param500SentAs127", {0, 500, 126, 0.0, 0.0},
                         hex("D1 11 E0 04 00 7F 00 7E") + kZeroValues + hex("D1 00")},
        ProcessStartCase{"ParamAllBitsSentAs127", {0, 127, 0xFFFFFFFFu, 0.0, 0.0},
                         hex("D1 11 E0 04 00 7F 00 7F") + kZeroValues + hex("D1 00")},
        ProcessStartCase{"NegativeValueSentAsZero", {0, 1, 1, -3.0, -0.0004},
                         hex("D1 11 E0 04 00 01 00 01") + kZeroValues + hex("D1 00")},
        ProcessStartCase{"ScaledValues", {0, 1, 1, 1.5, 3.0},
                         hex("D1 11 E0 04 00 01 00 01 00 00 00 0B 5C 00 00 00 17 38 D1 00")},
        ProcessStartCase{"ValueOfHalfAThousandthIsOne", {2, 1, 1, 0.0005, 0.0},
                         hex("E0 04 00 01 00 01 00 00 00 00 01 00 00 00 00 00 D1 00")}),
    caseName<ProcessStartCase>);

// --- QM_SoloMoveTo -----------------------------------------------------------

struct SoloMoveCase {
    const char *name;
    // Unsigned, so a negative axis would arrive as a large number and be refused with the others
    // above 127.
    uint32_t axis;
    double position;
    // Any non-zero value counts as set and adds 20 to the command byte, turning 9F into BF.
    int32_t laserOn;
    // Any non-zero value clears the lowest bit of the command byte, turning 9F into 9E and BF into
    // BE.
    int32_t lowBitClear;
    Bytes expected;
};

void PrintTo(const SoloMoveCase &c, std::ostream *os) { *os << c.name; }

class SoloMoveTo : public testing::TestWithParam<SoloMoveCase> {};

TEST_P(SoloMoveTo, WritesTheSingleAxisMove)
{
    const SoloMoveCase &c = GetParam();
    const Bytes bytes = encode([&](uint8_t *out) {
        return QM_SoloMoveTo(c.axis, c.position, c.laserOn, c.lowBitClear, out);
    });
    EXPECT_EQ(toHex(bytes), toHex(c.expected));
}

// The packet is the command byte, the axis in one byte and the position in five groups, scaled and
// rounded like the coordinates of QM_MoveTo. The axis must fit in seven bits, so 127 is the last
// one accepted. From 128 on the call returns 0 and leaves the buffer untouched, which encode
// confirms for the two rows with an empty packet.
INSTANTIATE_TEST_SUITE_P(
    MotionPackets, SoloMoveTo,
    testing::Values(
        SoloMoveCase{"BothFlagsBE", 5, 1.0, 1, 1, hex("BE 05 00 00 00 07 68")},
        SoloMoveCase{"NoFlags9F", 5, 1.0, 0, 0, hex("9F 05 00 00 00 07 68")},
        SoloMoveCase{"LowBitClear9E", 5, 1.0, 0, 1, hex("9E 05 00 00 00 07 68")},
        SoloMoveCase{"LaserOnBF", 5, 1.0, 1, 0, hex("BF 05 00 00 00 07 68")},
        SoloMoveCase{"AnyNonZeroIsAFlag", 0, 0.0, -1, 7, hex("BE 00 00 00 00 00 00")},
        SoloMoveCase{"NegativePosition", 1, -1.0, 0, 0, hex("9F 01 7F 7F 7F 78 19")},
        SoloMoveCase{"Axis127IsTheLast", 127, 12.3456, 0, 0, hex("9F 7F 00 00 00 60 3A")},
        SoloMoveCase{"Axis128WritesNothing", 128, 1.0, 1, 1, {}},
        SoloMoveCase{"AxisAllBitsWritesNothing", 0xFFFFFFFFu, 1.0, 0, 0, {}}),
    caseName<SoloMoveCase>);

// --- QM_SetLight -------------------------------------------------------------

struct SetLightCase {
    const char *name;
    // Unsigned, in contrast to the powers in a GroupRecord: there -10 is limited to 0, here -1
    // turns into 4294967295 and is limited to 100.
    uint32_t low;
    uint32_t high;
    Bytes expected;
};

void PrintTo(const SetLightCase &c, std::ostream *os) { *os << c.name; }

class SetLight : public testing::TestWithParam<SetLightCase> {};

TEST_P(SetLight, WritesThePowerPackets)
{
    const SetLightCase &c = GetParam();
    const Bytes bytes = encode([&](uint8_t *out) { return QM_SetLight(c.low, c.high, out); });
    EXPECT_EQ(toHex(bytes), toHex(c.expected));
}

// Each power is sent as power * 16384 / 100 without the remainder: 33 gives 5406 = 42 * 128 + 30,
// hence 2A 1E. For 100 this would be 16384, one more than 14 bits hold, so 7F 7F is sent. Limiting
// comes before the comparison of the two: 200 and 0 first become 100 and 0, then the high power is
// raised to 100.
INSTANTIATE_TEST_SUITE_P(
    MotionPackets, SetLight,
    testing::Values(
        SetLightCase{"NegativeLowReadsAsLargeAndBecomes100", static_cast<uint32_t>(-1), 20,
                     hex("C0 01 7F 7F C0 02 7F 7F")},
        SetLightCase{"BothZero", 0, 0, hex("C0 00 00 00")},
        SetLightCase{"HighRaisedToLow", 60, 40, hex("C0 01 4C 66 C0 02 4C 66")},
        SetLightCase{"OneAndNinetyNine", 1, 99, hex("C0 01 01 23 C0 02 7E 5C")},
        SetLightCase{"FullPowerIs3FFF", 0, 100, hex("C0 01 00 00 C0 02 7F 7F")},
        SetLightCase{"AboveHundredIsHundred", 200, 0, hex("C0 01 7F 7F C0 02 7F 7F")},
        SetLightCase{"ThirdsDropTheRemainder", 33, 67, hex("C0 01 2A 1E C0 02 55 61")}),
    caseName<SetLightCase>);

// --- QM_SetSpeed -------------------------------------------------------------

struct SetSpeedCase {
    const char *name;
    // May be zero or negative; such rows expect the three-byte form without a number.
    double speed;
    Bytes expected;
};

void PrintTo(const SetSpeedCase &c, std::ostream *os) { *os << c.name; }

class SetSpeed : public testing::TestWithParam<SetSpeedCase> {};

TEST_P(SetSpeed, WritesTheSpeedPacket)
{
    const SetSpeedCase &c = GetParam();
    const Bytes bytes = encode([&](uint8_t *out) { return QM_SetSpeed(c.speed, out); });
    EXPECT_EQ(toHex(bytes), toHex(c.expected));
}

// 123.456 gives 123456 = 7 * 16384 + 68 * 128 + 64, sent as 07 44 40. The boundary lies at half a
// thousandth: 0.0005 still rounds up to 1 and gets the long form, 0.0004 rounds to 0 and gets C5
// 00 00.
INSTANTIATE_TEST_SUITE_P(MotionPackets, SetSpeed,
                         testing::Values(SetSpeedCase{"Hundred", 100.0, hex("C5 02 00 00 06 0D 20")},
                                         SetSpeedCase{"Fraction", 123.456, hex("C5 02 00 00 07 44 40")},
                                         SetSpeedCase{"HalfThousandthIsOne", 0.0005, hex("C5 02 00 00 00 00 01")},
                                         SetSpeedCase{"Zero", 0.0, hex("C5 00 00")},
                                         SetSpeedCase{"BelowHalfThousandth", 0.0004, hex("C5 00 00")},
                                         SetSpeedCase{"Negative", -1.0, hex("C5 00 00")}),
                         caseName<SetSpeedCase>);

// --- Fixed packets -----------------------------------------------------------

TEST(FixedPackets, ProcessEndIsD0)
{
    // One byte with no number after it. Through encode the test also shows that the returned count
    // is 1.
    EXPECT_EQ(toHex(encode([](uint8_t *out) { return QM_ProcessEnd(out); })), "D0");
}

// Shares its first byte with the parameter block of QM_ProcessStart, E0 04; the second byte tells
// them apart.
TEST(FixedPackets, GroupEndIsE000)
{
    EXPECT_EQ(toHex(encode([](uint8_t *out) { return QM_GroupEnd(out); })), "E0 00");
}

}  // namespace
