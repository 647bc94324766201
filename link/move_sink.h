// Where the rasters put their moves: the main window's move buffer in the
// program, a plain list in tests.
#pragma once

namespace qm::link {

class PixelMoveSink {
public:
    virtual ~PixelMoveSink() = default;
    // A Travel (cut 0) or Cut (cut non-zero) to pixel (px, py).
    virtual void addPixelMove(int cut, int px, int py) = 0;
    // A move of the given MoveKind to pixel (px, py) with a power level 0..255.
    virtual void addPixelPowerMove(int kind, int px, int py, int power) = 0;
};

}  // namespace qm::link
