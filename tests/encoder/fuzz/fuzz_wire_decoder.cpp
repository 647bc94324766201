// libFuzzer target: the wire decoder (wire/wire_decoder.h) on any stream.
// Packets and stray bytes tile the stream exactly, in order, and every packet
// can be described and folded into moves.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "wire/wire_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, std::size_t size)
{
    const qmwire::Decoded decoded = qmwire::decode(data, size);
    std::size_t at = 0;
    std::size_t packet = 0;
    std::size_t stray = 0;
    while (at < size) {
        if (packet < decoded.packets.size() && decoded.packets[packet].offset == at) {
            const qmwire::Packet &p = decoded.packets[packet++];
            if (p.length == 0 || p.length > size - at || p.code != data[at] || data[at] < 0x80)
                std::abort();
            if (qmwire::describe(p).empty())
                std::abort();
            at += p.length;
        } else if (stray < decoded.strayBytes.size() && decoded.strayBytes[stray] == at) {
            ++stray;
            ++at;
        } else {
            std::abort();  // a byte that is neither in a packet nor stray
        }
    }
    if (packet != decoded.packets.size() || stray != decoded.strayBytes.size())
        std::abort();
    if (qmwire::moves(decoded).size() > decoded.packets.size())
        std::abort();
    return 0;
}
