/*
 * Draws the built-in seal in two forms through one painting routine, so the preview and the
 * engraved bitmap share a layout. The preview is painted in colour with smooth edges; the bitmap
 * is painted in gray without them, then reduced pixel by pixel to two palette entries. A separate
 * lookup turns a stored size code into a table position.
 */
#include "jobs/demo_seal_drawing.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPen>
#include <QRectF>

#include <algorithm>

#include "platform/platform.h"

namespace qm::jobs {

std::optional<int> demoSealSizeIndex(int code)
{
    const auto found = std::find_if(kDemoSealSizes.begin(), kDemoSealSizes.end(),
                                    [code](const DemoSealSize &size) { return size.code == code; });
    if (found == kDemoSealSizes.end())
        return std::nullopt;
    return int(found - kDemoSealSizes.begin());
}

QFont demoSealFont(int cellHeight)
{
    // Qt sizes a font by its em; the seal's layout is given in character
    // cells, which are taller by the font's internal leading.
    QFont font = platform::calligraphyFont(cellHeight);
    const QFontMetricsF metrics(font);
    const double cell = metrics.ascent() + metrics.descent();
    // If ascent plus descent come to 250 for a cellHeight of 200, the size becomes 200 * 200 / 250
    // = 160. A zero cell skips the division and keeps the font as it came.
    if (cell > 0)
        font.setPixelSize(std::max(1, qRound(cellHeight * cellHeight / cell)));
    return font;
}

void paintDemoSeal(QImage &image, const QColor &colour, bool antialiased)
{
    constexpr int side = kDemoSealPixels;
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, antialiased);
    painter.setRenderHint(QPainter::TextAntialiasing, antialiased);

    // The pen is centred on the outline, so half its width falls outside
    // the square and the frame shows about 13 pixels wide.
    painter.setPen(QPen(colour, 25, Qt::SolidLine, Qt::SquareCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(QRectF(0, 0, side - 1, side - 1), 10, 10);  // 20 x 20 corner ellipse

    QFont font = demoSealFont();
    if (!antialiased)
        font.setStyleStrategy(QFont::NoAntialias);
    painter.setFont(font);
    const double ascent = QFontMetricsF(font).ascent();
    for (const DemoSealCharacter &character : kDemoSealCharacters) {
        // drawText places text by its baseline, so the ascent is added to get there from the top
        // of the cell.
        const QPointF baseline(character.cellTopLeft.x(), character.cellTopLeft.y() + ascent);
        painter.drawText(baseline, QString::fromUtf8(character.utf8));
    }
}

QImage demoSealPreview()
{
    QImage image(kDemoSealPixels, kDemoSealPixels, QImage::Format_RGB32);
    image.fill(Qt::white);
    paintDemoSeal(image, Qt::red, true);
    return image;
}

QImage demoSealBitmap()
{
    QImage drawing(kDemoSealPixels, kDemoSealPixels, QImage::Format_Grayscale8);
    drawing.fill(Qt::white);
    paintDemoSeal(drawing, Qt::black, false);

    QImage bitmap(kDemoSealPixels, kDemoSealPixels, QImage::Format_Mono);
    bitmap.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
    bitmap.fill(1);
    for (int y = 0; y < kDemoSealPixels; ++y) {
        const uchar *gray = drawing.constScanLine(y);
        for (int x = 0; x < kDemoSealPixels; ++x) {
            // The bitmap starts out all 1, so only dark pixels are written: gray 127 becomes index
            // 0, gray 128 stays background.
            if (gray[x] < 128)
                bitmap.setPixel(x, y, 0);
        }
    }
    return bitmap;
}

}  // namespace qm::jobs
