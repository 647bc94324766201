/*
 * Reads and checks 1-bit BMP seal images, brings their pixels to one palette, and reads or patches
 * single header fields. loadSealImage settles everything the header can tell before it reads the
 * pixels, then hashes and buffers the content, decodes it from that buffer and passes the result
 * through burnedBits. Code that needs raw rows gets them from packedBits, which expects the
 * Format_Mono form that burnedBits produces.
 */
#include "jobs/seal_bitmap.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QFile>
#include <QImageReader>
#include <QtEndian>

#include <array>
#include <cstdlib>

namespace qm::jobs {

namespace {

// BITMAPFILEHEADER (14 bytes) and the fields of BITMAPINFOHEADER (40 bytes)
// that decide whether the file is a seal image.
constexpr int kStatedSizeOffset = 2;  // the size of the whole file
constexpr int kFileHeaderSize = 14;
constexpr int kInfoHeaderSize = 40;
constexpr int kDataOffsetOffset = 10;
constexpr int kInfoSizeOffset = 14;
constexpr int kWidthOffset = 18;
constexpr int kHeightOffset = 22;
constexpr int kBitCountOffset = 28;
constexpr int kCompressionOffset = 30;

int32_t int32At(const QByteArray &bytes, int offset)
{
    // The offset need not be aligned, since qFromLittleEndian reads from any address. The caller
    // must have made sure that four bytes are there.
    return qFromLittleEndian<qint32>(bytes.constData() + offset);
}

uint32_t uint32At(const QByteArray &bytes, int offset)
{
    return qFromLittleEndian<quint32>(bytes.constData() + offset);
}

uint16_t uint16At(const QByteArray &bytes, int offset)
{
    return qFromLittleEndian<quint16>(bytes.constData() + offset);
}

SealImage refused(const QString &reason)
{
    SealImage image;
    image.error = reason;
    return image;
}

QString text(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

}  // namespace

SealImage loadSealImage(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return refused(text("無法開啟檔案（%1）").arg(file.errorString()));

    const QByteArray header = file.read(kFileHeaderSize + kInfoHeaderSize);
    // The signature is tested before the length, so a short file of another kind is refused as no
    // BMP rather than as incomplete.
    if (!header.startsWith("BM"))
        return refused(text("不是 BMP 圖檔"));
    if (header.size() < kFileHeaderSize + kInfoHeaderSize)
        return refused(text("檔案不完整：BMP 標頭只有 %1 位元組").arg(header.size()));
    // An older, shorter header has no resolution fields where the seal-design
    // program puts dpi and inset.
    const uint32_t infoSize = uint32At(header, kInfoSizeOffset);
    if (infoSize < quint32(kInfoHeaderSize))
        return refused(text("BMP 資訊標頭只有 %1 位元組，沒有解析度欄位").arg(infoSize));
    const int bitCount = uint16At(header, kBitCountOffset);
    if (bitCount != 1)
        return refused(text("不是單色圖檔：每像素 %1 位元，印章圖檔必須是每像素 1 位元").arg(bitCount));
    const uint32_t compression = uint32At(header, kCompressionOffset);
    if (compression != 0)
        return refused(text("不支援壓縮的 BMP（壓縮方式 %1）").arg(compression));
    const int32_t width = int32At(header, kWidthOffset);
    const int32_t height = int32At(header, kHeightOffset);  // below 0: rows stored top first
    // INT32_MIN has no positive counterpart in 32 bits, so std::abs below would overflow on it.
    if (width <= 0 || height == 0 || height == INT32_MIN)
        return refused(text("圖像大小 %1 x %2 不正確").arg(width).arg(height));

    SealImage image;
    image.header.dpi = int32At(header, kDpiOffset);
    image.header.insetPx = int32At(header, kInsetOffset);
    if (image.header.dpi <= 0)
        return refused(dpiRefusal(image.header.dpi));

    const qint64 rows = std::abs(height);
    // BMP rows are padded to whole 32-bit words: a width of 33 gives 64 / 32 * 4 = 8 bytes. The
    // 64-bit arithmetic keeps the product with the row count from overflowing.
    const qint64 bytesPerRow = (qint64(width) + 31) / 32 * 4;
    const qint64 pixelBytes = bytesPerRow * rows;
    // Qt gives this limit in megabytes, hence the shift by 20 below; 0 means no limit.
    const qint64 limitMegabytes = QImageReader::allocationLimit();
    if (limitMegabytes > 0 && pixelBytes > (limitMegabytes << 20))
        return refused(text("圖像 %1 x %2 像素，超過影像讀取器允許的 %3 MB")
                           .arg(width)
                           .arg(rows)
                           .arg(limitMegabytes));
    const uint32_t dataOffset = uint32At(header, kDataOffsetOffset);
    if (dataOffset < kFileHeaderSize + infoSize)
        return refused(text("BMP 標頭的圖像資料位置 %1 不正確").arg(dataOffset));
    // The reader fills a short file's missing rows with whatever memory held.
    const qint64 expectedSize = qint64(dataOffset) + pixelBytes;
    if (file.size() < expectedSize)
        return refused(text("檔案不完整：應有 %1 位元組，只有 %2 位元組").arg(expectedSize).arg(file.size()));

    // The file is read once: its digest and its image come from the same
    // bytes, whatever is written to it meanwhile.
    file.seek(0);
    // The digest covers the whole file, including bytes after the pixel data, while content keeps
    // only the first expectedSize bytes, which are all the decoder needs.
    QCryptographicHash digest(QCryptographicHash::Sha256);
    QByteArray content;
    content.reserve(expectedSize);
    while (!file.atEnd()) {
        const QByteArray piece = file.read(1 << 16);
        // An empty piece before the end means a failed read; without this exit the loop could go
        // round without advancing.
        if (piece.isEmpty())
            return refused(text("無法讀取檔案（%1）").arg(file.errorString()));
        digest.addData(piece);
        if (content.size() < expectedSize)
            content += piece.left(expectedSize - content.size());
    }
    // The size was checked earlier, but the file may have shrunk before or during this read.
    if (content.size() < expectedSize)
        return refused(text("檔案不完整：應有 %1 位元組，只有 %2 位元組").arg(expectedSize).arg(content.size()));
    QBuffer buffer(&content);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "bmp");
    QImage loaded;
    if (!reader.read(&loaded))
        return refused(imageReaderRefusal(reader.error(), reader.errorString()));
    // The header was checked from an earlier read than the buffer, so a file changed in between
    // can decode to another size.
    if (loaded.width() != width || loaded.height() != rows)
        return refused(text("影像讀取器讀出的大小 %1 x %2 與標頭不符").arg(loaded.width()).arg(loaded.height()));
    image.bits = burnedBits(loaded);
    image.sha256 = QString::fromLatin1(digest.result().toHex());
    return image;
}

bool isKeptColour(QRgb colour)
{
    // qGray weighs red, green and blue by 11, 16 and 5 over 32. Pure green comes to 127 and is
    // just kept, while yellow comes to 215 and is burned.
    return qGray(colour) < 128;
}

QImage burnedBits(const QImage &image)
{
    if (image.isNull())
        return {};
    const QRgb kept = qRgb(0, 0, 0);
    const QRgb burned = qRgb(255, 255, 255);
    const QList<QRgb> normalTable{kept, burned};

    // MonoLSB holds the leftmost pixel in the lowest bit. Converting it lets the byte loop below
    // serve both orders and gives the bit order that PackedBits reads.
    QImage mono = image.format() == QImage::Format_MonoLSB ? image.convertToFormat(QImage::Format_Mono) : image;
    if (mono.format() == QImage::Format_Mono) {
        const QList<QRgb> table = mono.colorTable();
        // Only an exact match of the palette may be shared; any other table, even one with the
        // same dark and light order, is rewritten so that callers see one form.
        if (table == normalTable)
            return mono;
        // A missing palette entry reads by the bit alone: 0 kept, 1 burned.
        const bool keptAt0 = table.size() < 1 || isKeptColour(table[0]);
        const bool keptAt1 = table.size() >= 2 && isKeptColour(table[1]);
        QImage result(mono.size(), QImage::Format_Mono);
        result.setColorTable(normalTable);
        const qsizetype rowBytes = (mono.width() + 7) / 8;
        for (int y = 0; y < mono.height(); ++y) {
            const uchar *from = mono.constScanLine(y);
            uchar *to = result.scanLine(y);
            for (qsizetype i = 0; i < rowBytes; ++i) {
                // Bit 0 pixels take entry 0's decision, bit 1 pixels entry 1's.
                const uchar zeros = keptAt0 ? 0x00 : 0xFF;
                const uchar ones = keptAt1 ? 0x00 : 0xFF;
                // With a light entry 0 and a dark entry 1, zeros is 0xFF and ones is 0x00, so 0xA0
                // becomes 0x5F. If both entries are dark, every byte becomes 0.
                to[i] = static_cast<uchar>((~from[i] & zeros) | (from[i] & ones));
            }
        }
        return result;
    }

    // Any other format: pixel by pixel.
    QImage result(image.size(), QImage::Format_Mono);
    result.setColorTable(normalTable);
    // pixel() gives a colour even for indexed formats, whereas setPixel() on a Format_Mono image
    // takes a palette index: 0 kept, 1 burned.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            result.setPixel(x, y, isKeptColour(image.pixel(x, y)) ? 0 : 1);
    return result;
}

PackedBits packedBits(const QImage &monoImage)
{
    Q_ASSERT(monoImage.format() == QImage::Format_Mono);
    // The view owns nothing: the image must outlive it and must not be modified meanwhile.
    // constBits() avoids the deep copy that bits() could make of a shared image.
    return {monoImage.constBits(), monoImage.bytesPerLine(), monoImage.width(), monoImage.height()};
}

QString dpiRefusal(int32_t dpi)
{
    return QString::fromUtf8("解析度為 %1 dpi，必須大於 0").arg(dpi);
}

QString imageReaderRefusal(QImageReader::ImageReaderError error, const QString &readerText)
{
    switch (error) {
    case QImageReader::FileNotFoundError:
        return text("影像讀取器找不到檔案");
    case QImageReader::DeviceError:
        return text("影像讀取器讀取檔案時發生錯誤");
    case QImageReader::UnsupportedFormatError:
        return text("影像讀取器不支援這種圖檔格式");
    case QImageReader::InvalidDataError:
        return text("影像讀取器無法讀取圖像資料，檔案內容可能已損壞");
    case QImageReader::UnknownError:
        break;
    }
    return text("影像讀取器無法讀取：%1").arg(readerText);
}

std::optional<qint64> statedBitmapSize(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray head = file.read(kStatedSizeOffset + 4);
    // Two bytes are enough to rule a file out, so a wrong start gives 0 at once, while a file
    // holding just the signature still gives nothing.
    if (head.size() >= 2 && !head.startsWith("BM"))
        return 0;
    if (head.size() < kStatedSizeOffset + 4)
        return std::nullopt;
    // Read as unsigned, so a stated size of 2 GiB or more does not turn negative.
    return qFromLittleEndian<quint32>(head.constData() + kStatedSizeOffset);
}

StampResult stampImportHeader(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite | QIODevice::ExistingOnly))
        return StampResult::CannotOpen;
    // Bytes 38..45 are the resolution fields only in a BMP with an info
    // header of at least 40 bytes; in anything else they are image data.
    const QByteArray head = file.read(kInfoSizeOffset + 4);
    // The file must reach byte 46, the end of the inset field, so the write below cannot make it
    // grow. The size test also comes before the info size is read from head.
    if (file.size() < kInsetOffset + 4 || !head.startsWith("BM") ||
        qFromLittleEndian<quint32>(head.constData() + kInfoSizeOffset) < quint32(kInfoHeaderSize))
        return StampResult::NotABitmap;
    // The two fields are adjacent, 38 + 4 = 42, so one write of eight bytes covers both.
    std::array<uchar, 8> fields{};
    qToLittleEndian<qint32>(kImportDpi, fields.data());
    qToLittleEndian<qint32>(kImportInsetPx, fields.data() + 4);
    if (!file.seek(kDpiOffset) ||
        file.write(reinterpret_cast<const char *>(fields.data()), fields.size()) != qint64(fields.size()))
        return StampResult::WriteFailed;
    // QFile buffers writes, so a failure to pass the bytes on may show only at the flush.
    return file.flush() ? StampResult::Stamped : StampResult::WriteFailed;
}

}  // namespace qm::jobs
