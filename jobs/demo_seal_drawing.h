// The built-in demo seal: its six standard sizes and its drawing, four
// calligraphy characters in a rounded frame on a 400 x 400 pixel square.
#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPoint>
#include <QString>

#include <array>
#include <optional>

namespace qm::jobs {

// Side of the demo seal drawing in pixels.
constexpr int kDemoSealPixels = 400;

struct DemoSealSize {
    int code;            // the stored "Seal Size" value
    double millimetres;  // side of the square seal
};

// In the order of the size buttons SealN, Seal4, Seal5, Seal6, Seal8, Seal10.
constexpr std::array<DemoSealSize, 6> kDemoSealSizes{{
    {0, 11.0},
    {4, 12.12},
    {5, 15.15},
    {6, 18.18},
    {8, 24.24},
    {10, 30.3},
}};

// Position of a size code in kDemoSealSizes (and so of its button); nothing
// for a code that is not a standard size.
std::optional<int> demoSealSizeIndex(int code);

struct DemoSealCharacter {
    const char *utf8;  // one character
    QPoint cellTopLeft;
};

// Drawn in this order; each character cell is half the seal high.
constexpr int kDemoSealCellHeight = kDemoSealPixels / 2;
constexpr std::array<DemoSealCharacter, 4> kDemoSealCharacters{{
    {"石", {kDemoSealCellHeight - 5, 5}},
    {"泉", {kDemoSealCellHeight - 5, kDemoSealCellHeight - 5}},
    {"松", {5, 5}},
    {"月", {5, kDemoSealCellHeight - 5}},
}};

// The calligraphy face sized so that its character cell (ascent plus
// descent, internal leading included) is cellHeight pixels high.
QFont demoSealFont(int cellHeight = kDemoSealCellHeight);

// Draws the frame and the four characters in the given colour onto a square
// image of kDemoSealPixels, over what is there (no background is painted).
void paintDemoSeal(QImage &image, const QColor &colour, bool antialiased);

// The preview: red on white, in a display colour format.
QImage demoSealPreview();

// The engraving copy: 1 bit per pixel, palette index 0 black (drawn, kept)
// and index 1 white (background, burned). Drawn without antialiasing.
QImage demoSealBitmap();

}  // namespace qm::jobs
