#include "wire/burn_preview.h"

#include <QRgb>

#include <algorithm>
#include <cmath>
#include <utility>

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

// The whole pixel nearest to a raster position; positions far off the raster
// are held where an int still holds them.
int nearestPixel(double pixel)
{
    return static_cast<int>(std::clamp(std::lround(pixel), -(1L << 30), 1L << 30));
}

// Burns moves one after another into a blank raster: each move is drawn
// from where the one before it ended.
class ToneBurner {
public:
    explicit ToneBurner(const RasterGeometry &geometry) : geometry_(geometry)
    {
        if (!geometry.valid())
            return;
        tones_.width = geometry.rasterWidth;
        tones_.height = geometry.rasterHeight;
        tones_.tone.assign(std::size_t(tones_.width) * std::size_t(tones_.height), 0);
    }

    void burn(const Move &move)
    {
        // Moves are in micrometres.
        const int x = nearestPixel(geometry_.pixelX(move.x / 1000.0));
        const int y = nearestPixel(geometry_.pixelY(move.y / 1000.0));
        const bool onRaster = y >= 0 && y < tones_.height;
        if (move.kind == 2 && onRaster && x >= 0 && x < tones_.width) {
            burnPixel(x, y, kFullPowerLevel);
        } else if (isCut(move.kind) && onRaster && y == previousY_ && x != previousX_) {
            // From the start pixel up to the one before the end, clipped to the row.
            const int first = x > previousX_ ? previousX_ : x + 1;
            const int last = x > previousX_ ? x - 1 : previousX_;
            const int32_t power = powerOf(move);
            for (int px = std::max(first, 0); px <= std::min(last, tones_.width - 1); ++px)
                burnPixel(px, y, power);
        }
        previousX_ = x;
        previousY_ = y;
    }

    BurnTones take() { return std::move(tones_); }

private:
    void burnPixel(int x, int y, int32_t power)
    {
        int32_t &tone = tones_.tone[std::size_t(y) * std::size_t(tones_.width) + std::size_t(x)];
        tone = std::max(tone, power);
    }

    const RasterGeometry geometry_;
    BurnTones tones_;
    int previousX_ = 0, previousY_ = 0;
};

// A tone's colour, from kKeptColour (0) to kBurnedColour (kFullPowerLevel).
class Shader {
public:
    QRgb operator()(int32_t tone) const
    {
        const auto mix = [tone](int kept, int burned) { return kept + (burned - kept) * tone / kFullPowerLevel; };
        return qRgb(mix(kept_[0], burned_[0]), mix(kept_[1], burned_[1]), mix(kept_[2], burned_[2]));
    }

private:
    // The colours' channels, read once rather than for every pixel.
    const int kept_[3] = {kKeptColour.red(), kKeptColour.green(), kKeptColour.blue()};
    const int burned_[3] = {kBurnedColour.red(), kBurnedColour.green(), kBurnedColour.blue()};
};

QImage imageOf(const BurnTones &tones)
{
    if (tones.width == 0)
        return {};
    QImage image(tones.width + 2, tones.height + 2, QImage::Format_RGB32);
    image.fill(kOutlineColour);
    const Shader shade;
    for (int y = 0; y < tones.height; ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y + 1)) + 1;
        const int32_t *row = tones.tone.data() + std::size_t(y) * std::size_t(tones.width);
        std::transform(row, row + tones.width, line, shade);
    }
    return image;
}

}  // namespace

BurnTones burnTones(const std::vector<Move> &moves, const RasterGeometry &geometry)
{
    ToneBurner burner(geometry);
    if (geometry.valid())
        for (const Move &move : moves)
            burner.burn(move);
    return burner.take();
}

BurnTones burnTones(const std::vector<uint8_t> &bytes, const RasterGeometry &geometry)
{
    ToneBurner burner(geometry);
    if (geometry.valid())
        readMoves(bytes, [&burner](const Move &move) { burner.burn(move); });
    return burner.take();
}

QImage renderBurnPreview(const std::vector<Move> &moves, const RasterGeometry &geometry)
{
    return imageOf(burnTones(moves, geometry));
}

QImage renderBurnPreview(const std::vector<uint8_t> &bytes, const RasterGeometry &geometry)
{
    return imageOf(burnTones(bytes, geometry));
}

}  // namespace qmwire
