// Seal image files: which pixels are kept, from files of several writers, and
// the files that are refused.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QtEndian>

#include <cstdlib>
#include <string>
#include <vector>

#include "jobs/seal_bitmap.h"
#include "support/bmp_writer.h"

namespace {

// A shape that shows a mirror or a flip: a block at the top left and a dot
// near the bottom right, 13 pixels wide (not whole bytes).
const std::vector<std::string> kPicture = {
    ".............",
    ".####........",
    ".####........",
    ".####........",
    ".............",
    "...........#.",
    ".............",
};
// The same shape as drawing commands for the image tools.
const char *const kMagickDraw = "-draw 'rectangle 1,1 4,3' -draw 'point 11,5'";
// Pillow's rectangle includes both corners, so this fills columns 1 to 4 of rows 1 to 3, as in
// kPicture. The text ends up inside a double-quoted shell argument and must not contain a double
// quote.
const char *const kPillowDraw = "d.rectangle((1, 1, 4, 3), fill=0); im.putpixel((11, 5), 0)";

// Dark pixels of the picture are kept: a clear bit in burnedBits().
void expectKeptAsDrawn(const qm::jobs::SealImage &image, const std::string &writer)
{
    // A failed ASSERT leaves only this helper; the calling test goes on. The size checks must come
    // before the loops, which read a fixed 13 x 7 pixels.
    ASSERT_TRUE(image.ok()) << writer << ": " << image.error.toStdString();
    ASSERT_EQ(image.bits.width(), 13) << writer;
    ASSERT_EQ(image.bits.height(), 7) << writer;
    const qm::jobs::PackedBits bits = qm::jobs::packedBits(image.bits);
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 13; ++x)
            EXPECT_EQ(!bits.isSet(x, y), kPicture[y][x] == '#') << writer << " at " << x << "," << y;
}

// GoogleTest builds a new fixture for each test, so every test starts with its own empty folder,
// and QTemporaryDir removes it with the fixture. File names need to differ only within one test,
// if at all.
class SealFile : public ::testing::Test {
protected:
    QTemporaryDir folder;
    std::string path(const char *name) const { return folder.filePath(QString::fromLatin1(name)).toStdString(); }
    static qm::jobs::SealImage load(const std::string &file) { return qm::jobs::loadSealImage(QString::fromStdString(file)); }
};

TEST_F(SealFile, ReadsResolutionAndInsetFromTheHeader)
{
    // An inset of 40 pixels is larger than the whole 13 x 7 picture and still has to be accepted:
    // the loader reports the header's value without holding it against the image size.
    ASSERT_TRUE(qmtest::writeFile(path("a.bmp"), qmtest::bmpOfPicture(kPicture, {800, 40})));
    const qm::jobs::SealImage image = load(path("a.bmp"));
    ASSERT_TRUE(image.ok()) << image.error.toStdString();
    EXPECT_EQ(image.header.dpi, 800);
    EXPECT_EQ(image.header.insetPx, 40);
}

TEST_F(SealFile, DarkPixelsAreKeptInEitherPaletteOrder)
{
    // A BMP normally stores its bottom row first, and a top-down one marks this in its header. All
    // four combinations must give the same kept pixels. Because the picture has no symmetry, a
    // missed flip or a swapped palette shows up as wrong pixels.
    for (const bool darkAtIndex0 : {true, false}) {
        for (const bool topDown : {false, true}) {
            qmtest::BmpOptions options;
            options.darkAtIndex0 = darkAtIndex0;
            options.topDown = topDown;
            // The same name serves each round, so the file has to be loaded before the next round
            // writes over it.
            const std::string file = path("order.bmp");
            ASSERT_TRUE(qmtest::writeFile(file, qmtest::bmpOfPicture(kPicture, options)));
            expectKeptAsDrawn(load(file), std::string("dark at index ") + (darkAtIndex0 ? "0" : "1") +
                                              (topDown ? ", top down" : ", bottom up"));
        }
    }
}

