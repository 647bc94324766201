/*
 * Each function here ignores its arguments and returns an empty result.
 */
#include "wire_decoder.h"

namespace qmwire {
Decoded decode(const uint8_t *, std::size_t) { return {}; }
std::string describe(const Packet &) { return {}; }
std::vector<Move> moves(const Decoded &) { return {}; }
}  // namespace qmwire
