// Where the rasters put their moves: pixel moves, which a RecordSink maps to
// machine records (the window's move buffer, or a plain list when the job is
// built without the window); tests may look at the pixels themselves.
#pragma once

#include <functional>
#include <utility>

#include "QmParam.h"
#include "link/move_records.h"
#include "wire/raster_geometry.h"

namespace qm::link {

class PixelMoveSink {
public:
    virtual ~PixelMoveSink() = default;
    // A Travel (cut 0) or Cut (cut non-zero) to pixel (px, py).
    virtual void addPixelMove(int cut, int px, int py) = 0;
    // A move of the given MoveKind to pixel (px, py) with a power level 0..255.
    virtual void addPixelPowerMove(int kind, int px, int py, int power) = 0;
};

// Pixel moves as machine records, each pixel mapped by the raster's one
// geometry, handed on in order.
class RecordSink final : public PixelMoveSink {
public:
    using Append = std::function<void(const MoveRecord &record)>;
    RecordSink(const qmwire::RasterGeometry &geometry, Append append)
        : geometry_(geometry), append_(std::move(append))
    {
    }

    void addPixelMove(int cut, int px, int py) override
    {
        append_(moveTo(cut, geometry_.machineX(px), geometry_.machineY(py)));
    }
    void addPixelPowerMove(int kind, int px, int py, int power) override
    {
        append_(MoveRecord{.kind = kind,
                           .value = static_cast<double>(power),
                           .x = geometry_.machineX(px),
                           .y = geometry_.machineY(py)});
    }

private:
    qmwire::RasterGeometry geometry_;
    Append append_;
};

}  // namespace qm::link
