// The encoder's inverse: a byte stream to the machine, read back as packets.
// Used by the tests of every subsystem and by the qmwire tool.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace qmwire {

enum class Command {
    TravelMove,     // 80 X Y
    CutMove,        // A0 X Y
    SoloMove,       // 9E/9F/BE/BF axis P
    PowersOff,      // C0 00 00 00
    LowPower,       // C0 01 L
    HighPower,      // C0 02 H
    Dwell,          // C0 10 D
    PowerLevelAlt,  // C1 V
    PowerLevel,     // C2 V
    Speed,          // C5 02 S
    NoSpeed,        // C5 00 00
    GroupMode,      // CD 01 c
    ProcessEnd,     // D0
    ProcessPrefix,  // D1 11 / D1 12
    ProcessTrailer, // D1 00
    ProcessParams,  // E0 04 P1 P2 V1 V2
    GroupEnd,       // E0 00
    ParamAsk,       // D4 00 N
    ParamWrite,     // D4 01 N V V (to the machine) or D4 01 N V (reply)
    EditionText,    // D4 01 05 7F text 00
    DocDelete,      // E1 00 N N
    DocNameAsk,     // E1 01 N (request) or E1 01 N name 00 (reply)
    DocDownload,    // E1 02 00 01 E0 01 name 00 document...
};

// One packet. Fields not named for a command stay 0 / empty.
//   TravelMove, CutMove  x, y (long fields, signed)
//   SoloMove             code (9E/9F/BE/BF), axis, x = position (long, signed)
//   PowersOff            sub 00, value 0
//   LowPower, HighPower  sub 01 / 02, value = 14-bit fraction 0..16383
//   Dwell                sub 10, value = dwell in millionths (long, signed)
//   PowerLevel(Alt)      value = the 14 bits as sent, 0..16383 (a negative
//                        level -n*64 shows as 16384 - n*64)
//   Speed                sub 02, value = speed in thousandths (long, signed)
//   NoSpeed              sub 00, value 0
//   GroupMode            sub 01, value = mode code
//   ProcessPrefix        sub 11 / 12;  ProcessTrailer, GroupEnd: sub 00
//   ProcessParams        sub 04, param1, param2 (short), value1, value2 (long, signed)
//   ParamAsk             sub 00, value = parameter number (767: the edition)
//   ParamWrite           sub 01, value = number, value1 = V (the 32-bit
//                        pattern); to the machine (length 14) value2 = the
//                        second copy of V; a reply (length 9) has reply = true
//   EditionText          sub 01, value 767, text (without its zero), reply = true
//   DocDelete            sub 00, value = value1 = first number, value2 = second
//   DocNameAsk           sub 01, value = number; a reply (name and zero
//                        follow) has reply = true and the name in text
//   DocDownload          sub 02, value = the fixed number 1, text = name,
//                        data = document bytes
struct Packet {
    Command command{};
    std::size_t offset = 0;  // of the command byte in the stream
    std::size_t length = 0;  // bytes, command byte included
    uint8_t code = 0;        // the command byte
    uint8_t sub = 0;         // the sub-code, where the command has one
    // Decoded fields; which are meaningful depends on the command.
    int32_t x = 0, y = 0;    // micrometres (moves); y unused for SoloMove
    int32_t axis = 0;        // SoloMove
    int32_t value = 0;       // 14-bit power fraction, power level (1/64 steps),
                             // dwell (millionths), speed (thousandths), mode code,
                             // parameter or document number
    int32_t param1 = 0, param2 = 0;  // ProcessParams small parameters
    int32_t value1 = 0, value2 = 0;  // ProcessParams scaled values; ParamWrite values
    std::string text;        // names and edition text, shift codes applied
    std::vector<uint8_t> data;  // DocDownload document bytes
    bool reply = false;      // the machine's reply form (ParamWrite, EditionText, DocNameAsk)
};

// The name of a command as describe() prints it ("TravelMove", ...).
const char *commandName(Command command);

struct Decoded {
    std::vector<Packet> packets;
    std::vector<std::size_t> strayBytes;  // offsets of bytes that belong to no packet
};

// Splits a stream into packets. Bytes that start no known packet, and the
// bytes of a packet cut short by the end of the stream, are reported as stray.
// Every data field must be a data byte (00..7F) and every fixed byte must be
// as the protocol defines it; a packet broken by a command byte is stray up to that
// byte, and decoding goes on there.
// Where the protocol itself is ambiguous:
//   - D4 01 N followed by two long fields is a ParamWrite (14 bytes), by one
//     a reply (9 bytes); D4 01 05 7F is always the edition text, up to its zero
//     (taken), the next command byte (not taken) or the end (cut short).
//   - E1 01 N followed by a data byte is a name reply, which must end in 00
//     before the next command byte; otherwise it is the 4-byte request.
//   - A download carries no length: its document runs to the end of the stream.
//   - Name shift state starts unshifted at every packet.
Decoded decode(const uint8_t *data, std::size_t size);
inline Decoded decode(const std::vector<uint8_t> &bytes) { return decode(bytes.data(), bytes.size()); }

// decode() without the lists: reads the stream once, front to back, and hands
// each packet to onPacket (which may take it over) and the offset of each
// stray byte to onStray (which may be empty), in stream order.
void readPackets(const uint8_t *data, std::size_t size, const std::function<void(Packet &&)> &onPacket,
                 const std::function<void(std::size_t)> &onStray);

// One line of text for a packet, as the qmwire tool prints it.
std::string describe(const Packet &packet);

// The moves of a stream with their power and dwell folded in, in stream order:
// C2/C1 + A0 -> PowerCut/PowerCutAlt with level, 80 + C0 10 -> Dot with dwell.
// Folding takes the next packet only (stray bytes in between do not matter);
// a C2/C1 not followed by A0 and a C0 10 not preceded by 80 give no move.
// Other packets (SoloMove included) are not moves. A record of any other
// kind is encoded as a cut move and so reads back as Cut.
struct Move {
    int kind = 0;        // a MoveKind value: Travel 0, Cut 1, Dot 2, PowerCut 3, PowerCutAlt 4
    int32_t x = 0, y = 0;  // micrometres
    int32_t level = 0;   // PowerCut(Alt): 1/64 level steps; Dot: dwell in millionths
    std::size_t offset = 0;  // of its first packet in the stream
};
std::vector<Move> moves(const Decoded &decoded);

// moves(decode(...)) without the lists: each move is handed to onMove as soon
// as the stream has been read far enough to know it, so a long job is read in
// one pass with no packet kept.
void readMoves(const uint8_t *data, std::size_t size, const std::function<void(const Move &)> &onMove);
inline void readMoves(const std::vector<uint8_t> &bytes, const std::function<void(const Move &)> &onMove)
{
    readMoves(bytes.data(), bytes.size(), onMove);
}

}  // namespace qmwire