TEST_F(SealFile, FilesOfImageMagickEngraveWhatTheyShow)
{
    // A machine without the tool skips the test and does not fail it.
    if (std::system("convert -version >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "ImageMagick's convert is not installed";
    // 8 pixels per centimetre is stored as 800 pixels per metre: 800 here.
    for (const char *format : {"BMP3", "BMP"}) {
        // The BMP3 prefix asks for the version 3 header, while BMP leaves ImageMagick its newer
        // default. The loader has to read both header sizes.
        const std::string file = path("magick.bmp");
        const std::string command = std::string("convert -size 13x7 xc:white -fill black ") + kMagickDraw +
                                    " -units PixelsPerCentimeter -density 8 -monochrome " + format + ":" + file;
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        const qm::jobs::SealImage image = load(file);
        expectKeptAsDrawn(image, format);
        EXPECT_EQ(image.header.dpi, 800) << format;
    }
}

TEST_F(SealFile, FilesOfPillowEngraveWhatTheyShow)
{
    std::string python;
    // The python3 on the PATH may belong to an environment without Pillow, so the system's own is
    // tried next. The first one that can import PIL is used for the drawing.
    for (const char *candidate : {"python3", "/usr/bin/python3"}) {
        if (std::system((std::string(candidate) + " -c 'import PIL' >/dev/null 2>&1").c_str()) == 0) {
            python = candidate;
            break;
        }
    }
    if (python.empty())
        GTEST_SKIP() << "no Python with Pillow";
    const std::string file = path("pillow.bmp");
    const std::string command = python + " -c \"from PIL import Image, ImageDraw; im = Image.new('1', (13, 7), 1); " +
                                "d = ImageDraw.Draw(im); " + kPillowDraw + "; im.save('" + file +
                                "', dpi=(800, 800))\"";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    // The resolution is left unchecked here: Pillow turns 800 dpi into pixels per metre, about
    // 31496, so the stored number is not 800.
    expectKeptAsDrawn(load(file), "Pillow");
}

// The file with a little-endian 32-bit value put at offset.
std::vector<uint8_t> patched(std::vector<uint8_t> bytes, int offset, uint32_t value)
{
    // The vector came in by value, so the caller's bytes stay as they were and calls can be nested
    // to change two fields. Nothing checks the range: offset + 4 must not exceed the size.
    qToLittleEndian<quint32>(value, bytes.data() + offset);
    return bytes;
}

// An image of Qt's own writer; an indexed one with `colours` palette entries.
std::vector<uint8_t> qtWritten(QImage::Format format, const char *fileFormat, int colours = 0)
{
    QImage image(13, 7, format);
    // The palette size decides the depth Qt writes: 2 entries give a file with 4 bits per pixel,
    // 32 entries one with 8. For other formats the colours argument has no effect.
    if (format == QImage::Format_Indexed8) {
        QList<QRgb> table;
        for (int i = 0; i < colours; ++i)
            table.append(qRgb(i, i, i));
        image.setColorTable(table);
    }
    image.fill(0);
    QByteArray bytes;
    // The image is written to memory. The buffer only points at bytes, which therefore has to be
    // declared first and outlive it.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, fileFormat);
    return {bytes.begin(), bytes.end()};
}

struct BadFile {
    const char *name;
    std::vector<uint8_t> bytes;
    // Held as UTF-8, so it must be read back with QString::fromUtf8 before the comparison.
    const char *reason;  // a part of the message
};

TEST_F(SealFile, RefusesFilesThatAreNotSealImagesAndSaysWhy)
{
    // An acceptable file that most rows spoil in a single way. The patched offsets are fields of
    // the BMP header: 14 the size of the info header, 18 the width, 22 the height, 30 the
    // compression.
    const std::vector<uint8_t> good = qmtest::bmpOfPicture(kPicture, {800, 0});
    // HeaderCutShort keeps 30 of the 54 bytes that the two headers take. The 200000 x 200000 row
    // changes only the header: at one bit per pixel it claims 5,000,000,000 bytes while the file
    // stays tiny, and the message must still speak of megabytes.
    const std::vector<BadFile> files = {
        {"Empty", {}, "不是 BMP"},
        {"Text", {'s', 'e', 'a', 'l', '\n'}, "不是 BMP"},
        {"Png", qtWritten(QImage::Format_RGB32, "PNG"), "不是 BMP"},
        {"HeaderCutShort", {good.begin(), good.begin() + 30}, "不完整"},
        {"PixelsCutShort", {good.begin(), good.end() - 3}, "不完整"},
        {"FourBitsPerPixel", qtWritten(QImage::Format_Indexed8, "BMP", 2), "每像素 4 位元"},
        {"EightBitsPerPixel", qtWritten(QImage::Format_Indexed8, "BMP", 32), "每像素 8 位元"},
        {"TwentyFourBitsPerPixel", qtWritten(QImage::Format_RGB32, "BMP"), "每像素 24 位元"},
        {"DpiZero", qmtest::bmpOfPicture(kPicture, {0, 0}), "0 dpi"},
        {"DpiBelowZero", qmtest::bmpOfPicture(kPicture, {-5, 0}), "-5 dpi"},
        {"LargerThanTheReaderAllows", patched(patched(good, 18, 200000), 22, 200000), "MB"},
        {"OldShortHeader", patched(good, 14, 12), "資訊標頭"},
        {"Compressed", patched(good, 30, 1), "壓縮"},
        {"ZeroWidth", patched(good, 18, 0), "不正確"},
    };
    for (const BadFile &bad : files) {
        // The files get no .bmp ending, so the verdict has to come from their contents.
        const std::string file = path(bad.name);
        ASSERT_TRUE(qmtest::writeFile(file, bad.bytes));
        const qm::jobs::SealImage image = load(file);
        EXPECT_FALSE(image.ok()) << bad.name;
        EXPECT_TRUE(image.error.contains(QString::fromUtf8(bad.reason)))
            << bad.name << ": " << image.error.toStdString();
        // A refused file must leave no pixels behind, so a caller that overlooks the error has
        // nothing to engrave.
        EXPECT_TRUE(image.bits.isNull()) << bad.name;
    }
    EXPECT_FALSE(load(path("missing.bmp")).ok());
}

// The reader's error kinds in the operator's words; a kind without its own
// words keeps the reader's text after them.
TEST(ImageReaderRefusal, NamesEachKindInChinese)
{
    const QString readerText = QStringLiteral("Unable to read image data");
    const struct {
        QImageReader::ImageReaderError error;
        const char *words;
    } cases[] = {
        {QImageReader::FileNotFoundError, "找不到檔案"},
        {QImageReader::DeviceError, "讀取檔案時發生錯誤"},
        {QImageReader::UnsupportedFormatError, "不支援這種圖檔格式"},
        {QImageReader::InvalidDataError, "無法讀取圖像資料"},
        {QImageReader::UnknownError, "影像讀取器無法讀取：Unable to read image data"},
    };
    for (const auto &c : cases) {
        const QString text = qm::jobs::imageReaderRefusal(c.error, readerText);
        EXPECT_TRUE(text.contains(QString::fromUtf8(c.words))) << text.toStdString();
        // Works in both directions: the English text must appear for UnknownError and must not
        // appear for the kinds that have Chinese words of their own.
        EXPECT_EQ(text.contains(readerText), c.error == QImageReader::UnknownError) << text.toStdString();
    }
}

TEST(BurnedBits, DecidesEveryPixelByItsColour)
{
    // Both entries light: everything burned; both dark: everything kept.
    QImage image(10, 2, QImage::Format_Mono);
    // One pixel gets index 1 and the others index 0, so both palette entries are in use. Setting
    // another colour table later changes the colours but not these indices.
    image.fill(0);
    image.setPixel(3, 1, 1);
    image.setColorTable({qRgb(250, 250, 250), qRgb(255, 255, 255)});
    const QImage allBurned = qm::jobs::burnedBits(image);
    qm::jobs::PackedBits bits = qm::jobs::packedBits(allBurned);
    EXPECT_TRUE(bits.isSet(0, 0) && bits.isSet(3, 1) && bits.isSet(9, 1));
    // The indices are the same as before and only the colours differ, so a decision made by index
    // could not pass both halves.
    image.setColorTable({qRgb(0, 0, 0), qRgb(40, 40, 40)});
    const QImage allKept = qm::jobs::burnedBits(image);
    bits = qm::jobs::packedBits(allKept);
    EXPECT_FALSE(bits.isSet(0, 0) || bits.isSet(3, 1) || bits.isSet(9, 1));

    // Other formats go pixel by pixel.
    QImage colour(4, 1, QImage::Format_RGB32);
    colour.setPixel(0, 0, qRgb(0, 0, 0));
    colour.setPixel(1, 0, qRgb(255, 255, 255));
    // By Qt's qGray weights, (11r + 16g + 5b) / 32, this red has a grey value of 88 and the pink
    // below 225. The red has to count as dark and the pink as light; the exact threshold is not
    // pinned down here.
    colour.setPixel(2, 0, qRgb(200, 30, 30));
    colour.setPixel(3, 0, qRgb(250, 200, 250));
    const QImage byColour = qm::jobs::burnedBits(colour);
    bits = qm::jobs::packedBits(byColour);
    EXPECT_FALSE(bits.isSet(0, 0));
    EXPECT_TRUE(bits.isSet(1, 0));
    EXPECT_FALSE(bits.isSet(2, 0));
    EXPECT_TRUE(bits.isSet(3, 0));
}

}  // namespace
