// Where a raster lies on the machine: its size in pixels, the millimetres it
// spans and its top-left corner. The one mapping between raster pixels and
// machine millimetres, for the job's moves and for the preview that reads
// them back.
#pragma once

namespace qmwire {

// Machine millimetres of a pixel along one axis, where rasterSize pixels span
// sealSize millimetres from origin. Multiply first, then divide, so that the
// far edge (pixel == rasterSize) lands exactly on origin + sealSize.
constexpr double pixelToMachine(int pixel, double sealSize, int rasterSize, double origin)
{
    return pixel * sealSize / rasterSize + origin;
}

// The inverse: the raster position (in pixels, not rounded) that machine
// millimetres fall on along one axis.
constexpr double machineToPixel(double millimetres, double sealSize, int rasterSize, double origin)
{
    return (millimetres - origin) * rasterSize / sealSize;
}

struct RasterGeometry {
    double originX = 0, originY = 0;       // top-left corner, mm
    double sealWidth = 0, sealHeight = 0;  // mm the raster spans
    int rasterWidth = 0, rasterHeight = 0; // pixels

    bool valid() const { return rasterWidth > 0 && rasterHeight > 0 && sealWidth > 0 && sealHeight > 0; }
    double machineX(int px) const { return pixelToMachine(px, sealWidth, rasterWidth, originX); }
    double machineY(int py) const { return pixelToMachine(py, sealHeight, rasterHeight, originY); }
    double pixelX(double mm) const { return machineToPixel(mm, sealWidth, rasterWidth, originX); }
    double pixelY(double mm) const { return machineToPixel(mm, sealHeight, rasterHeight, originY); }
    friend bool operator==(const RasterGeometry &, const RasterGeometry &) = default;
};

}  // namespace qmwire
