#include "wire/burn_preview.h"

#include <QRgb>

#include <algorithm>
#include <cmath>

namespace qmwire {

namespace {

bool isCut(int kind)
{
    // Kinds 3 and 4 are the power cuts; any other burning kind reads back as a cut.
    return kind == 1 || kind == 3 || kind == 4;
}

int32_t powerOf(const Move &move)
{
    if (move.kind == 3 || move.kind == 4)
        return std::clamp(move.level, 0, kFullPowerLevel);
    return kFullPowerLevel;
}

// The pixel a machine coordinate (micrometres) falls on.
int toPixel(int32_t micrometres, double origin, double size, int pixels)
{
    const double pixel = (micrometres / 1000.0 - origin) * pixels / size;
    return static_cast<int>(std::clamp(std::lround(pixel), -(1L << 30), 1L << 30));
}

QRgb shade(int32_t tone)
{
    const auto mix = [tone](int kept, int burned) {
        return kept + (burned - kept) * tone / kFullPowerLevel;
    };
    return qRgb(mix(kKeptColour.red(), kBurnedColour.red()), mix(kKeptColour.green(), kBurnedColour.green()),
                mix(kKeptColour.blue(), kBurnedColour.blue()));
}

}  // namespace

BurnTones burnTones(const std::vector<Move> &moves, const RasterGeometry &geometry)
{
    BurnTones tones;
    if (!geometry.valid())
        return tones;
    tones.width = geometry.rasterWidth;
    tones.height = geometry.rasterHeight;
    tones.tone.assign(std::size_t(tones.width) * std::size_t(tones.height), 0);
    const auto burn = [&tones](int x, int y, int32_t power) {
        int32_t &tone = tones.tone[std::size_t(y) * std::size_t(tones.width) + std::size_t(x)];
        tone = std::max(tone, power);
    };

    int previousX = 0, previousY = 0;
    for (const Move &move : moves) {
        const int x = toPixel(move.x, geometry.originX, geometry.sealWidth, geometry.rasterWidth);
        const int y = toPixel(move.y, geometry.originY, geometry.sealHeight, geometry.rasterHeight);
        const bool onRaster = y >= 0 && y < tones.height;
        if (move.kind == 2 && onRaster && x >= 0 && x < tones.width) {
            burn(x, y, kFullPowerLevel);
        } else if (isCut(move.kind) && onRaster && y == previousY && x != previousX) {
            // From the start pixel up to the one before the end, clipped to the row.
            const int first = x > previousX ? previousX : x + 1;
            const int last = x > previousX ? x - 1 : previousX;
            const int32_t power = powerOf(move);
            for (int px = std::max(first, 0); px <= std::min(last, tones.width - 1); ++px)
                burn(px, y, power);
        }
        previousX = x;
        previousY = y;
    }
    return tones;
}

QImage renderBurnPreview(const std::vector<Move> &moves, const RasterGeometry &geometry)
{
    const BurnTones tones = burnTones(moves, geometry);
    if (tones.width == 0)
        return {};
    QImage image(tones.width + 2, tones.height + 2, QImage::Format_RGB32);
    image.fill(kOutlineColour);
    for (int y = 0; y < tones.height; ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y + 1)) + 1;
        for (int x = 0; x < tones.width; ++x)
            line[x] = shade(tones.at(x, y));
    }
    return image;
}

QImage renderBurnPreview(const std::vector<uint8_t> &bytes, const RasterGeometry &geometry)
{
    return renderBurnPreview(moves(decode(bytes)), geometry);
}

}  // namespace qmwire
