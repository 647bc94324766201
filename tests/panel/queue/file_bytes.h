// Whole files as byte arrays, and the seal images of the queue tests in that
// form: 1-bit BMP files as the seal-design program writes them (colour 0
// black, kept; colour 1 white, burned), with its resolution and inset in the
// two header fields.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <cstdint>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "support/bmp_writer.h"

namespace queuetest {

// burned(x, y) says whether pixel (x, y) of the top-down image is burned.
inline QByteArray sealBmp(int width, int height, const qmtest::BmpOptions &options,
                          const std::function<bool(int, int)> &burned = {})
{
    const std::vector<uint8_t> bytes = qmtest::bmpOfPixels(width, height, options, burned);
    return QByteArray(reinterpret_cast<const char *>(bytes.data()), static_cast<qsizetype>(bytes.size()));
}
inline QByteArray sealBmp(int width, int height, int32_t dpi, int32_t insetPx,
                          const std::function<bool(int, int)> &burned = {})
{
    return sealBmp(width, height, qmtest::BmpOptions{dpi, insetPx}, burned);
}

inline void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
}

// A file whose name is given as the bytes the system stores, valid in its
// file name encoding or not.
inline void writeFileNamedInBytes(const QString &folder, const QByteArray &name, const QByteArray &bytes)
{
    const std::string path = QFile::encodeName(folder).toStdString() + '/' + name.toStdString();
    std::ofstream file(path, std::ios::binary);
    file.write(bytes.constData(), bytes.size());
    if (!file.flush())
        qFatal("cannot write %s", path.c_str());
}

inline QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace queuetest
