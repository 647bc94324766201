// The wire decoder: a byte stream to the machine (or from it), read back as
// the motion, parameter and document packets. Standard library only.
#include "wire/wire_decoder.h"

#include <cstdio>
#include <optional>
#include <utility>

namespace qmwire {

namespace {

constexpr bool isData(uint8_t byte) { return byte < 0x80; }

// A long field: the low 32 bits of the five 7-bit groups. For the signed
// fields of the motion packets this is the value (its three sign bits are dropped); for
// the unsigned ones of the parameter packets it is the 32-bit pattern.
int32_t longAt(const uint8_t *p)
{
    uint32_t value = 0;
    for (int k = 0; k < 5; ++k)
        value = (value << 7) | (p[k] & 0x7Fu);
    return static_cast<int32_t>(value);
}

int32_t shortAt(const uint8_t *p)
{
    return static_cast<int32_t>(((p[0] & 0x7Fu) << 7) | (p[1] & 0x7Fu));
}

constexpr int32_t kEditionParam = 767;

class Reader {
public:
    Reader(const uint8_t *data, std::size_t size) : d_(data), n_(size) {}

    // Tries to read one packet at offset i (a command byte). Returns its
    // length, or 0 when no complete known packet starts there.
    std::size_t packetAt(std::size_t i, Packet &p) const
    {
        p.code = d_[i];
        switch (p.code) {
        case 0x80:
        case 0xA0: return moveAt(i, p);
        case 0x9E:
        case 0x9F:
        case 0xBE:
        case 0xBF: return soloMoveAt(i, p);
        case 0xC0: return powerAt(i, p);
        case 0xC1:
        case 0xC2: return powerLevelAt(i, p);
        case 0xC5: return speedAt(i, p);
        case 0xCD: return groupModeAt(i, p);
        case 0xD0:
        case 0xD1: return processAt(i, p);
        case 0xD4: return paramAt(i, p);
        case 0xE0: return groupEndOrParamsAt(i, p);
        case 0xE1: return documentAt(i, p);
        default: return 0;
        }
    }

private:
    // count bytes from `from` on lie in the stream and are all data bytes.
    bool data(std::size_t from, std::size_t count) const
    {
        if (from > n_ || count > n_ - from)
            return false;
        for (std::size_t k = from; k < from + count; ++k)
            if (!isData(d_[k]))
                return false;
        return true;
    }

    // The sub-code after the command byte, or false when there is none.
    bool subAt(std::size_t i, Packet &p) const
    {
        if (!data(i + 1, 1))
            return false;
        p.sub = d_[i + 1];
        return true;
    }

    // A name up to and including its zero, from `from` on, with shift codes
    // applied; the end of the name's zero, or 0 if a command byte or the end
    // of the stream comes first.
    std::size_t nameAt(std::size_t from, std::string &name) const
    {
        uint8_t shift = 0;
        for (std::size_t k = from; k < n_; ++k) {
            const uint8_t b = d_[k];
            if (!isData(b))
                return 0;
            if (b == 0x00)
                return k + 1;
            if (b == 0x0F)
                shift = 0x80;
            else if (b == 0x0E)
                shift = 0;
            else
                name.push_back(static_cast<char>(b | shift));
        }
        return 0;
    }

    // 80 / A0 X Y
    std::size_t moveAt(std::size_t i, Packet &p) const
    {
        if (!data(i + 1, 10))
            return 0;
        p.command = p.code == 0x80 ? Command::TravelMove : Command::CutMove;
        p.x = longAt(d_ + i + 1);
        p.y = longAt(d_ + i + 6);
        return 11;
    }

    // 9E/9F/BE/BF axis P
    std::size_t soloMoveAt(std::size_t i, Packet &p) const
    {
        if (!data(i + 1, 6))
            return 0;
        p.command = Command::SoloMove;
        p.axis = d_[i + 1];
        p.x = longAt(d_ + i + 2);
        return 7;
    }

    // C0 00 00 00, C0 01 L, C0 02 H, C0 10 D
    std::size_t powerAt(std::size_t i, Packet &p) const
    {
        if (!subAt(i, p))
            return 0;
        switch (p.sub) {
        case 0x00:
            if (!data(i + 2, 2) || d_[i + 2] != 0 || d_[i + 3] != 0)
                return 0;
            p.command = Command::PowersOff;
            return 4;
        case 0x01:
        case 0x02:
            if (!data(i + 2, 2))
                return 0;
            p.command = p.sub == 0x01 ? Command::LowPower : Command::HighPower;
            p.value = shortAt(d_ + i + 2);
            return 4;
        case 0x10:
            if (!data(i + 2, 5))
                return 0;
            p.command = Command::Dwell;
            p.value = longAt(d_ + i + 2);
            return 7;
        default:
            return 0;
        }
    }

