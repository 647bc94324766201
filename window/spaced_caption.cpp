/*
 * Measures and paints a caption word by word with its own space width. sizeHint and paintEvent
 * share one walk over the words, so the width asked for and the painted positions agree.
 */
#include "window/spaced_caption.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QStyle>
#include <QtMath>

namespace qm::window {

template <typename Visit>
qreal SpacedCaption::forEachWord(Visit visit) const
{
    const QFontMetricsF metrics(font());
    // At 16 pixels a space is 4.0 wide; a font set in points has no pixel size and uses its own
    // space.
    const qreal space =
        font().pixelSize() > 0 ? font().pixelSize() / 4.0 : metrics.horizontalAdvance(QLatin1Char(' '));
    qreal x = 0;
    const QStringList words = text().split(QLatin1Char(' '));
    for (qsizetype i = 0; i < words.size(); ++i) {
        if (i > 0)
            x += space;
        const qreal advance = metrics.horizontalAdvance(words[i]);
        // A run of spaces splits into empty words, which draw nothing but still add their spaces.
        if (!words[i].isEmpty())
            visit(x, advance, words[i]);
        x += advance;
    }
    return x;
}

QSize SpacedCaption::sizeHint() const
{
    const qreal width = forEachWord([](qreal, qreal, const QString &) {});
    return {qCeil(width), fontMetrics().height()};
}

void SpacedCaption::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    forEachWord([this, &painter](qreal x, qreal advance, const QString &word) {
        const QRect box(qFloor(x), 0, qCeil(advance) + 1, height());
        style()->drawItemText(&painter, box, Qt::AlignLeft | Qt::AlignVCenter, palette(), isEnabled(), word,
                              foregroundRole());
    });
}

}  // namespace qm::window
