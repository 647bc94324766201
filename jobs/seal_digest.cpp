/*
 * Gives hex SHA-256 digests of a file's bytes and of an image's size and pixels, or an empty
 * string for an unreadable file or a null image.
 */
#include "jobs/seal_digest.h"

#include <QCryptographicHash>
#include <QFile>
#include <QtEndian>

#include "jobs/seal_bitmap.h"

namespace qm::jobs {

QString fileSha256(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!hash.addData(&file))
        return {};
    return QString::fromLatin1(hash.result().toHex());
}

QString imageSha256(const QImage &image)
{
    const QImage bits = burnedBits(image);
    if (bits.isNull())
        return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    // Hashing the size first, in fixed byte order, tells apart images of different widths whose
    // rows hold the same bytes.
    const quint32 size[2] = {qToLittleEndian(quint32(bits.width())), qToLittleEndian(quint32(bits.height()))};
    hash.addData(QByteArrayView(reinterpret_cast<const char *>(size), sizeof size));
    const PackedBits rows = packedBits(bits);
    const int rowBytes = (rows.width + 7) / 8;
    // Width 13 gives a shift of 3 and mask 0xF8, keeping five pixels; width 16 gives 0xFF.
    const uint8_t lastMask = uint8_t(0xFF << ((8 - rows.width % 8) % 8));
    QByteArray row;
    for (int y = 0; y < rows.height; ++y) {
        // The row is copied so that masking leaves the image untouched.
        row = QByteArray(reinterpret_cast<const char *>(rows.row(y)), rowBytes);
        row.back() = char(uint8_t(row.back()) & lastMask);  // the padding bits are no pixels
        hash.addData(row);
    }
    return QString::fromLatin1(hash.result().toHex());
}

}  // namespace qm::jobs
