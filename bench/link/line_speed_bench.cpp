// Jobs at the line's real speed: a pseudo-terminal machine that takes 1920
// bytes a second, the window pacing the job to it.
//
// Measured, for a 46 KB and a 340 KB job: the wall time from the start of
// the job to the machine's last byte over the time the job's bytes need on
// the line (1.0 means the line never idles); the longest wait of the event
// loop while the job streams; and for Stop, the time from the click to the
// machine's last byte.
//
// Run: build/bin/line_speed_bench (about four minutes).
#include "window/main_window.h"
#include "link/line_rate.h"
#include "support/pty.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <thread>

namespace {

using qm::link::kLineBytesPerSecond;

// A job of about `bytes` bytes of 11-byte travel and cut moves.
void buildJob(TQmLaserForm1 &window, std::size_t bytes)
{
    window.startRecords();
    const auto records = static_cast<int>(bytes / 11);
    for (int i = 0; i < records; ++i)
        window.addSealMove(i % 2, (i % 200) * 0.05, (i / 200) * 0.05);
}

void prepare(TQmLaserForm1 &window, qmtest::MachinePty &machine)
{
    window.Timer1->stop();
    window.speed = 100;
    window.highPower = 30;
    window.lowPower = 20;
    window.originX = window.originY = 30.0;
    window.ComboBox1->setEditText(QString::fromStdString(machine.path()));
    window.linePace = kLineBytesPerSecond;
    machine.setReadRate(kLineBytesPerSecond);
    machine.discardArrivals();
}

// Waits until the machine has taken `bytes` in all.
void waitForMachine(const qmtest::MachinePty &machine, std::size_t bytes)
{
    while (machine.received() < bytes)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// The longest gap between the ticks of a 5 ms timer while it runs.
class LoopWatch {
public:
    LoopWatch()
    {
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            longest_ = std::max(longest_, since_.restart());
        });
        timer_.start(5);
        since_.start();
    }
    qint64 longestMs() const { return longest_; }

private:
    QTimer timer_;
    QElapsedTimer since_;
    qint64 longest_ = 0;
};

void BM_JobAtLineRate(benchmark::State &state)
{
    TQmLaserForm1 window;
    qmtest::MachinePty machine;
    prepare(window, machine);
    double ratio = 0, longestLoopMs = 0, bytes = 0;
    for (auto _ : state) {
        buildJob(window, static_cast<std::size_t>(state.range(0)));
        const std::size_t before = machine.received();
        const auto start = std::chrono::steady_clock::now();
        LoopWatch watch;
        const qm::link::StreamResult result = window.sendJob(window.prepareBufferedJob());
        if (!result.whole()) {
            state.SkipWithError("the job did not go out whole");
            return;
        }
        waitForMachine(machine, before + result.total);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(seconds);
        bytes = double(result.total);
        ratio = seconds / qm::link::lineSeconds(result.total);
        longestLoopMs = double(watch.longestMs());
    }
    state.counters["job_bytes"] = bytes;
    state.counters["wall_over_line_time"] = ratio;
    state.counters["longest_event_loop_wait_ms"] = longestLoopMs;
}

void BM_StopLatency(benchmark::State &state)
{
    TQmLaserForm1 window;
    qmtest::MachinePty machine;
    prepare(window, machine);
    double latency = 0;
    for (auto _ : state) {
        buildJob(window, 100'000);
        std::chrono::steady_clock::time_point clicked;
        QTimer::singleShot(3000, [&] {
            clicked = std::chrono::steady_clock::now();
            QTest::mouseClick(window.StopButton, Qt::LeftButton);
        });
        const std::size_t before = machine.received();
        const qm::link::StreamResult result = window.sendJob(window.prepareBufferedJob());
        waitForMachine(machine, before + result.sent);
        latency = std::chrono::duration<double>(std::chrono::steady_clock::now() - clicked).count();
        state.SetIterationTime(latency);
    }
    state.counters["click_to_last_byte_s"] = latency;
}

BENCHMARK(BM_JobAtLineRate)->Arg(46'000)->Arg(340'000)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_StopLatency)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
