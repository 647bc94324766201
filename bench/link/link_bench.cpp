// A job of one million records built and sent through the motion stream to a
// pseudo-terminal machine that takes bytes as fast as it can, against the
// encoder alone on the same records; and the heap the job's records take.
//
// Run: build/bin/link_bench. A real port at 19200 baud carries about 1920
// bytes a second, far below what is measured here.
#include "window/main_window.h"
#include "link/move_records.h"
#include "link/move_sink.h"
#include "support/pty.h"

#include <QComboBox>
#include <QTimer>

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>
#include <limits>
#include <vector>

namespace {

constexpr int kRecords = 1'000'000;
constexpr int kColumns = 1000;

// Bytes of heap in use (arena and mapped blocks).
std::size_t heapInUse()
{
    const struct mallinfo2 info = ::mallinfo2();
    return info.uordblks + info.hblkhd;
}

// A raster-like job: record i goes to column i % 1000, row i / 1000, every
// other one a cut; 286 pixels over a 12.12 mm seal.
void prepareSeal(TQmLaserForm1 &window)
{
    window.Timer1->stop();
    window.speed = 100;
    window.highPower = 30;
    window.lowPower = 20;
}

// A 12.12 mm seal of 286 pixels a side at (30, 40).
constexpr qmwire::RasterGeometry kSeal{.originX = 30.0, .originY = 40.0, .sealWidth = 12.12, .sealHeight = 12.12,
                                       .rasterWidth = 286, .rasterHeight = 286};

void BM_EncoderAlone(benchmark::State &state)
{
    TQmLaserForm1 window;
    prepareSeal(window);
    if (!window.moveToFn) {
        state.SkipWithError("the encoder library was not bound");
        return;
    }
    std::vector<MoveRecord> records;
    records.reserve(kRecords);
    for (int i = 0; i < kRecords; ++i)
        records.push_back(qm::link::moveTo(i % 2, kSeal.machineX(i % kColumns), kSeal.machineY(i / kColumns)));
    uint8_t packets[8000];
    for (auto _ : state) {
        int64_t bytes = 0;
        for (int i = 0; i < kRecords; i += qm::link::kChunkRecords) {
            const int count = std::min(qm::link::kChunkRecords, kRecords - i);
            bytes += window.moveToFn(&records[i], static_cast<uint32_t>(count), packets);
            benchmark::DoNotOptimize(packets);
        }
        benchmark::DoNotOptimize(bytes);
    }
    state.SetItemsProcessed(state.iterations() * kRecords);
}

// Appending alone, to show what sending adds.
void BM_BuildJob(benchmark::State &state)
{
    TQmLaserForm1 window;
    prepareSeal(window);
    qm::link::RecordSink sink(kSeal, [&window](const MoveRecord &record) { window.addMove(record); });
    for (auto _ : state) {
        window.startRecords();
        for (int i = 0; i < kRecords; ++i)
            sink.addPixelMove(i % 2, i % kColumns, i / kColumns);
        benchmark::DoNotOptimize(window.chunkList.data());
    }
    state.SetItemsProcessed(state.iterations() * kRecords);
}

void BM_BuildAndSendJob(benchmark::State &state)
{
    TQmLaserForm1 window;
    prepareSeal(window);
    if (!window.moveToFn) {
        state.SkipWithError("the encoder library was not bound");
        return;
    }
    qmtest::MachinePty machine;
    machine.discardArrivals();
    window.ComboBox1->setEditText(QString::fromStdString(machine.path()));
    window.linePace = std::numeric_limits<int>::max();  // as fast as the machine takes bytes

    qm::link::RecordSink sink(kSeal, [&window](const MoveRecord &record) { window.addMove(record); });
    std::size_t recordHeap = 0;
    for (auto _ : state) {
        const std::size_t before = heapInUse();
        window.startRecords();
        for (int i = 0; i < kRecords; ++i)
            sink.addPixelMove(i % 2, i % kColumns, i / kColumns);
        // The records are at their peak now: sending only frees them.
        recordHeap = std::max(recordHeap, heapInUse() - before);
        window.sendJob(window.prepareBufferedJob());
    }
    if (window.portOpen == 0)
        state.SkipWithError("the job did not reach the machine");
    state.SetItemsProcessed(state.iterations() * kRecords);
    state.counters["record_heap_MB"] = static_cast<double>(recordHeap) / 1e6;
    state.counters["heap_vs_32B_per_record"] = static_cast<double>(recordHeap) / (32.0 * kRecords);
}

// Wall time: the machine's side of the line runs in another thread.
BENCHMARK(BM_EncoderAlone)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BuildJob)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BuildAndSendJob)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
