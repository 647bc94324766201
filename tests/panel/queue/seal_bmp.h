// Small seal image files for the queue tests: 1-bit BMP files as the
// seal-design program writes them (colour 0 black, kept; colour 1 white,
// burned), with its resolution and inset in the two header fields.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QtEndian>

#include <functional>

namespace queuetest {

// burned(x, y) says whether pixel (x, y) of the top-down image is burned.
inline QByteArray sealBmp(int width, int height, qint32 dpi, qint32 insetPx,
                          const std::function<bool(int, int)> &burned = [](int, int) { return false; })
{
    const int rowBytes = (width + 31) / 32 * 4;
    const int dataOffset = 14 + 40 + 8;
    QByteArray bytes(dataOffset + rowBytes * height, '\0');
    auto *data = reinterpret_cast<uchar *>(bytes.data());
    data[0] = 'B';
    data[1] = 'M';
    qToLittleEndian<quint32>(bytes.size(), data + 2);
    qToLittleEndian<quint32>(dataOffset, data + 10);
    qToLittleEndian<quint32>(40, data + 14);
    qToLittleEndian<qint32>(width, data + 18);
    qToLittleEndian<qint32>(height, data + 22);
    qToLittleEndian<quint16>(1, data + 26);  // planes
    qToLittleEndian<quint16>(1, data + 28);  // bits per pixel
    qToLittleEndian<quint32>(rowBytes * height, data + 34);
    qToLittleEndian<qint32>(dpi, data + 38);
    qToLittleEndian<qint32>(insetPx, data + 42);
    qToLittleEndian<quint32>(2, data + 46);  // colours used
    // Palette: black, then white (blue, green, red, reserved).
    data[58] = data[59] = data[60] = 0xFF;
    for (int y = 0; y < height; ++y) {
        uchar *row = data + dataOffset + (height - 1 - y) * rowBytes;  // bottom row first
        for (int x = 0; x < width; ++x)
            if (burned(x, y))
                row[x / 8] |= uchar(0x80 >> (x % 8));
    }
    return bytes;
}

inline void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
}

inline QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace queuetest