    // C1 V / C2 V
    std::size_t powerLevelAt(std::size_t i, Packet &p) const
    {
        if (!data(i + 1, 2))
            return 0;
        p.command = p.code == 0xC2 ? Command::PowerLevel : Command::PowerLevelAlt;
        p.value = shortAt(d_ + i + 1);
        return 3;
    }

    // C5 02 S, C5 00 00
    std::size_t speedAt(std::size_t i, Packet &p) const
    {
        if (!subAt(i, p))
            return 0;
        if (p.sub == 0x02 && data(i + 2, 5)) {
            p.command = Command::Speed;
            p.value = longAt(d_ + i + 2);
            return 7;
        }
        if (p.sub == 0x00 && data(i + 2, 1) && d_[i + 2] == 0) {
            p.command = Command::NoSpeed;
            return 3;
        }
        return 0;
    }

    // CD 01 c
    std::size_t groupModeAt(std::size_t i, Packet &p) const
    {
        if (!data(i + 1, 2) || d_[i + 1] != 0x01)
            return 0;
        p.command = Command::GroupMode;
        p.sub = 0x01;
        p.value = d_[i + 2];
        return 3;
    }

    // D0, D1 11 / D1 12, D1 00
    std::size_t processAt(std::size_t i, Packet &p) const
    {
        if (p.code == 0xD0) {
            p.command = Command::ProcessEnd;
            return 1;
        }
        if (!subAt(i, p))
            return 0;
        if (p.sub == 0x11 || p.sub == 0x12) {
            p.command = Command::ProcessPrefix;
            return 2;
        }
        if (p.sub == 0x00) {
            p.command = Command::ProcessTrailer;
            return 2;
        }
        return 0;
    }

    // E0 00, E0 04 P1 P2 V1 V2
    std::size_t groupEndOrParamsAt(std::size_t i, Packet &p) const
    {
        if (!subAt(i, p))
            return 0;
        if (p.sub == 0x00) {
            p.command = Command::GroupEnd;
            return 2;
        }
        if (p.sub == 0x04 && data(i + 2, 14)) {
            p.command = Command::ProcessParams;
            p.param1 = shortAt(d_ + i + 2);
            p.param2 = shortAt(d_ + i + 4);
            p.value1 = longAt(d_ + i + 6);
            p.value2 = longAt(d_ + i + 11);
            return 16;
        }
        return 0;
    }

    // D4 00 N, D4 01 N V V / D4 01 N V, D4 01 05 7F text 00
    std::size_t paramAt(std::size_t i, Packet &p) const
    {
        if (!data(i + 1, 3))
            return 0;
        p.sub = d_[i + 1];
        p.value = shortAt(d_ + i + 2);
        if (p.sub == 0x00) {
            p.command = Command::ParamAsk;
            return 4;
        }
        if (p.sub != 0x01)
            return 0;
        if (p.value == kEditionParam)
            return editionTextAt(i, p);
        p.command = Command::ParamWrite;
        if (data(i + 4, 10)) {
            p.value1 = longAt(d_ + i + 4);
            p.value2 = longAt(d_ + i + 9);
            return 14;
        }
        if (data(i + 4, 5)) {
            p.value1 = longAt(d_ + i + 4);
            p.reply = true;
            return 9;
        }
        return 0;
    }

    // The edition text: up to its zero (taken) or the next command byte (not
    // taken); cut short by the end of the stream.
    std::size_t editionTextAt(std::size_t i, Packet &p) const
    {
        for (std::size_t k = i + 4; k < n_; ++k) {
            if (!isData(d_[k]) || d_[k] == 0) {
                p.command = Command::EditionText;
                p.reply = true;
                p.text.assign(reinterpret_cast<const char *>(d_ + i + 4), k - (i + 4));
                return (d_[k] == 0 ? k + 1 : k) - i;
            }
        }
        return 0;
    }

    // E1 00 N N, E1 01 N (name 00), E1 02 00 01 E0 01 name 00 document
    std::size_t documentAt(std::size_t i, Packet &p) const
    {
        if (!subAt(i, p))
            return 0;
        switch (p.sub) {
        case 0x00:
            if (!data(i + 2, 4))
                return 0;
            p.command = Command::DocDelete;
            p.value = p.value1 = shortAt(d_ + i + 2);
            p.value2 = shortAt(d_ + i + 4);
            return 6;
        case 0x01:
            return docNameAt(i, p);
        case 0x02:
            return downloadAt(i, p);
        default:
            return 0;
        }
    }

    std::size_t docNameAt(std::size_t i, Packet &p) const
    {
        if (!data(i + 2, 2))
            return 0;
        p.command = Command::DocNameAsk;
        p.value = shortAt(d_ + i + 2);
        if (i + 4 >= n_ || !isData(d_[i + 4]))
            return 4;  // the request
        const std::size_t end = nameAt(i + 4, p.text);
        if (end == 0)
            return 0;
        p.reply = true;
        return end - i;
    }

