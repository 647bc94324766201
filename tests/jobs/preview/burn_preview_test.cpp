// Jobs built without the window and their burn preview: what the preview
// shows against the image's pixels in every carving mode, the renderer's
// reading of cuts, and the job's time on the line.
#include <gtest/gtest.h>

#include <QImage>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

#include "QmParam.h"
#include "wire/burn_preview.h"
#include "jobs/job_build.h"
#include "jobs/job_encoding.h"
#include "jobs/job_time.h"
#include "jobs/seal_bitmap.h"
#include "link/line_rate.h"
#include "support/bmp_writer.h"
#include "wire/wire_decoder.h"

namespace {

// '#' dark, kept; '.' light, burned. A kept frame all round, so that the
// floor never reaches a row's end.
const std::vector<std::string> kSeal = {
    "##########################",
    "#........................#",
    "#..###.......#........##.#",
    "#..###......###.......##.#",
    "#...........#.#..........#",
    "#.....##....###....#.....#",
    "#.....##...........#.....#",
    "#..................####..#",
    "#........................#",
    "#..#...#...#.............#",
    "#........................#",
    "#........................#",
    "##########################",
};
// Taken from the first row, so every row of kSeal must have the same length; here 26 by 13 pixels,
// or 2.6 by 1.3 mm.
const int kWidth = int(kSeal[0].size());
const int kHeight = int(kSeal.size());
constexpr int kDpi = 254;  // a pixel is 0.1 mm

bool keptAt(int x, int y)
{
    // The bounds are tested before kSeal is indexed, and a pixel outside the picture counts as not
    // kept.
    return x >= 0 && y >= 0 && x < kWidth && y < kHeight && kSeal[y][x] == '#';
}

qm::jobs::JobEncoder libraryEncoder()
{
    // Filled by position, so the five functions must stand in the order of JobEncoder's members.
    return {&QM_ProcessStart, &QM_ProcessEnd, &QM_GroupStart, &QM_GroupEnd, &QM_MoveTo};
}

qm::jobs::JobSettings settings(int mode, bool doubleSpeed)
{
    qm::jobs::JobSettings s;
    s.gradeMode = mode;
    s.gradeWidth = 0.3;  // 3 pixels
    s.doubleSpeed = doubleSpeed;
    s.lowPower = 20;
    s.highPower = 30;
    s.speed = 100;
    s.power255 = 100;  // the floor at full power
    s.power100 = 40;
    s.positionType = 4;
    s.referenceX = s.referenceY = 100.0;
    return s;
}

class SealPreview : public ::testing::Test {
protected:
    // The job of kSeal and its preview, through a real file as the queue has it.
    void build(int mode, bool doubleSpeed)
    {
        // The assertions here end only build() itself, not the test that called it, which is why
        // the tests wrap the call in ASSERT_NO_FATAL_FAILURE.
        const QString path = folder.filePath(QStringLiteral("seal.bmp"));
        ASSERT_TRUE(qmtest::writeFile(path.toStdString(), qmtest::bmpOfPicture(kSeal, {kDpi, 2})));
        const qm::jobs::SealImage image = qm::jobs::loadSealImage(path);
        ASSERT_TRUE(image.ok()) << image.error.toStdString();
        job = qm::jobs::sealImageRecords(image.bits, image.header, settings(mode, doubleSpeed), 0);
        ASSERT_TRUE(job.ok()) << job.error.toStdString();
        // Encoding takes the same settings as the records did; with others the bytes would no
        // longer describe the job whose geometry is used below.
        bytes = qm::jobs::inOnePiece(
            qm::jobs::encodeJob(qm::jobs::recordChunks(job.records), settings(mode, doubleSpeed), libraryEncoder()));
        const qmwire::RasterGeometry &g = job.geometry;
        preview = qmwire::renderBurnPreview(bytes, g);
        // One pixel of outline on each side: without a margin the 26 by 13 raster gives a 28 by 15
        // picture.
        ASSERT_EQ(preview.size(), QSize(g.rasterWidth + 2, g.rasterHeight + 2));
        // Burnt as the bytes are read, the picture is the one of the whole move list.
        EXPECT_EQ(preview, qmwire::renderBurnPreview(qmwire::moves(qmwire::decode(bytes)), g));
    }

    // Takes raster coordinates and steps over the outline, so raster pixel (0, 0) is picture pixel
    // (1, 1).
    QRgb at(int rasterX, int rasterY) const { return preview.pixel(rasterX + 1, rasterY + 1); }

