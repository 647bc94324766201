// Seal image files for tests: 1-bit BMP files written byte by byte, so that a
// test decides every header field and the order of the palette.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qmtest {

struct BmpOptions {
    int32_t dpi = 800;        // stored at byte 38
    int32_t insetPx = 0;      // stored at byte 42
    bool darkAtIndex0 = true; // palette order: black then white, or white then black
    bool topDown = false;     // rows stored top first (negative height)
};

// A 1-bit BMP of the picture: one string a row, '#' for a dark pixel and any
// other character for a light one; every row as long as the first.
std::vector<uint8_t> bmpOfPicture(const std::vector<std::string> &picture, const BmpOptions &options = {});

// Writes bytes to a file; false when it cannot.
bool writeFile(const std::string &path, const std::vector<uint8_t> &bytes);

}  // namespace qmtest
