// QM_MoveTo on the chunks of 400 records that the program hands it,
// for the three record mixes a job produces: raster runs (Travel/Cut), slope
// carving (PowerCut) and manual dots (Dot). Each encoder benchmark has a
// memcpy baseline that copies the same number of output bytes in the same run.
//
// Reported: time per chunk; items_per_second (records) and bytes_per_second
// (output bytes); time_per_record (CPU). Goal: <= 10 ns per Travel/Cut record.
//
//   build/bin/encoder_bench [--benchmark_filter=...]
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "QmParam.h"

namespace {

constexpr std::size_t kChunk = 400;       // records per QM_MoveTo call in the program
constexpr std::size_t kPacketBuffer = 8000;  // the program's packet buffer

enum class Mix { TravelCut, PowerCut, Dot };

// Records as a job makes them: millimetres on a 0.05 mm pixel grid of a
// 15 mm seal, alternating travel to a run's start and cut to its end.
std::vector<MoveRecord> chunk(Mix mix)
{
    std::vector<MoveRecord> records(kChunk);
    for (std::size_t k = 0; k < kChunk; ++k) {
        MoveRecord &r = records[k];
        const double row = static_cast<double>(k / 20);
        const double column = static_cast<double>(k % 20) * 15.0;
        r.x = 120.0 + column * 0.05;
        r.y = 80.0 + row * 0.05;
        switch (mix) {
        case Mix::TravelCut:
            r.kind = k % 2 == 0 ? Travel : Cut;
            r.value = 0.0;
            break;
        case Mix::PowerCut:
            r.kind = PowerCut;
            r.value = static_cast<double>((k * 37) % 256);
            break;
        case Mix::Dot:
            r.kind = Dot;
            r.value = 1.0;
            break;
        }
    }
    return records;
}

void report(benchmark::State &state, std::size_t bytesPerChunk)
{
    const auto iterations = static_cast<int64_t>(state.iterations());
    state.SetItemsProcessed(iterations * static_cast<int64_t>(kChunk));
    state.SetBytesProcessed(iterations * static_cast<int64_t>(bytesPerChunk));
    // Seconds per record (shown with an SI prefix: "5.5n" is 5.5 ns).
    state.counters["time_per_record"] = benchmark::Counter(
        static_cast<double>(iterations) * kChunk, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["bytes_per_chunk"] = static_cast<double>(bytesPerChunk);
}

void BM_MoveTo(benchmark::State &state, Mix mix)
{
    const std::vector<MoveRecord> records = chunk(mix);
    std::vector<uint8_t> out(kPacketBuffer);
    int32_t written = 0;
    for (auto _ : state) {
        written = QM_MoveTo(records.data(), static_cast<uint32_t>(records.size()), out.data());
        benchmark::DoNotOptimize(written);
        benchmark::ClobberMemory();
    }
    report(state, static_cast<std::size_t>(written));
}

// The baseline: copying the bytes that QM_MoveTo writes for the same chunk.
void BM_Memcpy(benchmark::State &state, Mix mix)
{
    const std::vector<MoveRecord> records = chunk(mix);
    std::vector<uint8_t> encoded(kPacketBuffer);
    const auto bytes = static_cast<std::size_t>(
        QM_MoveTo(records.data(), static_cast<uint32_t>(records.size()), encoded.data()));
    std::vector<uint8_t> out(kPacketBuffer);
    for (auto _ : state) {
        benchmark::DoNotOptimize(encoded.data());
        std::memcpy(out.data(), encoded.data(), bytes);
        benchmark::ClobberMemory();
    }
    report(state, bytes);
}

BENCHMARK_CAPTURE(BM_MoveTo, TravelCut, Mix::TravelCut);
BENCHMARK_CAPTURE(BM_Memcpy, TravelCut, Mix::TravelCut);
BENCHMARK_CAPTURE(BM_MoveTo, PowerCut, Mix::PowerCut);
BENCHMARK_CAPTURE(BM_Memcpy, PowerCut, Mix::PowerCut);
BENCHMARK_CAPTURE(BM_MoveTo, Dot, Mix::Dot);
BENCHMARK_CAPTURE(BM_Memcpy, Dot, Mix::Dot);

}  // namespace
