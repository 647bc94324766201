// Pictures of the queue's seal images: the thumbnail of a file and the
// placeholder of a file that cannot be read.
#pragma once

#include <QImage>
#include <QSize>
#include <QString>

#include "platform/result.h"

namespace qm::panel {

// The picture of a BMP file scaled to `size`, or the reader's reason.
platform::Result<QImage> readThumbnail(const QString &path, QSize size);

// A picture of `size` that says the file cannot be read.
QImage unreadablePlaceholder(QSize size);

}  // namespace qm::panel