    std::size_t downloadAt(std::size_t i, Packet &p) const
    {
        if (n_ - i < 6 || d_[i + 2] != 0x00 || d_[i + 3] != 0x01 || d_[i + 4] != 0xE0 || d_[i + 5] != 0x01)
            return 0;
        const std::size_t end = nameAt(i + 6, p.text);
        if (end == 0)
            return 0;
        p.command = Command::DocDownload;
        p.value = 1;
        p.data.assign(d_ + end, d_ + n_);
        return n_ - i;
    }

    const uint8_t *d_;
    std::size_t n_;
};

// The kinds of Move.
constexpr int kTravel = 0, kCut = 1, kDot = 2, kPowerCut = 3, kPowerCutAlt = 4;

// Folds packets into moves as they come: a travel waits for a dwell that
// makes it a dot, a power level for the cut it sets.
class MoveFolder {
public:
    explicit MoveFolder(const std::function<void(const Move &)> &onMove) : onMove_(onMove) {}

    void add(const Packet &p)
    {
        if (waiting_ && completesWaiting(p))
            return;
        switch (p.command) {
        case Command::TravelMove:
        case Command::PowerLevel:
        case Command::PowerLevelAlt:
            waiting_ = Waiting{p.command, p.x, p.y, p.value, p.offset};
            break;
        case Command::CutMove:
            onMove_({kCut, p.x, p.y, 0, p.offset});
            break;
        default:
            break;
        }
    }

    // The end of the stream: a travel still waiting is a plain travel.
    void finish()
    {
        if (waiting_ && waiting_->command == Command::TravelMove)
            onMove_({kTravel, waiting_->x, waiting_->y, 0, waiting_->offset});
        waiting_.reset();
    }

private:
    struct Waiting {
        Command command;
        int32_t x, y, value;
        std::size_t offset;
    };

    // Settles the waiting packet with the next one; true if that one is used up.
    bool completesWaiting(const Packet &p)
    {
        const Waiting w = *waiting_;
        waiting_.reset();
        if (w.command == Command::TravelMove) {
            if (p.command == Command::Dwell) {
                onMove_({kDot, w.x, w.y, p.value, w.offset});
                return true;
            }
            onMove_({kTravel, w.x, w.y, 0, w.offset});
            return false;
        }
        if (p.command != Command::CutMove)
            return false;  // a power level that sets no cut
        onMove_({w.command == Command::PowerLevel ? kPowerCut : kPowerCutAlt, p.x, p.y, w.value, w.offset});
        return true;
    }

