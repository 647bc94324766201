// A move sink that keeps what the rasters append, for comparison with tables.
#pragma once

#include <ostream>
#include <vector>

#include "QmParam.h"
#include "link/move_sink.h"

namespace sealtest {

struct PixelMove {
    int kind = Travel;
    int x = 0;
    int y = 0;
    int power = 0;
    // Compares all four fields, so a table entry must give the power as well, 0 for moves without
    // one.
    bool operator==(const PixelMove &) const = default;
};

// GoogleTest prints moves through this when a comparison fails.
inline std::ostream &operator<<(std::ostream &out, const PixelMove &move)
{
    static const char *const names[] = {"Travel", "Cut", "Dot", "PowerCut", "PowerCutAlt"};
    // The names are indexed by kind and must keep the order of its values; anything outside 0 to 4
    // prints as "?".
    out << (move.kind >= 0 && move.kind <= 4 ? names[move.kind] : "?") << "(" << move.x << "," << move.y;
    if (move.kind == PowerCut)
        out << " p" << move.power;
    return out << ")";
}

class RecordingSink : public qm::link::PixelMoveSink {
public:
    std::vector<PixelMove> moves;
    // Any non-zero cut is stored as the one kind Cut.
    void addPixelMove(int cut, int px, int py) override { moves.push_back({cut ? Cut : Travel, px, py, 0}); }
    void addPixelPowerMove(int kind, int px, int py, int power) override
    {
        moves.push_back({kind, px, py, power});
    }
};

}  // namespace sealtest
