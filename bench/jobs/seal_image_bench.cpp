// Seal image jobs on a 3000 x 3000 seal (a 95 mm seal at 800 dpi, far beyond
// the usual 12 to 30 mm): the grade map against the level-by-level stamping,
// and the records of a whole job against the time its bytes take on the line.
//
//   build-jobs/bin/seal_image_bench
//
// The stamping grows with the slope width; the distance transform should not.
#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <cstdint>
#include <vector>

#include "QmParam.h"
#include "jobs/grade_map.h"
#include "jobs/raster_job.h"
#include "jobs/seal_bitmap.h"
#include "jobs/seal_image/stamped_grade_map.h"
#include "link/line_rate.h"
#include "link/move_sink.h"

namespace {

constexpr int kSide = 3000;
constexpr int kTravelOrCutBytes = 11;
constexpr int kPowerCutBytes = 14;
// 0.50 mm at 800 dpi, the usual slope.
constexpr int kDpi = 800;
constexpr int kJobSlopeSteps = 15;

// A seal face: a thick frame and a grid of character-like strokes, drawn
// dark (kept) on light (burned).
const QImage &sealBits()
{
    static const QImage bits = [] {
        QImage face(kSide, kSide, QImage::Format_RGB32);
        face.fill(Qt::white);
        QPainter painter(&face);
        painter.setPen(QPen(Qt::black, 90));
        painter.drawRoundedRect(QRectF(60, 60, kSide - 120, kSide - 120), 200, 200);
        painter.setPen(QPen(Qt::black, 40, Qt::SolidLine, Qt::RoundCap));
        const int cell = 650;
        for (int row = 0; row < 4; ++row) {
            for (int column = 0; column < 4; ++column) {
                const QPointF corner(260 + column * cell, 260 + row * cell);
                for (int stroke = 0; stroke < 4; ++stroke) {
                    const double t = 100 + stroke * 130;
                    painter.drawLine(corner + QPointF(40, t), corner + QPointF(cell - 160, t + 30));
                    painter.drawLine(corner + QPointF(t, 40), corner + QPointF(t - 20, cell - 160));
                }
                QPainterPath sweep(corner + QPointF(30, cell - 180));
                sweep.cubicTo(corner + QPointF(200, cell - 400), corner + QPointF(350, cell - 50),
                              corner + QPointF(cell - 150, cell - 250));
                painter.drawPath(sweep);
            }
        }
        painter.end();
        return qm::jobs::burnedBits(face);
    }();
    return bits;
}

// Time per map pixel, in nanoseconds.
void perPixel(benchmark::State &state, int margin)
{
    const double mapSide = kSide + 2.0 * margin;
    state.counters["ns_per_pixel"] =
        benchmark::Counter(mapSide * mapSide * 1e-9,
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_GradeMap(benchmark::State &state)
{
    const qm::jobs::PackedBits bits = qm::jobs::packedBits(sealBits());
    const int steps = static_cast<int>(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(qm::jobs::buildGradeMap(bits, steps, steps).data());
    perPixel(state, steps);
}

// The definition, level by level: what the distance transform replaces.
void BM_GradeMapStamping(benchmark::State &state)
{
    const qm::jobs::PackedBits bits = qm::jobs::packedBits(sealBits());
    const int steps = static_cast<int>(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(sealtest::stampedGradeMap(bits, steps, steps).data());
    perPixel(state, steps);
}

class CountingSink : public qm::link::PixelMoveSink {
public:
    int64_t travelsAndCuts = 0;
    int64_t powerCuts = 0;
    void addPixelMove(int, int, int) override { ++travelsAndCuts; }
    void addPixelPowerMove(int kind, int, int, int) override
    {
        if (kind == PowerCut || kind == PowerCutAlt)
            ++powerCuts;
        else
            ++travelsAndCuts;
    }
    int64_t lineBytes() const { return travelsAndCuts * kTravelOrCutBytes + powerCuts * kPowerCutBytes; }
};

// Every record of a job in carving mode 0, 1 or 2, as the job builds them
// (grade map included), without the window, chunks or port.
void buildJob(const QImage &image, int mode, qm::link::PixelMoveSink &sink)
{
    qm::jobs::JobSettings settings;
    settings.gradeMode = mode;
    settings.gradeWidth = kJobSlopeSteps * 25.4 / kDpi;
    settings.power255 = 100;
    settings.power100 = 50;
    const qm::jobs::RasterJob job = qm::jobs::sealImageJob(image, {kDpi, 0}, settings, 0);
    qm::jobs::rasterRows(job, sink);
}

void BM_JobBuild(benchmark::State &state)
{
    const QImage &image = sealBits();
    const int mode = static_cast<int>(state.range(0));
    int64_t records = 0;
    int64_t lineBytes = 0;
    for (auto _ : state) {
        CountingSink sink;
        buildJob(image, mode, sink);
        records = sink.travelsAndCuts + sink.powerCuts;
        lineBytes = sink.lineBytes();
        benchmark::DoNotOptimize(records);
    }
    const double lineSeconds = double(lineBytes) / qm::link::kLineBytesPerSecond;
    state.counters["records"] = double(records);
    state.counters["records_per_s"] =
        benchmark::Counter(double(records), benchmark::Counter::kIsIterationInvariantRate);
    state.counters["line_s"] = lineSeconds;
    // Build time of one job over the time its bytes take on the line.
    state.counters["build_over_line"] = benchmark::Counter(
        lineSeconds, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

}  // namespace

BENCHMARK(BM_GradeMap)->Arg(10)->Arg(100)->Arg(255)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GradeMapStamping)->Arg(10)->Arg(100)->Arg(255)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JobBuild)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