    const std::function<void(const Move &)> &onMove_;
    std::optional<Waiting> waiting_;
};

// label, then text in quotes with escapes for what is not printable ASCII.
std::string quoted(const char *label, const std::string &text)
{
    std::string out = label;
    out += '"';
    for (const char ch : text) {
        const auto b = static_cast<unsigned char>(ch);
        if (b == '"' || b == '\\') {
            out += '\\';
            out += ch;
        } else if (b >= 0x20 && b < 0x7F) {
            out += ch;
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", b);
            out += hex;
        }
    }
    out += '"';
    return out;
}

std::string format(const char *pattern, long long a = 0, long long b = 0, long long c = 0,
                   long long d = 0)
{
    char buffer[160];
    std::snprintf(buffer, sizeof buffer, pattern, a, b, c, d);
    return buffer;
}


std::string soloMoveDetails(const Packet &p)
{
    return format(" %02llX axis=%lld p=%lld um laser=", p.code, p.axis, p.x) + ((p.code & 0x20) ? "on" : "off") +
           ((p.code & 0x01) ? "" : " lowbit=clear");
}

// A 14-bit fraction of full power, and as a percentage.
std::string powerFractionDetails(const Packet &p)
{
    return format(" %lld/16384 (%lld.%02lld%%)", p.value, p.value * 100 / 16384, p.value * 10000 / 16384 % 100);
}

// A power level in 1/64 steps, and as a level.
std::string powerLevelDetails(const Packet &p)
{
    return format(" %lld/64 (level %lld.%02lld)", p.value, p.value / 64, p.value % 64 * 100 / 64);
}

std::string paramWriteDetails(const Packet &p)
{
    std::string text = format(" id=%lld value=%lld", p.value, static_cast<uint32_t>(p.value1));
    if (!p.reply)
        text += format(" value=%lld", static_cast<uint32_t>(p.value2));
    return text;
}

std::string docNameDetails(const Packet &p)
{
    std::string text = format(" id=%lld", p.value);
    if (p.reply)
        text += quoted(" name=", p.text);
    return text;
}

std::string downloadDetails(const Packet &p)
{
    return quoted(" name=", p.text) + format(" document=%lld bytes", static_cast<long long>(p.data.size()));
}

// What describe() prints after the command's name.
std::string details(const Packet &p)
{
    switch (p.command) {
    case Command::TravelMove:
    case Command::CutMove: return format(" x=%lld y=%lld um", p.x, p.y);
    case Command::SoloMove: return soloMoveDetails(p);
    case Command::LowPower:
    case Command::HighPower: return powerFractionDetails(p);
    case Command::Dwell: return format(" %lld millionths", p.value);
    case Command::PowerLevel:
    case Command::PowerLevelAlt: return powerLevelDetails(p);
    case Command::Speed: return format(" %lld thousandths", p.value);
    case Command::GroupMode: return format(" code=%02llX", p.value);
    case Command::ProcessPrefix: return format(" %02llX", p.sub);
    case Command::ProcessParams:
        return format(" p1=%lld p2=%lld v1=%lld v2=%lld", p.param1, p.param2, p.value1, p.value2);
    case Command::ParamAsk: return format(" id=%lld", p.value);
    case Command::ParamWrite: return paramWriteDetails(p);
    case Command::EditionText: return quoted(" ", p.text);
    case Command::DocDelete: return format(" id=%lld id=%lld", p.value1, p.value2);
    case Command::DocNameAsk: return docNameDetails(p);
    case Command::DocDownload: return downloadDetails(p);
    case Command::PowersOff:
    case Command::NoSpeed:
    case Command::ProcessEnd:
    case Command::ProcessTrailer:
    case Command::GroupEnd: break;
    }
    return {};
}

}  // namespace

void readPackets(const uint8_t *data, std::size_t size, const std::function<void(Packet &&)> &onPacket,
                 const std::function<void(std::size_t)> &onStray)
{
    if (data == nullptr)
        size = 0;
    const Reader reader(data, size);
    std::size_t i = 0;
    while (i < size) {
        Packet packet;
        const std::size_t length = isData(data[i]) ? 0 : reader.packetAt(i, packet);
        if (length == 0) {
            if (onStray)
                onStray(i);
            ++i;
            continue;
        }
        packet.offset = i;
        packet.length = length;
        onPacket(std::move(packet));
        i += length;
    }
}

Decoded decode(const uint8_t *data, std::size_t size)
{
    Decoded decoded;
    readPackets(
        data, size, [&decoded](Packet &&packet) { decoded.packets.push_back(std::move(packet)); },
        [&decoded](std::size_t offset) { decoded.strayBytes.push_back(offset); });
    return decoded;
}

const char *commandName(Command command)
{
    switch (command) {
    case Command::TravelMove: return "TravelMove";
    case Command::CutMove: return "CutMove";
    case Command::SoloMove: return "SoloMove";
    case Command::PowersOff: return "PowersOff";
    case Command::LowPower: return "LowPower";
    case Command::HighPower: return "HighPower";
    case Command::Dwell: return "Dwell";
    case Command::PowerLevelAlt: return "PowerLevelAlt";
    case Command::PowerLevel: return "PowerLevel";
    case Command::Speed: return "Speed";
    case Command::NoSpeed: return "NoSpeed";
    case Command::GroupMode: return "GroupMode";
    case Command::ProcessEnd: return "ProcessEnd";
    case Command::ProcessPrefix: return "ProcessPrefix";
    case Command::ProcessTrailer: return "ProcessTrailer";
    case Command::ProcessParams: return "ProcessParams";
    case Command::GroupEnd: return "GroupEnd";
    case Command::ParamAsk: return "ParamAsk";
    case Command::ParamWrite: return "ParamWrite";
    case Command::EditionText: return "EditionText";
    case Command::DocDelete: return "DocDelete";
    case Command::DocNameAsk: return "DocNameAsk";
    case Command::DocDownload: return "DocDownload";
    }
    return "Unknown";
}

std::string describe(const Packet &p)
{
    std::string line = commandName(p.command);
    if (p.reply && p.command != Command::EditionText)
        line += " reply";
    return line + details(p);
}

std::vector<Move> moves(const Decoded &decoded)
{
    std::vector<Move> result;
    const std::function<void(const Move &)> keep = [&result](const Move &move) { result.push_back(move); };
    MoveFolder folder(keep);
    for (const Packet &packet : decoded.packets)
        folder.add(packet);
    folder.finish();
    return result;
}

void readMoves(const uint8_t *data, std::size_t size, const std::function<void(const Move &)> &onMove)
{
    MoveFolder folder(onMove);
    readPackets(data, size, [&folder](Packet &&packet) { folder.add(packet); }, {});
    folder.finish();
}

}  // namespace qmwire
