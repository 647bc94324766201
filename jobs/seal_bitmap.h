// Seal image files: 1-bit BMP files whose two resolution fields carry the
// image's resolution in dots per inch and the edge inset in pixels, and the
// packed bit rows that the rasters read (a set bit is a burned pixel).
#pragma once

#include <QImage>
#include <QImageReader>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <optional>

namespace qm::jobs {

// Where the seal-design program stores its two values in the BMP header
// (32-bit little-endian signed integers).
constexpr int kDpiOffset = 38;
constexpr int kInsetOffset = 42;

// Millimetres in an inch: a length of pixels at a resolution in millimetres.
constexpr double kMillimetresPerInch = 25.4;
constexpr double pixelsToMillimetres(double pixels, int32_t dpi)
{
    return pixels * kMillimetresPerInch / dpi;
}

// A seal's width, height and edge inset in millimetres.
struct SealSize {
    double width = 0;
    double height = 0;
    double edgeInset = 0;
};

// A seal as its image gives it: its width, height and edge inset in pixels
// and the resolution that makes millimetres of them. Named members, so that
// no call mixes up the inset and the resolution.
struct SealPixels {
    int64_t width = 0;
    int64_t height = 0;
    int64_t edgeInset = 0;
    int32_t dpi = 0;  // dots per inch
};

// The size of the seal in millimetres, or nothing when the resolution gives
// no usable size (0 or below).
constexpr std::optional<SealSize> sealSizeOf(const SealPixels &seal)
{
    if (seal.dpi <= 0)
        return std::nullopt;
    return SealSize{pixelsToMillimetres(double(seal.width), seal.dpi),
                    pixelsToMillimetres(double(seal.height), seal.dpi),
                    pixelsToMillimetres(double(seal.edgeInset), seal.dpi)};
}

// Why a resolution cannot be used: it must be above 0.
QString dpiRefusal(int32_t dpi);
// Why the image reader could not read a file, in the operator's words; a
// case without its own words keeps the reader's text after them.
QString imageReaderRefusal(QImageReader::ImageReaderError error, const QString &readerText);

// Resolution and inset written into every file taken from the import folder.
constexpr int32_t kImportDpi = 800;
constexpr int32_t kImportInsetPx = 0;

struct SealImageHeader {
    int32_t dpi = 0;      // dots per inch, both axes
    int32_t insetPx = 0;  // edge inset of the measuring buttons, pixels
};

// A seal image read from its file, or why the file was refused.
struct SealImage {
    SealImageHeader header;
    QImage bits;    // as burnedBits() gives it
    QString sha256;  // hex digest of the file's bytes as they were read; empty when refused
    QString error;  // for the operator; empty when the file was accepted
    bool ok() const { return error.isEmpty(); }
};

// Reads a seal image file. Refuses, with the reason, a file that cannot be
// read, is not a BMP, is shorter than its header says, is not 1 bit per
// pixel, has a dpi of 0 or below, or is larger than the image reader allows.
SealImage loadSealImage(const QString &path);

// A pixel of this colour stays standing on the seal face.
bool isKeptColour(QRgb colour);

// The image as 1 bit per pixel, each pixel decided by its own colour (dark
// kept, light burned): Format_Mono with colour 0 black and colour 1 white, so
// a set bit is a burned pixel. An image already in that form is shared, not
// copied.
QImage burnedBits(const QImage &image);

// Rows of packed bits, the leftmost pixel in the most significant bit.
struct PackedBits {
    const uint8_t *data = nullptr;
    std::ptrdiff_t bytesPerRow = 0;
    int width = 0;
    int height = 0;

    const uint8_t *row(int y) const { return data + y * bytesPerRow; }
    bool isSet(int x, int y) const { return (row(y)[x >> 3] >> (7 - (x & 7))) & 1; }
};

// The rows of a Format_Mono image (for example one from burnedBits()).
PackedBits packedBits(const QImage &monoImage);

// The size that a BMP file's header states for the whole file (bytes 2..5),
// or nothing while the file is too short to hold it or cannot be read. A file
// that does not begin with the BMP signature states nothing that waiting
// could fulfil: 0.
std::optional<qint64> statedBitmapSize(const QString &path);

// Writes the import resolution and inset into bytes 38..45 of an existing
// bitmap file, little-endian. The file is never created, grown or truncated;
// a file without a BMP signature and a 40-byte info header is left as it is.
enum class StampResult { Stamped, CannotOpen, NotABitmap, WriteFailed };
StampResult stampImportHeader(const QString &path);

}  // namespace qm::jobs
