// The demo seal's size table and drawing, without a window.
#include <QFontInfo>
#include <QPainter>
#include <QRawFont>
#include <QRect>

#include <gtest/gtest.h>

#include "jobs/demo_seal_drawing.h"

namespace {

using qm::jobs::demoSealBitmap;
using qm::jobs::kDemoSealPixels;

// Kept means dark: the laser leaves such a pixel standing and burns the light ones. In a one-bit
// image the grey value is 0 or 255, so the threshold matters only for images with intermediate
// shades.
bool isKept(const QImage &bitmap, int x, int y)
{
    return qGray(bitmap.pixel(x, y)) < 128;
}

// Both loops run to and including bottom() and right(), because QRect's edges are inclusive:
// QRect(190, 190, 20, 20) covers 190 to 209. The area must lie inside the bitmap.
int keptPixels(const QImage &bitmap, const QRect &area)
{
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            count += isKept(bitmap, x, y) ? 1 : 0;
    return count;
}

// One character alone, drawn as the seal draws it, black on white.
QImage characterAlone(const QString &text)
{
    // 200 x 200 pixels, the quarter of the seal that one character occupies.
    QImage image(kDemoSealPixels / 2, kDemoSealPixels / 2, QImage::Format_Grayscale8);
    image.fill(Qt::white);
    QFont font = qm::jobs::demoSealFont();
    // Without smoothing, strokes are plain black on white, so counts and comparisons don't hinge
    // on grey edge pixels.
    font.setStyleStrategy(QFont::NoAntialias);
    QPainter painter(&image);
    painter.setFont(font);
    painter.setPen(Qt::black);
    // drawText takes the baseline, so going down by the ascent puts the top of the font cell at
    // row 0.
    painter.drawText(QPointF(0, QFontMetricsF(font).ascent()), text);
    return image;
}

// Walks the size of a, so b must be at least as large.
int differingPixels(const QImage &a, const QImage &b)
{
    int count = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            count += isKept(a, x, y) != isKept(b, x, y) ? 1 : 0;
    return count;
}

TEST(DemoSealSizes, StandardCodesAndNothingElse)
{
    struct Row {
        int code;
        int index;
        double millimetres;
    };
    for (const Row &row : {Row{0, 0, 11.0}, Row{4, 1, 12.12}, Row{5, 2, 15.15}, Row{6, 3, 18.18},
                           Row{8, 4, 24.24}, Row{10, 5, 30.3}}) {
        const auto index = qm::jobs::demoSealSizeIndex(row.code);
        // Stops here on a missing code, since the lines below dereference the optional.
        ASSERT_TRUE(index.has_value()) << row.code;
        EXPECT_EQ(*index, row.index);
        EXPECT_DOUBLE_EQ(qm::jobs::kDemoSealSizes[*index].millimetres, row.millimetres);
    }
    for (int code : {-1, 1, 7, 9, 11, 100})
        EXPECT_FALSE(qm::jobs::demoSealSizeIndex(code).has_value()) << code;
}

TEST(DemoSealDrawing, FontCellIsHalfTheSealHigh)
{
    const QFontMetricsF metrics(qm::jobs::demoSealFont());
    EXPECT_NEAR(metrics.ascent() + metrics.descent(), 200.0, 2.0);
}

TEST(DemoSealDrawing, FrameIsKeptAndTheCentreGapBurned)
{
    const QImage bitmap = demoSealBitmap();
    ASSERT_EQ(bitmap.format(), QImage::Format_Mono);
    ASSERT_EQ(bitmap.size(), QSize(kDemoSealPixels, kDemoSealPixels));
    // Palette index 0 is black, so a kept pixel is bit 0.
    EXPECT_EQ(bitmap.color(0), qRgb(0, 0, 0));
    EXPECT_EQ(bitmap.color(1), qRgb(255, 255, 255));

    // Half of the 25-pixel pen lies inside the square: 12 or 13 pixels.
    for (const QPoint corner : {QPoint(0, 0), QPoint(399, 0), QPoint(0, 399), QPoint(399, 399)})
        EXPECT_TRUE(isKept(bitmap, corner.x(), corner.y())) << corner.x() << "," << corner.y();
    // 30 and 370 lie past the frame's thickness at the corners, so each probe meets one edge only.
    // Depths 0 and 11 are the first and last of the 12 pixels that are kept however the pen's half
    // width rounds.
    for (int along : {30, 200, 370}) {
        for (int depth : {0, 11}) {
            EXPECT_TRUE(isKept(bitmap, depth, along)) << "left " << along;
            EXPECT_TRUE(isKept(bitmap, 399 - depth, along)) << "right " << along;
            EXPECT_TRUE(isKept(bitmap, along, depth)) << "top " << along;
            EXPECT_TRUE(isKept(bitmap, along, 399 - depth)) << "bottom " << along;
        }
        // Column 15 is past even a 13-pixel edge, which ends at column 12.
        EXPECT_FALSE(isKept(bitmap, 15, along)) << "inside the left edge " << along;
    }
    EXPECT_EQ(keptPixels(bitmap, QRect(190, 190, 20, 20)), 0) << "the gap between the characters";
}

TEST(DemoSealDrawing, EveryCharacterIsARealGlyph)
{
    const QFont font = qm::jobs::demoSealFont();
    // Text drawing may borrow a missing glyph from another font; the raw font is one physical
    // font, so it shows whether that font itself has the character.
    const QRawFont resolved = QRawFont::fromFont(font);
    const char32_t unassigned = 0x10FFFD;  // private use: no font draws it
    const QImage tofu = characterAlone(QString::fromUcs4(&unassigned, 1));
    const QImage bitmap = demoSealBitmap();
    // The quarter of the inside of the frame that holds each character, in
    // drawing order: top right, bottom right, top left, bottom left.
    const QRect quarters[] = {QRect(200, 13, 187, 187), QRect(200, 200, 187, 187), QRect(13, 13, 187, 187),
                              QRect(13, 200, 187, 187)};
    // The index pairs each character with its quarter, so the two lists must keep the same order
    // and length.
    for (std::size_t i = 0; i < qm::jobs::kDemoSealCharacters.size(); ++i) {
        const QString text = QString::fromUtf8(qm::jobs::kDemoSealCharacters[i].utf8);
        SCOPED_TRACE(text.toStdString() + " in " + QFontInfo(font).family().toStdString());
        EXPECT_TRUE(resolved.supportsCharacter(text.at(0)));
        const QImage alone = characterAlone(text);
        const int strokes = keptPixels(alone, alone.rect());
        EXPECT_GT(strokes, 2000);
        // A character drawn as the missing-glyph box would match tofu and differ in no pixel. With
        // 2400 stroke pixels, more than 1200 must differ.
        EXPECT_GT(differingPixels(alone, tofu), strokes / 2) << "drawn as the missing-glyph box";
        // The quarters start at 13, inside the frame, so the frame's pixels can't make up the
        // count.
        EXPECT_GT(keptPixels(bitmap, quarters[i]), 2000);
    }
}

TEST(DemoSealDrawing, PreviewIsRedOnWhite)
{
    const QImage preview = qm::jobs::demoSealPreview();
    ASSERT_EQ(preview.size(), QSize(kDemoSealPixels, kDemoSealPixels));
    const QImage bitmap = demoSealBitmap();
    EXPECT_EQ(preview.pixel(5, 200), qRgb(255, 0, 0));
    EXPECT_EQ(preview.pixel(200, 200), qRgb(255, 255, 255));
    // Every pixel is a shade between red and white, and the preview shows
    // what the engraving copy keeps.
    int agreeing = 0;
    for (int y = 0; y < kDemoSealPixels; ++y) {
        for (int x = 0; x < kDemoSealPixels; ++x) {
            const QRgb colour = preview.pixel(x, y);
            ASSERT_EQ(qRed(colour), 255) << x << "," << y;
            ASSERT_EQ(qGreen(colour), qBlue(colour)) << x << "," << y;
            // Green runs from 0 in pure red to 255 in white, so below 128 the pixel is nearer red,
            // which matches a kept one.
            agreeing += (qGreen(colour) < 128) == isKept(bitmap, x, y) ? 1 : 0;
        }
    }
    // Of 160000 pixels more than 158400 must agree, which leaves room for stroke edges that fall
    // on different sides of the threshold.
    EXPECT_GT(agreeing, kDemoSealPixels * kDemoSealPixels * 99 / 100);
}

}  // namespace
