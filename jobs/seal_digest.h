// The content a seal is known by, whatever its file is called: a digest of
// the file's bytes, or of the pixels of a seal that has no file.
#pragma once

#include <QImage>
#include <QString>

namespace qm::jobs {

// Hex SHA-256 of a file's content; empty when the file cannot be read.
QString fileSha256(const QString &path);

// Hex SHA-256 of a 1-bit image's size and pixels: the content of a seal
// that has no file (the demo seal).
QString imageSha256(const QImage &image);

}  // namespace qm::jobs
