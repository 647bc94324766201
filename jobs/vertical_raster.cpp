#include "jobs/vertical_raster.h"

namespace qm::jobs {

RowDirection rasterVerticalRow(const uint8_t *bits, int width, int row, RowDirection direction,
                               link::PixelMoveSink &sink)
{
    const bool forward = direction == RowDirection::Forward;
    bool burning = false;
    int runLength = 0;
    sink.addPixelMove(0, forward ? 0 : width, row);
    for (int i = 0; i < width; ++i) {
        const int x = forward ? i : width - 1 - i;
        const bool burned = (bits[x >> 3] >> (7 - (x & 7))) & 1;
        if (burned == burning) {
            ++runLength;
            continue;
        }
        // A cut ends at the first kept pixel; a travel goes to the first burned one.
        sink.addPixelMove(burning ? 1 : 0, x, row);
        burning = burned;
        runLength = 1;
    }

    RowDirection next = forward ? RowDirection::Reverse : RowDirection::Forward;
    if (runLength > 0) {
        if (!burning && runLength == width)
            next = direction;  // nothing to burn: the head stays at this side
        else
            sink.addPixelMove(burning ? 1 : 0, forward ? width : -1, row);
    }
    return next;
}

}  // namespace qm::jobs
