// The wire decoder (wire/wire_decoder.h): every packet the library builds,
// stray bytes, the folding of moves, and the round trip through QM_MoveTo.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "QmParam.h"
#include "encoder/hex.h"
#include "wire/wire_decoder.h"

namespace {

using qmtest::Bytes;
using qmtest::hex;
using qmtest::operator+;

// "@offset+length describe", one per packet.
std::vector<std::string> listing(const qmwire::Decoded &decoded)
{
    std::vector<std::string> lines;
    for (const qmwire::Packet &p : decoded.packets) {
        std::string line = "@";
        line += std::to_string(p.offset) + "+" + std::to_string(p.length) + " " + qmwire::describe(p);
        lines.push_back(line);
    }
    return lines;
}

// One table row. packets holds lines in the form that listing() returns, and stray holds offsets
// into stream, so each byte a packet does not claim has to be named in the row.
struct DecodeCase {
    const char *name;
    Bytes stream;
    std::vector<std::string> packets;
    std::vector<std::size_t> stray;
};

// GoogleTest finds this by argument-dependent lookup when it prints a parameter, so a failing case
// shows its name rather than a dump of the struct's bytes.
void PrintTo(const DecodeCase &c, std::ostream *os) { *os << c.name; }

class Decode : public testing::TestWithParam<DecodeCase> {};

// Checks both halves of the result: the packets as text, and the offsets that belong to no packet.
// A decoder that dropped bytes silently would pass the first check and fail the second.
TEST_P(Decode, SplitsTheStreamIntoPackets)
{
    const DecodeCase &c = GetParam();
    const qmwire::Decoded decoded = qmwire::decode(c.stream);
    EXPECT_EQ(listing(decoded), c.packets);
    EXPECT_EQ(decoded.strayBytes, c.stray);
}

using Lines = std::vector<std::string>;
using Offsets = std::vector<std::size_t>;

// Numbers travel as 7-bit groups, high group first, since a byte with the top bit set starts a
// command. In TravelMove, 60 3A is 96 * 128 + 58 = 12346. A coordinate has five groups, 35 bits,
// of which 32 count: 7F 7F 7F 78 19 is -999. LowPower's 4C 66 is 76 * 128 + 102 = 9830. The reply
// cases check where a packet stops: EditionText takes its text and one closing zero, 9 bytes, and
// further zeros are stray. A packet cut short gives up all its bytes as stray, and decoding
// resumes at the next command byte.
INSTANTIATE_TEST_SUITE_P(
    EveryPacket, Decode,
    testing::Values(
        DecodeCase{"Empty", {}, {}, {}},
        DecodeCase{"TravelMove", hex("80 00 00 00 60 3A 7F 7F 7F 78 19"), Lines{"@0+11 TravelMove x=12346 y=-999 um"}, {}},
        DecodeCase{"CutMove", hex("A0 07 39 56 28 00 78 46 29 58 00"),
                   Lines{"@0+11 CutMove x=2000000000 y=-2000000000 um"}, {}},
        DecodeCase{"SoloMoves", hex("BE 05 00 00 00 07 68 9F 01 7F 7F 7F 78 19"),
                   Lines{"@0+7 SoloMove BE axis=5 p=1000 um laser=on lowbit=clear",
                         "@7+7 SoloMove 9F axis=1 p=-999 um laser=off"},
                   {}},
        DecodeCase{"PowerPackets", hex("C0 00 00 00 C0 01 4C 66 C0 02 7F 7F"),
                   Lines{"@0+4 PowersOff", "@4+4 LowPower 9830/16384 (59.99%)", "@8+4 HighPower 16383/16384 (99.99%)"},
                   {}},
        DecodeCase{"DwellAndLevels", hex("C0 10 00 00 3D 04 40 C2 7F 40 C1 00 40"),
                   Lines{"@0+7 Dwell 1000000 millionths", "@7+3 PowerLevel 16320/64 (level 255.00)",
                         "@10+3 PowerLevelAlt 64/64 (level 1.00)"},
                   {}},
        DecodeCase{"SpeedModeAndGroup", hex("CD 01 03 C5 02 00 00 06 0D 20 C5 00 00 E0 00"),
                   Lines{"@0+3 GroupMode code=03", "@3+7 Speed 100000 thousandths", "@10+3 NoSpeed", "@13+2 GroupEnd"},
                   {}},
        DecodeCase{"ProcessFraming", hex("D1 11 E0 04 00 01 00 7F 00 00 00 0B 5C 00 00 00 17 38 D1 00 D1 12 D0"),
                   Lines{"@0+2 ProcessPrefix 11", "@2+16 ProcessParams p1=1 p2=127 v1=1500 v2=3000",
                         "@18+2 ProcessTrailer", "@20+2 ProcessPrefix 12", "@22+1 ProcessEnd"},
                   {}},
        DecodeCase{"ParamRequests", hex("D4 00 00 01 D4 00 05 7F D4 01 00 03 00 00 00 07 68 00 00 00 07 68"),
                   Lines{"@0+4 ParamAsk id=1", "@4+4 ParamAsk id=767", "@8+14 ParamWrite id=3 value=1000 value=1000"},
                   {}},
        DecodeCase{"ParamWriteAllBits", hex("D4 01 7F 7F 0F 7F 7F 7F 7F 0F 7F 7F 7F 7F"),
                   Lines{"@0+14 ParamWrite id=16383 value=4294967295 value=4294967295"}, {}},
        DecodeCase{"ParamReplies", hex("D4 01 00 03 00 00 00 07 68 00 D4 01 00 04 00 00 00 00 05 00"),
                   Lines{"@0+9 ParamWrite reply id=3 value=1000", "@10+9 ParamWrite reply id=4 value=5"},
                   Offsets{9, 19}},
        DecodeCase{"EditionText", hex("D4 01 05 7F 56 31 2E 30 00 00 00"), Lines{"@0+9 EditionText \"V1.0\""},
                   Offsets{9, 10}},
        DecodeCase{"EditionTextEndsAtACommandByte", hex("D4 01 05 7F 56 31 D0"),
                   Lines{"@0+6 EditionText \"V1\"", "@6+1 ProcessEnd"}, {}},
        DecodeCase{"DocumentRequests", hex("E1 00 02 2C 02 2C E1 01 00 07 E1 01 00 08"),
                   Lines{"@0+6 DocDelete id=300 id=300", "@6+4 DocNameAsk id=7", "@10+4 DocNameAsk id=8"}, {}},
        DecodeCase{"DocumentNameReply", hex("E1 01 00 07 0F 21 22 0E 41 00 E1 01 00 09 00"),
                   Lines{"@0+10 DocNameAsk reply id=7 name=\"\\xA1\\xA2A\"", "@10+5 DocNameAsk reply id=9 name=\"\""},
                   {}},
        DecodeCase{"DocumentDownloadRunsToTheEnd", hex("E1 02 00 01 E0 01 0F 24 24 0E 41 00 80 FF 00"),
                   Lines{"@0+15 DocDownload name=\"\\xA4\\xA4A\" document=3 bytes"}, {}},
        // Stray bytes: noise, unknown commands, packets cut short.
        DecodeCase{"DataBytesAloneAreStray", hex("00 7F 12"), {}, Offsets{0, 1, 2}},
        DecodeCase{"UnknownCommandIsStray", hex("FF 81 D0"), Lines{"@2+1 ProcessEnd"}, Offsets{0, 1}},
        DecodeCase{"UnknownSubCodeIsStray", hex("C0 03 00 00 E0 05"), {}, Offsets{0, 1, 2, 3, 4, 5}},
        DecodeCase{"FixedBytesMustMatch", hex("C0 00 00 01 C5 00 01 CD 02 00"), {},
                   Offsets{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
        DecodeCase{"MoveCutShortByTheEnd", hex("D0 80 00 00 00"), Lines{"@0+1 ProcessEnd"}, Offsets{1, 2, 3, 4}},
        DecodeCase{"MoveBrokenByACommandByte", hex("80 00 00 E0 00"), Lines{"@3+2 GroupEnd"}, Offsets{0, 1, 2}},
        DecodeCase{"NameReplyWithoutZeroIsStray", hex("E1 01 00 07 41 42"), {}, Offsets{0, 1, 2, 3, 4, 5}},
        DecodeCase{"EditionCutShortIsStray", hex("D4 01 05 7F 41"), {}, Offsets{0, 1, 2, 3, 4}},
        DecodeCase{"DownloadWithoutNameZeroIsStray", hex("E1 02 00 01 E0 01 41"), {}, Offsets{0, 1, 2, 3, 4, 5, 6}},
        DecodeCase{"ParamWriteCutShort", hex("D4 01 00 03 00 00 00 07"), {}, Offsets{0, 1, 2, 3, 4, 5, 6, 7}}),
    [](const testing::TestParamInfo<DecodeCase> &info) { return std::string(info.param.name); });

TEST(Decode, ReadsAWholeJobWithoutStrayBytes)
{
    // Room for the whole job. Each QM_ call writes at p and returns the number of bytes it wrote,
    // so the calls must stay in stream order.
    std::vector<uint8_t> stream(8000);
    uint8_t *p = stream.data();
    const ProcessRecord process{0, 1, 1, 0.0, 0.0};
    const GroupRecord group{20, 80, 3, 100.0};
    // The fields are kind, value, x and y, with x and y in mm. The value is a power level for the
    // two power cuts and a dwell for Dot; Travel and Cut carry 0.
    const MoveRecord records[] = {{Travel, 0, 1.0, 2.0}, {Cut, 0, 3.0, 2.0}, {PowerCut, 128.0, 4.0, 2.0},
                                  {Dot, 0.5, 5.0, 5.0}, {PowerCutAlt, 1.0, 0.0, 0.0}};
    p += QM_ProcessStart(&process, p);
    p += QM_GroupStart(&group, p);
    p += QM_MoveTo(records, 5, p);
    p += QM_GroupEnd(p);
    p += QM_ProcessEnd(p);
    // Cuts off the unused zeros. Left in, they would be decoded as stray data bytes and fail the
    // check below.
    stream.resize(static_cast<std::size_t>(p - stream.data()));

    const qmwire::Decoded decoded = qmwire::decode(stream);
    EXPECT_TRUE(decoded.strayBytes.empty());
    std::vector<qmwire::Command> commands;
    for (const auto &packet : decoded.packets)
        commands.push_back(packet.command);
    using C = qmwire::Command;
    // A power cut puts its level packet before the CutMove, while a Dot puts its Dwell after the
    // TravelMove. Folding has to look in both directions to undo this.
    EXPECT_EQ(commands, (std::vector<C>{C::ProcessPrefix, C::ProcessParams, C::ProcessTrailer, C::GroupMode,
                                        C::Speed, C::LowPower, C::HighPower, C::TravelMove, C::CutMove,
                                        C::PowerLevel, C::CutMove, C::TravelMove, C::Dwell, C::PowerLevelAlt,
                                        C::CutMove, C::GroupEnd, C::ProcessEnd}));

    // The 17 packets fold into the five records that went in: framing, speed and power packets
    // vanish, and level and dwell packets merge into their moves.
    const std::vector<qmwire::Move> moves = qmwire::moves(decoded);
    // ASSERT rather than EXPECT, because the lines below index up to moves[4].
    ASSERT_EQ(moves.size(), 5u);
    EXPECT_EQ(moves[0].kind, Travel);
    EXPECT_EQ(moves[1].kind, Cut);
    EXPECT_EQ(moves[2].kind, PowerCut);
    // Power levels are sent in 64ths, so 128.0 comes back as 8192.
    EXPECT_EQ(moves[2].level, 128 * 64);
    EXPECT_EQ(moves[2].x, 4000);
    EXPECT_EQ(moves[3].kind, Dot);
    // A Dot's level is its dwell in millionths, so 0.5 comes back as 500000.
    EXPECT_EQ(moves[3].level, 500000);
    EXPECT_EQ(moves[3].y, 5000);
    EXPECT_EQ(moves[4].kind, PowerCutAlt);
    EXPECT_EQ(moves[4].level, 64);
}

TEST(Decode, DownloadKeepsItsDocumentBytes)
{
    // Chosen to hold command bytes: 80 would start a travel move and D0 a ProcessEnd anywhere
    // else. Inside a download they are document data, up to the end of the stream.
    const Bytes document = hex("80 FF 00 7F D0");
    std::vector<uint8_t> stream(400);
    // The name's literal is split because A is a hex digit: written as one piece, the escape \xA4
    // would swallow it. The returned length trims the buffer, and without that the spare zeros
    // would count as document bytes.
    stream.resize(static_cast<std::size_t>(
        QM_DownDocument("\xA4\xA4" "A", document.data(), static_cast<uint32_t>(document.size()), stream.data())));
    const qmwire::Decoded decoded = qmwire::decode(stream);
    // One packet in all means that no byte of the document was taken for a command.
    ASSERT_EQ(decoded.packets.size(), 1u);
    EXPECT_TRUE(decoded.strayBytes.empty());
    EXPECT_EQ(decoded.packets[0].command, qmwire::Command::DocDownload);
    EXPECT_EQ(decoded.packets[0].text, "\xA4\xA4" "A");
    EXPECT_EQ(decoded.packets[0].data, document);
}

TEST(Moves, LonePowerLevelAndDwellAreNoMoves)
{
    // The level (C2 40 00) is followed by a dwell and a ProcessEnd before the cut arrives, so it
    // must not carry over. The dwell has no travel move before it to turn into a Dot. That leaves
    // a plain Cut at 1,2.
    const qmwire::Decoded decoded = qmwire::decode(hex("C2 40 00 C0 10 00 00 00 00 0A D0 A0 00 00 00 00 01 00 00 00 00 02"));
    const std::vector<qmwire::Move> moves = qmwire::moves(decoded);
    ASSERT_EQ(moves.size(), 1u);
    EXPECT_EQ(moves[0].kind, Cut);
    EXPECT_EQ(moves[0].x, 1);
    EXPECT_EQ(moves[0].y, 2);
}

// "kind x,y level @offset", one per move.
std::vector<std::string> listing(const std::vector<qmwire::Move> &moves)
{
    std::vector<std::string> lines;
    for (const qmwire::Move &m : moves)
        lines.push_back(std::to_string(m.kind) + " " + std::to_string(m.x) + "," + std::to_string(m.y) + " " +
                        std::to_string(m.level) + " @" + std::to_string(m.offset));
    return lines;
}

// Folding as the stream is read must give what folding the packet list gives,
// where the packet that settles a move comes late, or never.
TEST(Moves, ReadOneByOneAsFromThePacketList)
{
    // Each piece ends in a space so that joined pieces stay separate byte pairs. The lengths give
    // the expected offsets: 11 bytes for a move, 7 for a dwell, 3 for a level.
    const std::string travel = "80 00 00 00 00 01 00 00 00 00 02 ";
    const std::string cut = "A0 00 00 00 00 03 00 00 00 00 04 ";
    const std::string dwell = "C0 10 00 00 00 00 0A ";
    const std::string level = "C2 01 00 ";
    const std::string levelAlt = "C1 00 40 ";
    struct Case {
        const char *name;
        std::string stream;
        Lines moves;
    };
    // The leading digit is the kind: 0 Travel, 1 Cut, 2 Dot, 3 PowerCut, 4 PowerCutAlt. A power
    // cut's offset is that of its level packet, not of the move: level + cut gives 01 00 = 128 at
    // @0, and with two levels the later one counts, at @3. Stray bytes do not part a travel from
    // its dwell, but a packet between them does.
    const Case cases[] = {
        {"travel last in the stream", travel, {"0 1,2 0 @0"}},
        {"travel then dwell", travel + dwell, {"2 1,2 10 @0"}},
        {"stray bytes between travel and dwell", travel + "7F 81 " + dwell, {"2 1,2 10 @0"}},
        {"dwell after a packet between", travel + "D0 " + dwell, {"0 1,2 0 @0"}},
        {"two travels", travel + travel, {"0 1,2 0 @0", "0 1,2 0 @11"}},
        {"travel then cut", travel + cut, {"0 1,2 0 @0", "1 3,4 0 @11"}},
        {"level sets the cut after it", level + cut, {"3 3,4 128 @0"}},
        {"the second of two levels counts", level + levelAlt + cut, {"4 3,4 64 @3"}},
        {"level before a travel sets nothing", level + travel + cut, {"0 1,2 0 @3", "1 3,4 0 @14"}},
        {"level last in the stream", cut + level, {"1 3,4 0 @0"}},
    };
    for (const Case &c : cases) {
        const Bytes stream = hex(c.stream);
        std::vector<qmwire::Move> read;
        // A travel move can't be reported until what follows shows whether it is a Dot, so a
        // travel at the very end has to be delivered when the stream runs out.
        qmwire::readMoves(stream, [&read](const qmwire::Move &m) { read.push_back(m); });
        // Both paths are held to the same written list rather than to each other, so an error they
        // share still fails.
        EXPECT_EQ(listing(read), c.moves) << c.name;
        EXPECT_EQ(listing(qmwire::moves(qmwire::decode(stream))), c.moves) << c.name;
    }
}

// --- Round trip: random records through QM_MoveTo and back -------------------

// The library's real-to-integer rule, written out again independently.
int32_t quantise(double value, double scale) { return static_cast<int32_t>(value * scale + 0.5); }

TEST(RoundTrip, RandomRecordsComeBackQuantised)
{
    // A fixed seed makes a failure repeatable with the same standard library.
    std::mt19937 random(20261216);
    // Goes past both ends of the valid kinds, 0 to 4, to cover -1, 5 and 6, which are expected
    // back as Cut.
    std::uniform_int_distribution<int> kindOf(-1, 6);
    std::uniform_real_distribution<double> coordinate(-500.0, 500.0);
    // Reaches below 0 and above 255 on purpose. 300 is capped to 255 and sent as 16320; -10
    // becomes -639, which leaves 15745 in 14 bits.
    std::uniform_real_distribution<double> level(-10.0, 300.0);
    // Starts below zero to reach the shortest dwell, 10 millionths.
    std::uniform_real_distribution<double> dwell(-0.1, 2.0);
    std::uniform_int_distribution<int> digits(0, 4);

    for (int round = 0; round < 200; ++round) {
        std::vector<MoveRecord> records(400);
        for (MoveRecord &r : records) {
            r.kind = kindOf(random);
            // Coordinates with 0..4 decimals, and some with many.
            const double scale = std::pow(10.0, digits(random));
            r.x = std::round(coordinate(random) * scale) / scale;
            r.y = coordinate(random);
            r.value = r.kind == Dot ? dwell(random) : level(random);
        }
        // 18 bytes is the longest a record gets: an 11-byte travel move and a 7-byte dwell for a
        // Dot. A power cut needs 3 + 11 = 14.
        std::vector<uint8_t> stream(records.size() * 18);
        stream.resize(static_cast<std::size_t>(
            QM_MoveTo(records.data(), static_cast<uint32_t>(records.size()), stream.data())));

        const qmwire::Decoded decoded = qmwire::decode(stream);
        ASSERT_TRUE(decoded.strayBytes.empty());
        const std::vector<qmwire::Move> moves = qmwire::moves(decoded);
        // One move per record, in order, is what lets index k pair them below.
        ASSERT_EQ(moves.size(), records.size());
        for (std::size_t k = 0; k < records.size(); ++k) {
            const MoveRecord &r = records[k];
            const qmwire::Move &m = moves[k];
            // Adds the round and record number to any failure in this pass of the loop.
            SCOPED_TRACE("round " + std::to_string(round) + " record " + std::to_string(k));
            const int expectedKind = (r.kind >= Travel && r.kind <= PowerCutAlt) ? r.kind : Cut;
            EXPECT_EQ(m.kind, expectedKind);
            // The cast drops the fraction towards zero, so negative values round differently from
            // positive ones: 1.2 mm gives 1200, but -1.2 mm gives -1199.5 and so -1199.
            EXPECT_EQ(m.x, quantise(r.x, 1000.0));
            EXPECT_EQ(m.y, quantise(r.y, 1000.0));
            if (r.kind == Dot) {
                // A dwell of -0.1 quantises to -99999 and is raised to 10.
                EXPECT_EQ(m.level, std::max(quantise(r.value, 1e6), 10));
            } else if (r.kind == PowerCut || r.kind == PowerCutAlt) {
                // 14 bits as sent: a negative level wraps within them.
                EXPECT_EQ(m.level, quantise(std::min(r.value, 255.0), 64.0) & 0x3FFF);
            } else {
                // Travel, Cut and the out-of-range kinds were also given a random value, which
                // must not show up in the move.
                EXPECT_EQ(m.level, 0);
            }
        }
    }
}

}  // namespace
