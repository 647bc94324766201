// Seal image files for tests: 1-bit BMP files written byte by byte, so that a
// test decides every header field and the order of the palette.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace qmtest {

struct BmpOptions {
    int32_t dpi = 800;        // stored at byte 38
    int32_t insetPx = 0;      // stored at byte 42
    bool darkAtIndex0 = true; // palette order: black then white, or white then black
    bool topDown = false;     // rows stored top first (negative height)
    // Stored at byte 14; 12 claims an old core header, though the fields
    // written after it stay those of the 40-byte one.
    uint32_t infoHeaderSize = 40;
};

// A 1-bit BMP of the picture: one string a row, '#' for a dark pixel and any
// other character for a light one; every row as long as the first.
std::vector<uint8_t> bmpOfPicture(const std::vector<std::string> &picture, const BmpOptions &options = {});

// A 1-bit BMP of a width x height picture, dark (kept) but where burned(x, y)
// holds for pixel (x, y) counted from the top left.
std::vector<uint8_t> bmpOfPixels(int width, int height, const BmpOptions &options = {},
                                 const std::function<bool(int x, int y)> &burned = {});

// Writes bytes to a file; false when it cannot.
bool writeFile(const std::string &path, const std::vector<uint8_t> &bytes);

}  // namespace qmtest
