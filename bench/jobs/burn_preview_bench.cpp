// The burn preview of a slope job with the outer frame (mode 2) against the
// job's build alone, on a 400 px and a 2400 px seal face, in the same run:
//
//   build/bin/burn_preview_bench
//
// BM_JobBuild: the records and the encoded bytes, what the job itself costs.
// BM_PreviewOfBytes: decoding those bytes and drawing the preview, fitted
// into the window's 400 x 400 place: what the preview adds.
// BM_WholePreview: both, as the window's worker runs them; its counter
// preview_per_build is the ratio to quote, the preview's time over the
// build's within the same iterations.
#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>

#include <chrono>
#include <cstdint>
#include <vector>

#include "QmParam.h"
#include "wire/burn_preview.h"
#include "jobs/burn_preview_build.h"
#include "jobs/job_build.h"
#include "jobs/job_encoding.h"
#include "jobs/seal_bitmap.h"

namespace {

// A seal face of side pixels: a frame and strokes, dark (kept) on light.
QImage sealFace(int side)
{
    QImage face(side, side, QImage::Format_RGB32);
    face.fill(Qt::white);
    QPainter painter(&face);
    const double unit = side / 400.0;
    painter.setPen(QPen(Qt::black, 12 * unit));
    painter.drawRoundedRect(QRectF(8 * unit, 8 * unit, side - 16 * unit, side - 16 * unit), 30 * unit, 30 * unit);
    painter.setPen(QPen(Qt::black, 7 * unit, Qt::SolidLine, Qt::RoundCap));
    for (int row = 0; row < 2; ++row)
        for (int column = 0; column < 2; ++column) {
            const QPointF corner((40 + column * 170) * unit, (40 + row * 170) * unit);
            for (int stroke = 0; stroke < 4; ++stroke) {
                const double t = (20 + stroke * 35) * unit;
                painter.drawLine(corner + QPointF(10 * unit, t), corner + QPointF(140 * unit, t + 8 * unit));
                painter.drawLine(corner + QPointF(t, 10 * unit), corner + QPointF(t - 6 * unit, 140 * unit));
            }
        }
    painter.end();
    return qm::jobs::burnedBits(face);
}

qm::jobs::JobSettings slopeWithFrame()
{
    qm::jobs::JobSettings s;
    s.gradeMode = 2;
    s.gradeWidth = 0.5;
    s.lowPower = 20;
    s.highPower = 30;
    s.speed = 100;
    s.power255 = 100;
    s.power100 = 40;
    s.referenceX = s.referenceY = 100;
    return s;
}

const qm::jobs::JobEncoder kEncoder{&QM_ProcessStart, &QM_ProcessEnd, &QM_GroupStart, &QM_GroupEnd, &QM_MoveTo};

// 400 px at 400 dpi and 2400 px at 2400 dpi: the same 25.4 mm seal.
struct Job {
    QImage bits;
    qm::jobs::SealImageHeader header;
};
const Job &jobOfSide(int side)
{
    static const Job small{sealFace(400), {400, 0}};
    static const Job large{sealFace(2400), {2400, 0}};
    return side == 400 ? small : large;
}

std::vector<uint8_t> buildJob(const Job &job, qmwire::RasterGeometry &geometry)
{
    const qm::jobs::JobRecords records = qm::jobs::sealImageRecords(job.bits, job.header, slopeWithFrame(), 0);
    geometry = records.geometry;
    return qm::jobs::inOnePiece(
        qm::jobs::encodeJob(qm::jobs::recordChunks(records.records), slopeWithFrame(), kEncoder));
}

void BM_JobBuild(benchmark::State &state)
{
    const Job &job = jobOfSide(int(state.range(0)));
    qmwire::RasterGeometry geometry;
    std::size_t bytes = 0;
    for (auto _ : state) {
        bytes = buildJob(job, geometry).size();
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["job_bytes"] = double(bytes);
}

void BM_PreviewOfBytes(benchmark::State &state)
{
    const Job &job = jobOfSide(int(state.range(0)));
    qmwire::RasterGeometry g;
    const std::vector<uint8_t> bytes = buildJob(job, g);
    for (auto _ : state) {
        const QImage preview = qmwire::renderBurnPreview(bytes, g);
        const QImage shown = qm::jobs::fitPreview(preview, {400, 400});
        benchmark::DoNotOptimize(shown.constBits());
    }
}

// Also times its two halves on the same job, turn about, so that their ratio
// (preview_per_build) comes from one run under the same load.
void BM_WholePreview(benchmark::State &state)
{
    using Clock = std::chrono::steady_clock;
    const Job &job = jobOfSide(int(state.range(0)));
    Clock::duration building{}, previewing{};
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        qmwire::RasterGeometry g;
        const std::vector<uint8_t> bytes = buildJob(job, g);
        const Clock::time_point built = Clock::now();
        const QImage preview = qmwire::renderBurnPreview(bytes, g);
        const QImage shown = qm::jobs::fitPreview(preview, {400, 400});
        benchmark::DoNotOptimize(shown.constBits());
        building += built - start;
        previewing += Clock::now() - built;
    }
    state.counters["preview_per_build"] = double(previewing.count()) / double(building.count());
}

BENCHMARK(BM_JobBuild)->Arg(400)->Arg(2400)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PreviewOfBytes)->Arg(400)->Arg(2400)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WholePreview)->Arg(400)->Arg(2400)->Unit(benchmark::kMillisecond);

}  // namespace
