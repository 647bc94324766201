/*
 * Builds 1-bit BMP images in memory and saves byte vectors to disk. A predicate over pixels is
 * first turned into rows of text, and those rows are then encoded as headers, a two-entry palette
 * and packed pixel data. Writing to disk is a separate step, so a test can alter the bytes in
 * between.
 */
#include "support/bmp_writer.h"

#include <fstream>

namespace qmtest {

namespace {

void putLittleEndian(std::vector<uint8_t> &out, uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

}  // namespace

std::vector<uint8_t> bmpOfPicture(const std::vector<std::string> &picture, const BmpOptions &options)
{
    const int height = static_cast<int>(picture.size());
    const int width = height > 0 ? static_cast<int>(picture[0].size()) : 0;
    // Rows are padded to a multiple of 4 bytes: a width of 33 gives 64 / 32 * 4 = 8.
    const int bytesPerRow = (width + 31) / 32 * 4;
    const uint32_t dataOffset = 14 + 40 + 2 * 4;
    const uint32_t dataSize = static_cast<uint32_t>(bytesPerRow * height);

    std::vector<uint8_t> out;
    out.push_back('B');
    out.push_back('M');
    putLittleEndian(out, dataOffset + dataSize, 4);
    putLittleEndian(out, 0, 4);  // reserved
    putLittleEndian(out, dataOffset, 4);
    putLittleEndian(out, options.infoHeaderSize, 4);
    putLittleEndian(out, static_cast<uint32_t>(width), 4);
    // A negative height marks rows stored top first; -2 goes out in two's complement as FE FF FF
    // FF.
    putLittleEndian(out, static_cast<uint32_t>(options.topDown ? -height : height), 4);
    putLittleEndian(out, 1, 2);  // planes
    putLittleEndian(out, 1, 2);  // bits per pixel
    putLittleEndian(out, 0, 4);  // no compression
    putLittleEndian(out, dataSize, 4);
    putLittleEndian(out, static_cast<uint32_t>(options.dpi), 4);
    putLittleEndian(out, static_cast<uint32_t>(options.insetPx), 4);
    putLittleEndian(out, 2, 4);  // colours used
    putLittleEndian(out, 0, 4);  // colours important
    const uint32_t black = 0x000000, white = 0xFFFFFF;
    putLittleEndian(out, options.darkAtIndex0 ? black : white, 4);
    putLittleEndian(out, options.darkAtIndex0 ? white : black, 4);

    // The bit is a palette index, so it must follow the palette order above or the picture comes
    // out inverted.
    const int darkBit = options.darkAtIndex0 ? 0 : 1;
    for (int i = 0; i < height; ++i) {
        const std::string &line = picture[options.topDown ? i : height - 1 - i];
        std::vector<uint8_t> row(bytesPerRow, 0);
        for (int x = 0; x < width; ++x) {
            const int bit = line[x] == '#' ? darkBit : 1 - darkBit;
            // The leftmost pixel takes the highest bit: x = 10 lands in byte 1, shifted by 5.
            // Padding stays zero.
            row[x / 8] |= static_cast<uint8_t>(bit << (7 - x % 8));
        }
        out.insert(out.end(), row.begin(), row.end());
    }
    return out;
}

std::vector<uint8_t> bmpOfPixels(int width, int height, const BmpOptions &options,
                                 const std::function<bool(int x, int y)> &burned)
{
    // Neither size may be negative, as the cast would make it huge. With height 0 there is no
    // first row to measure, so the header's width is 0 too.
    std::vector<std::string> picture(static_cast<std::size_t>(height), std::string(static_cast<std::size_t>(width), '#'));
    if (burned)
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                if (burned(x, y))
                    picture[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)] = '.';
    return bmpOfPicture(picture, options);
}

bool writeFile(const std::string &path, const std::vector<uint8_t> &bytes)
{
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(file);
}

}  // namespace qmtest
