// Pictures and sizes of the queue's seal images: the thumbnail of a file, the
// placeholder of a file that cannot be read, and the seal size of an image.
#pragma once

#include <QImage>
#include <QSize>
#include <QString>

#include <optional>

#include "jobs/seal_bitmap.h"
#include "platform/result.h"

namespace qm::panel {

// Seal size and border inset in millimetres.
using SealSize = jobs::SealSize;

// The seal size of an image of widthPx x heightPx pixels at `dpi`, or nothing
// when the resolution gives no usable size (0 or below).
std::optional<SealSize> sealSizeOf(int widthPx, int heightPx, qint32 dpi, qint32 insetPx);

// The picture of a BMP file scaled to `size`, or the reader's reason.
platform::Result<QImage> readThumbnail(const QString &path, QSize size);

// A picture of `size` that says the file cannot be read.
QImage unreadablePlaceholder(QSize size);

}  // namespace qm::panel
