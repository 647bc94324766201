// The burn preview: what a job's bytes cut, drawn at the raster's resolution
// from the moves the wire decoder reads back. Shared by the window and the
// qmwire tool.
#pragma once

#include <QColor>
#include <QImage>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "wire/raster_geometry.h"
#include "wire/wire_decoder.h"

namespace qmwire {

// Full power in the units of a move's level (1/64 steps of 0..255).
constexpr int32_t kFullPowerLevel = 255 * 64;

// For every raster pixel the strongest power that cut it: 0 where nothing
// cut, kFullPowerLevel for a plain cut, the level of a power cut (limited
// to 0..kFullPowerLevel). A cut from pixel a towards pixel b along a row
// burns a and every pixel before b; travel burns nothing; a dot burns its
// pixel. Moves off the raster are clipped.
struct BurnTones {
    int width = 0, height = 0;
    std::vector<int32_t> tone;  // row after row
    int32_t at(int x, int y) const { return tone[std::size_t(y) * std::size_t(width) + std::size_t(x)]; }
};
BurnTones burnTones(const std::vector<Move> &moves, const RasterGeometry &geometry);
// The same from a stream's bytes, burning each move as it is read.
BurnTones burnTones(const std::vector<uint8_t> &bytes, const RasterGeometry &geometry);

// The colours of the preview.
inline const QColor kKeptColour{0xF4, 0xEF, 0xE4};    // the seal face left standing
inline const QColor kBurnedColour{0x2A, 0x1E, 0x16};  // cut at full power
inline const QColor kOutlineColour{0xD0, 0x20, 0x20}; // the seal's edge

// The preview image: the raster with a one-pixel outline of the seal around
// it, so raster pixel (x, y) is image pixel (x + 1, y + 1). Each pixel's
// colour runs from kKeptColour (not cut) to kBurnedColour (full power) with
// its tone. A null image when the geometry is not valid.
QImage renderBurnPreview(const std::vector<Move> &moves, const RasterGeometry &geometry);
QImage renderBurnPreview(const std::vector<uint8_t> &bytes, const RasterGeometry &geometry);

}  // namespace qmwire