    QTemporaryDir folder;
    qm::jobs::JobRecords job;
    std::vector<uint8_t> bytes;
    QImage preview;
};

class VerticalPreview : public SealPreview, public ::testing::WithParamInterface<bool> {};

// Straight walls: the preview is the image's burned pixels, exactly; under
// double speed the rows between the engraved ones stay untouched.
TEST_P(VerticalPreview, ShowsExactlyTheBurnedPixels)
{
    const bool doubleSpeed = GetParam();
    ASSERT_NO_FATAL_FAILURE(build(0, doubleSpeed));
    EXPECT_EQ(job.geometry.rasterWidth, kWidth);
    EXPECT_TRUE(qmwire::decode(bytes).strayBytes.empty());
    int wrong = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            // Double speed engraves the even rows: light pixel (1, 2) is burned either way, light
            // pixel (1, 1) just without double speed.
            const bool burned = !keptAt(x, y) && (!doubleSpeed || y % 2 == 0);
            const QRgb expected = (burned ? qmwire::kBurnedColour : qmwire::kKeptColour).rgb();
            // The count goes up at each wrong pixel but only the first five are reported, so a
            // shifted picture does not flood the log. The comparison comes first, or right pixels
            // would count too.
            if (at(x, y) != expected && wrong++ < 5)
                ADD_FAILURE() << "pixel " << x << "," << y << (burned ? " should be burned" : " should be kept");
        }
    EXPECT_EQ(wrong, 0);
    // The outline runs round the raster.
    for (int x = 0; x < preview.width(); ++x) {
        EXPECT_EQ(preview.pixel(x, 0), qmwire::kOutlineColour.rgb());
        EXPECT_EQ(preview.pixel(x, preview.height() - 1), qmwire::kOutlineColour.rgb());
    }
    for (int y = 0; y < preview.height(); ++y) {
        EXPECT_EQ(preview.pixel(0, y), qmwire::kOutlineColour.rgb());
        EXPECT_EQ(preview.pixel(preview.width() - 1, y), qmwire::kOutlineColour.rgb());
    }
}

INSTANTIATE_TEST_SUITE_P(DoubleSpeed, VerticalPreview, ::testing::Bool(),
                         [](const auto &info) { return info.param ? "EveryOtherRow" : "EveryRow"; });

// The square distance of raster pixel (x, y) to the nearest kept pixel.
int distanceToKept(int x, int y)
{
    // Counts the larger of the steps across and down: a pixel 2 across and 1 down from its nearest
    // kept pixel has distance 2. A kept pixel gives 0, and the start value is beyond any distance
    // in this picture.
    int best = 1 << 20;
    for (int ky = 0; ky < kHeight; ++ky)
        for (int kx = 0; kx < kWidth; ++kx)
            if (keptAt(kx, ky))
                best = std::min(best, std::max(std::abs(kx - x), std::abs(ky - y)));
    return best;
}

// A sloped carving mode and the raster pixels it adds on each side of the image. Mode 2 adds 3,
// the 0.3 mm slope width at 0.1 mm a pixel; mode 1 adds none.
struct SlopeCase {
    const char *name;
    int mode;
    int margin;
};

class SlopePreview : public SealPreview, public ::testing::WithParamInterface<SlopeCase> {};

// Sloped walls: no kept pixel is darkened, the floor (three pixels or more
// from every kept pixel) is burned at full power, and the slope between is
// shaded, lighter next to the kept shapes.
TEST_P(SlopePreview, KeepsTheShapesAndBurnsTheFloor)
{
    const SlopeCase c = GetParam();
    ASSERT_NO_FATAL_FAILURE(build(c.mode, true));  // double speed is for straight walls only
    EXPECT_EQ(job.geometry.rasterWidth, kWidth + 2 * c.margin);
    EXPECT_EQ(job.geometry.rasterHeight, kHeight + 2 * c.margin);
    int shaded = 0;
    // Odd rows are checked like even ones, so rows skipped for double speed would show up as floor
    // left standing.
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const QRgb shown = at(x + c.margin, y + c.margin);
            // Distances 1 and 2 are the slope. A slope pixel in plain kept or burned colour is no
            // failure; it is just not counted as shaded.
            const int distance = distanceToKept(x, y);
            if (distance == 0)
                EXPECT_EQ(shown, qmwire::kKeptColour.rgb()) << "kept pixel darkened at " << x << "," << y;
            else if (distance >= 3)
                EXPECT_EQ(shown, qmwire::kBurnedColour.rgb()) << "floor left standing at " << x << "," << y;
            else if (shown != qmwire::kKeptColour.rgb() && shown != qmwire::kBurnedColour.rgb())
                ++shaded;
        }
    EXPECT_GT(shaded, 0) << "no slope pixel is shaded by its power";
    // Beside a kept pixel the slope is lighter than two pixels out: the power
    // falls towards the ridge. Column 8 below the frame's top.
    EXPECT_GT(qGray(at(8 + c.margin, 1 + c.margin)), qGray(at(8 + c.margin, 2 + c.margin)));
}

