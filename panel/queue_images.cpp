/*
 * Makes pictures of a requested size: one by reading and scaling a BMP file, the other by painting
 * a red-framed notice from no file at all.
 */
#include "panel/queue_images.h"

#include <QImageReader>
#include <QPainter>

#include "platform/platform.h"
#include "jobs/seal_bitmap.h"

namespace qm::panel {

platform::Result<QImage> readThumbnail(const QString &path, QSize size)
{
    // The content decides, not the name: a file called .BMP that holds
    // something else counts as unreadable.
    QImageReader reader(path, "bmp");
    reader.setAutoDetectImageFormat(false);
    const QImage image = reader.read();
    if (image.isNull())
        return {.error = jobs::imageReaderRefusal(reader.error(), reader.errorString())};
    // Proportions are given up so that the result has exactly `size`.
    return {.value = image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)};
}

QImage unreadablePlaceholder(QSize size)
{
    QImage picture(size, QImage::Format_RGB32);
    picture.fill(QColor(255, 235, 235));
    QPainter painter(&picture);
    painter.setPen(QPen(QColor(200, 0, 0), 2));
    // At a width of 100 the rectangle's edges lie at x 1 and 98, so the 2-pixel pen covers 0 to 99
    // and is not clipped.
    painter.drawRect(picture.rect().adjusted(1, 1, -2, -2));
    painter.setFont(qm::platform::controlFont(QStringLiteral("新細明體"), 13));
    painter.drawText(picture.rect(), Qt::AlignCenter | Qt::TextWordWrap, QString::fromUtf8("無法讀取\n此圖檔"));
    return picture;
}

}  // namespace qm::panel