INSTANTIATE_TEST_SUITE_P(Modes, SlopePreview,
                         ::testing::Values(SlopeCase{"WithoutFrame", 1, 0}, SlopeCase{"WithFrame", 2, 3}),
                         [](const auto &info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// The renderer's reading of moves, on a 10 x 3 raster of 1 mm pixels at (50, 50).

const qmwire::RasterGeometry kTen{50.0, 50.0, 10.0, 3.0, 10, 3};

// Coordinates in millimetres become whole micrometres: 52 gives 52000. The cast cuts off
// fractions, which the whole numbers used here do not have.
qmwire::Move at(int kind, double xMm, double yMm, int32_t level = 0)
{
    return {kind, int32_t(xMm * 1000), int32_t(yMm * 1000), level};
}

std::string row(const qmwire::BurnTones &tones, int y)
{
    std::string text;
    for (int x = 0; x < tones.width; ++x) {
        const int32_t tone = tones.at(x, y);
        text += tone == 0 ? '.' : tone == qmwire::kFullPowerLevel ? '#' : '+';
    }
    return text;
}

TEST(BurnTones, CutsBurnFromTheirStartUpToTheEndAndTravelBurnsNothing)
{
    struct Case {
        const char *name;
        std::vector<qmwire::Move> moves;
        std::string row1;
    };
    // The raster starts at 50 mm, so a cut from 52 to 55 burns pixels 2, 3 and 4. A reverse cut
    // from 57 to 54 burns 7, 6 and 5: the start pixel is burned and the end pixel is not, in
    // either direction. With two cuts, the full one from 54 back to 51 burns 4, 3 and 2, which
    // leaves pixel 1 at the weaker power.
    const Case cases[] = {
        {"forward cut", {at(0, 52, 51), at(1, 55, 51)}, "..###....."},
        {"reverse cut", {at(0, 57, 51), at(1, 54, 51)}, ".....###.."},
        {"travel only", {at(0, 52, 51), at(0, 58, 51)}, ".........."},
        {"cut in place", {at(0, 52, 51), at(1, 52, 51)}, ".........."},
        {"clipped at both ends", {at(0, 40, 51), at(1, 70, 51)}, "##########"},
        {"power cut shaded", {at(0, 51, 51), at(3, 53, 51, 64 * 100)}, ".++......."},
        {"power cut at full power", {at(0, 51, 51), at(3, 53, 51, 64 * 255)}, ".##......."},
        {"dot", {at(2, 56, 51, 1000)}, "......#..."},
        {"the stronger power of two cuts", {at(0, 51, 51), at(3, 54, 51, 64 * 50), at(1, 51, 51)}, ".+###....."},
        {"a cut off the raster's rows", {at(0, 52, 40), at(1, 55, 40)}, ".........."},
    };
    for (const Case &c : cases) {
        const qmwire::BurnTones tones = qmwire::burnTones(c.moves, kTen);
        ASSERT_EQ(tones.width, 10) << c.name;
        EXPECT_EQ(row(tones, 1), c.row1) << c.name;
        // No cut lies on row 0, so a tone there would mean that burning had spread to the row
        // above.
        EXPECT_EQ(row(tones, 0), "..........") << c.name;
    }
}

TEST(BurnTones, AnUnusableGeometryGivesNoPicture)
{
    // In turn: no raster columns, no seal width, a negative seal height. Each would make a pixel
    // size that is undefined, zero or below zero.
    for (const qmwire::RasterGeometry &g : {qmwire::RasterGeometry{0, 0, 10, 3, 0, 3},
                                            qmwire::RasterGeometry{0, 0, 0, 3, 10, 3},
                                            qmwire::RasterGeometry{0, 0, 10, -3, 10, 3}}) {
        EXPECT_TRUE(qmwire::renderBurnPreview(std::vector<qmwire::Move>{at(0, 1, 1), at(1, 3, 1)}, g).isNull());
    }
}

// ---------------------------------------------------------------------------
// qmwire --png: the same picture from a captured stream.

class QmwirePng : public SealPreview {
protected:
    // Options and values alternate in the order origin, seal, raster; the usage test counts on
    // this when it cuts the list or replaces its last entry.
    QStringList sizes() const
    {
        const qmwire::RasterGeometry &g = job.geometry;
        const auto pair = [](double a, double b) {
            // Seventeen significant digits bring a double back exactly, so the program works with
            // the same geometry as the fixture's preview.
            return QStringLiteral("%1,%2").arg(a, 0, 'g', 17).arg(b, 0, 'g', 17);
        };
        return {QStringLiteral("--origin"), pair(g.originX, g.originY), QStringLiteral("--seal"),
                pair(g.sealWidth, g.sealHeight), QStringLiteral("--raster"),
                QStringLiteral("%1,%2").arg(g.rasterWidth).arg(g.rasterHeight)};
    }

    // Runs qmwire with the arguments and the input; its exit status.
    int qmwire(const QStringList &arguments, const std::vector<uint8_t> &input = {})
    {
        QProcess process;
        process.start(QStringLiteral(QMWIRE_PATH), arguments);
        if (!process.waitForStarted())
            return -1;
        process.write(reinterpret_cast<const char *>(input.data()), qint64(input.size()));
        // Ends the input; a program reading standard input to its end would wait for more without
        // it.
        process.closeWriteChannel();
        process.waitForFinished();
        // Each finished run replaces the texts of the run before, so they must be examined before
        // the next call.
        output = QString::fromUtf8(process.readAllStandardOutput());
        errors = QString::fromUtf8(process.readAllStandardError());
        return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    }

    QString output;
    QString errors;
};

TEST_F(QmwirePng, DrawsTheStreamAsTheWindowDoesFromAFileOrStandardInput)
{
    ASSERT_NO_FATAL_FAILURE(build(2, false));
    const QString stream = folder.filePath(QStringLiteral("job.bin"));
    ASSERT_TRUE(qmtest::writeFile(stream.toStdString(), bytes));
    const QString fromFile = folder.filePath(QStringLiteral("file.png"));
    const QString fromInput = folder.filePath(QStringLiteral("input.png"));

    // The stream's path comes last; the second run leaves it out and feeds the same bytes through
    // standard input.
    ASSERT_EQ(qmwire(QStringList{QStringLiteral("--png"), fromFile} + sizes() + QStringList{stream}), 0);
    EXPECT_TRUE(output.contains(QString::number(bytes.size()) + QStringLiteral(" bytes"))) << output.toStdString();
    ASSERT_EQ(qmwire(QStringList{QStringLiteral("--png"), fromInput} + sizes(), bytes), 0);
    // QImage compares unequal when the formats differ, and a loaded PNG may have another format
    // than the preview, hence the conversion.
    for (const QString &png : {fromFile, fromInput})
        EXPECT_EQ(QImage(png).convertToFormat(QImage::Format_RGB32), preview) << png.toStdString();
}

TEST_F(QmwirePng, SizesWithoutAPictureOrAPictureWithoutSizesIsAUsageError)
{
    ASSERT_NO_FATAL_FAILURE(build(0, false));
    const QString png = folder.filePath(QStringLiteral("out.png"));
    const QStringList all = sizes();
    EXPECT_EQ(qmwire(QStringList{QStringLiteral("--png"), png} + all.mid(0, 4), bytes), 2) << "no raster size";
    EXPECT_EQ(qmwire(all, bytes), 2) << "sizes without --png";
    QStringList badRaster = QStringList{QStringLiteral("--png"), png} + all;
    badRaster[badRaster.size() - 1] = QStringLiteral("0,5");
    EXPECT_EQ(qmwire(badRaster, bytes), 2) << "an empty raster";
    EXPECT_TRUE(errors.contains(QStringLiteral("--raster")) && errors.contains(QStringLiteral("\"0,5\"")))
        << errors.toStdString();
    EXPECT_FALSE(QFile::exists(png));
    // Here the arguments are right but the folder does not exist: exit status 1, not the 2 of a
    // usage error.
    EXPECT_EQ(qmwire(QStringList{QStringLiteral("--png"), folder.filePath(QStringLiteral("no/such/folder.png"))} + all,
                     bytes),
              1);
}

// ---------------------------------------------------------------------------
// The job's bytes.

TEST(EncodeJob, FramesTheRecordsAsAnEngravingJobInChunks)
{
    // 1000 records: two full chunks and a part.
    std::vector<MoveRecord> records;
    // Travels and cuts alternate, 0.01 mm apart, so the last x is 10 + 9.99 = 19.99 mm, checked
    // below as 19990 micrometres.
    for (int i = 0; i < 1000; ++i)
        records.push_back(MoveRecord{.kind = i % 2, .value = 0, .x = 10.0 + i * 0.01, .y = 20.0});
    const std::vector<uint8_t> bytes = qm::jobs::inOnePiece(
        qm::jobs::encodeJob(qm::jobs::recordChunks(records), settings(0, false), libraryEncoder()));
    const qmwire::Decoded decoded = qmwire::decode(bytes);
    EXPECT_TRUE(decoded.strayBytes.empty());
    const std::vector<qmwire::Move> moves = qmwire::moves(decoded);
    ASSERT_EQ(moves.size(), records.size());
    EXPECT_EQ(moves[999].x, 19990);
    EXPECT_EQ(decoded.packets.front().command, qmwire::Command::ProcessPrefix);
    const auto mode = std::find_if(decoded.packets.begin(), decoded.packets.end(),
                                   [](const qmwire::Packet &p) { return p.command == qmwire::Command::GroupMode; });
    ASSERT_NE(mode, decoded.packets.end());
    EXPECT_EQ(mode->value, 1) << "group mode 3 is sent as code 1";
    EXPECT_EQ(decoded.packets[decoded.packets.size() - 2].command, qmwire::Command::GroupEnd);
    EXPECT_EQ(decoded.packets.back().command, qmwire::Command::ProcessEnd);

    // The window's records come in its own cut: full chunks, then a move
    // buffer that may be empty or longer than a chunk. The bytes are the same.
    const std::span<const MoveRecord> all(records);
    // Pieces of 400, none and 600 records. The spans refer to records without copying, so it must
    // live and stay unchanged while they are used.
    const std::span<const MoveRecord> windowCut[] = {all.first(400), all.subspan(400, 0), all.subspan(400)};
    EXPECT_EQ(qm::jobs::inOnePiece(qm::jobs::encodeJob(windowCut, settings(0, false), libraryEncoder())), bytes);

    qm::jobs::JobEncoder unbound = libraryEncoder();
    unbound.moveTo = nullptr;
    // A missing function gives no bytes at all, not a job with its moves left out.
    EXPECT_EQ(qm::jobs::encodeJob(qm::jobs::recordChunks(records), settings(0, false), unbound).size(), 0u);
}

// ---------------------------------------------------------------------------
// The time on the line.

TEST(JobTime, ClockTextAndLineSeconds)
{
    struct Clock {
        int64_t seconds;
        const char *text;
    };
    // Hours appear from 3600 seconds on, with the minutes then padded: 3729 is 3600 + 2 * 60 + 9,
    // so 1:02:09. A negative time reads as 0:00.
    for (const Clock &c : {Clock{0, "0:00"}, Clock{7, "0:07"}, Clock{60, "1:00"}, Clock{205, "3:25"},
                           Clock{3599, "59:59"}, Clock{3600, "1:00:00"}, Clock{3729, "1:02:09"},
                           Clock{36000, "10:00:00"}, Clock{-5, "0:00"}}) {
        EXPECT_EQ(qm::jobs::clockText(c.seconds).toStdString(), c.text) << c.seconds;
    }
    struct Line {
        uint64_t bytes;
        int64_t seconds;
    };
    // The line carries 1920 bytes a second and a part of a second counts as a whole one: 1920
    // bytes take 1, 1921 take 2.
    for (const Line &l : {Line{0, 0}, Line{1, 1}, Line{1920, 1}, Line{1921, 2}, Line{1920 * 180, 180}}) {
        EXPECT_EQ(qm::jobs::lineWholeSeconds(l.bytes), l.seconds) << l.bytes;
        EXPECT_GE(double(qm::jobs::lineWholeSeconds(l.bytes)), qm::link::lineSeconds(l.bytes)) << l.bytes;
    }
    // 393600 / 1920 = 205 seconds, which is 3:25.
    EXPECT_EQ(qm::jobs::jobSizeText(393600).toStdString(), "393600 位元組，3:25");
}

}  // namespace
