// A shop's day: 500 small seal images, one after another, engraved in
// automatic mode onto a pseudo-terminal machine, by one window that stays up
// all day. The question is memory and open files, not speed: whether the
// program's footprint levels off or grows with every job.
//
// Each seal image is dropped into the arrival folder as the seal-design
// program writes it, while the previous one is engraved, so that every tick
// of the timer (called here directly) takes one image: it has seen the image
// still, engraves it, and deletes the file. The day begins on the journal
// that earlier days left (800 KB of finished jobs, written by the journal
// itself), so that the journal reaches 1 MB and is set aside during the day,
// as in a shop that has run for a while.
//
// Measured after job 1, 50, 250 and 500: the resident set size (VmRSS of
// /proc/self/status), the open file descriptors (/proc/self/fd), and the
// heap as the C library sees it (mallinfo2: bytes in use, and bytes the heap
// holds from the system), which tells growth of live data from a heap that
// only holds more. Counters named *_over_50 are the figure of job 500 over
// that of job 50 in the same run; tick_ms_job* is the time of that job's
// tick. The benchmark's time is that of the 500 ticks; wall_s is the whole
// day with the checks; log_lines counts the lines of the window's log at the
// end of the day.
//
// Every job is checked: its bytes reach the machine whole and equal to the
// first job's (same image, same place), the journal ends it as done, the
// file is gone, and no error box came up. A failed check ends the run with
// an error that names the job.
//
// Run: build/bin/shop_day_bench (about a minute).
#include "window/message_boxes.h"
#include "window/main_window.h"
#include "journal/job_journal.h"
#include "journal/job_setting_table.h"
#include "support/bmp_writer.h"
#include "support/pty.h"
#include "support/test_env.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QString>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int kJobs = 500;
constexpr int kMeasuredAfter[] = {1, 50, 250, 500};
// Far above the line's 1920 bytes a second: the day is about memory.
constexpr int kFastLinePace = 100'000'000;
// The journal that earlier days left: about 350 jobs of 650 bytes before it
// is set aside.
constexpr qint64 kEarlierJournalBytes = 800 * 1024;

// A small seal, 160 x 160 pixels at 400 dpi (about 10 mm): a burned frame
// with a cross inside, the rest kept.
std::vector<uint8_t> sealImage()
{
    qmtest::BmpOptions options;
    options.dpi = 400;
    return qmtest::bmpOfPixels(160, 160, options, [](int x, int y) {
        const bool frame = x < 8 || y < 8 || x >= 152 || y >= 152;
        const bool cross = std::abs(x - y) < 4 || std::abs(x + y - 159) < 4;
        return frame || cross;
    });
}

QString arrivalPath(const QString &folder, int number)
{
    return QStringLiteral("%1/SEAL@%2.BMP").arg(folder).arg(number, 3, 10, QLatin1Char('0'));
}

// The journal of earlier days: finished seal jobs up to `bytes`.
bool writeEarlierDays(const QString &journalPath, const QString &arrivals, qint64 bytes)
{
    qm::journal::JobJournal journal(journalPath);
    qm::journal::JobStart start;
    start.sealSha256 = QString(64, QLatin1Char('0'));
    start.settings = qm::journal::rasterJobSettings(qm::journal::JobKind::SealImage, {}, 10.16, 10.16);
    start.totalBytes = 14'000;
    start.totalRows = 160;
    for (int job = 0; QFileInfo(journalPath).size() < bytes; ++job) {
        start.sealFile = arrivalPath(arrivals, job % 1000);
        if (!journal.start(start) ||
            !journal.end(qm::journal::JobOutcome::Done, {}, start.totalBytes, start.totalRows))
            return false;
    }
    return true;
}

// Resident set size in kB, from the "VmRSS:" line of /proc/self/status.
double residentKb()
{
    std::ifstream status("/proc/self/status");
    std::string key;
    while (status >> key) {
        if (key == "VmRSS:") {
            double kb = 0;
            status >> kb;
            return kb;
        }
        status.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
    }
    return 0;
}

// Open file descriptors, less the one the listing itself holds open.
double openFiles()
{
    std::error_code error;
    const auto entries = std::distance(std::filesystem::directory_iterator("/proc/self/fd", error),
                                       std::filesystem::directory_iterator());
    return double(entries - 1);
}

struct Footprint {
    double tickMs = 0;
    double rssKb = 0;
    double fds = 0;
    double heapInUseKb = 0;  // live allocations, mmapped blocks included
    double heapHeldKb = 0;   // what the heap holds from the system
};

Footprint footprintNow()
{
    const struct mallinfo2 heap = mallinfo2();
    return {0, residentKb(), openFiles(), double(heap.uordblks + heap.hblkhd) / 1024,
            double(heap.arena + heap.hblkhd) / 1024};
}

// Error boxes, recorded instead of shown; the prompt of an automatic job
// ("change the seal") is answered at once, as the operator would.
class Boxes {
public:
    Boxes()
    {
        qm::window::setMessageBoxHook([this](qm::window::BoxKind kind, const QString &, const QString &text) {
            if (kind == qm::window::BoxKind::Error && firstError_.isEmpty())
                firstError_ = text;
            errors_ += kind == qm::window::BoxKind::Error ? 1 : 0;
        });
    }
    ~Boxes() { qm::window::setMessageBoxHook({}); }
    Boxes(const Boxes &) = delete;
    Boxes &operator=(const Boxes &) = delete;

    int errors() const { return errors_; }
    const QString &firstError() const { return firstError_; }

private:
    int errors_ = 0;
    QString firstError_;
};

// Waits until the machine has taken `bytes` in all, or gives up after a while.
bool waitForMachine(const qmtest::MachinePty &machine, std::size_t bytes)
{
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (machine.received() < bytes) {
        if (std::chrono::steady_clock::now() > giveUp)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

void BM_ShopDay(benchmark::State &state)
{
    const QString arrivals = QString::fromStdString(qmtest::driveRoot()) + QStringLiteral("/STELLMAR");
    const QString journalPath = qm::journal::defaultJournalPath();
    const std::vector<uint8_t> image = sealImage();
    const auto fail = [&state](int job, const QString &what) {
        state.SkipWithError(QStringLiteral("job %1: %2").arg(job).arg(what).toStdString().c_str());
    };

    for (auto _ : state) {
        if (!QDir().mkpath(arrivals)) {
            state.SkipWithError("the arrival folder could not be made");
            return;
        }
        if (!writeEarlierDays(journalPath, arrivals, kEarlierJournalBytes)) {
            state.SkipWithError("the journal of earlier days could not be written");
            return;
        }
        Boxes boxes;
        qmtest::MachinePty machine;
        TQmLaserForm1 window;
        window.Timer1->stop();
        window.linePace = kFastLinePace;
        window.ComboBox1->setEditText(QString::fromStdString(machine.path()));
        window.RadioButton1->setChecked(true);

        const auto drop = [&](int number) {
            return qmtest::writeFile(arrivalPath(arrivals, number).toStdString(), image);
        };
        if (!drop(1)) {
            fail(1, QStringLiteral("cannot write %1").arg(arrivalPath(arrivals, 1)));
            return;
        }
        window.Timer1Timer();  // sees the first image; the next tick takes it

        std::vector<uint8_t> firstJobBytes;
        std::map<int, Footprint> measured;
        std::chrono::duration<double> ticking{};
        const auto dayStart = std::chrono::steady_clock::now();
        for (int job = 1; job <= kJobs; ++job) {
            if (job < kJobs && !drop(job + 1)) {
                fail(job + 1, QStringLiteral("cannot write %1").arg(arrivalPath(arrivals, job + 1)));
                return;
            }
            const std::size_t before = machine.received();
            const auto tickStart = std::chrono::steady_clock::now();
            window.Timer1Timer();
            const std::chrono::duration<double> tick = std::chrono::steady_clock::now() - tickStart;
            ticking += tick;

            if (boxes.errors() > 0) {
                fail(job, QStringLiteral("error box: %1").arg(boxes.firstError()));
                return;
            }
            const std::optional<qm::journal::JournalJob> last = window.jobJournal.read().lastJob;
            if (!last || !last->endedWhole() || last->start.sealFile != arrivalPath(arrivals, job)) {
                fail(job, QStringLiteral("the journal does not end this job as done"));
                return;
            }
            if (QFileInfo::exists(arrivalPath(arrivals, job))) {
                fail(job, QStringLiteral("%1 was not deleted").arg(arrivalPath(arrivals, job)));
                return;
            }
            if (!waitForMachine(machine, before + std::size_t(last->start.totalBytes))) {
                fail(job, QStringLiteral("the machine got %1 of %2 bytes")
                              .arg(machine.received() - before)
                              .arg(last->start.totalBytes));
                return;
            }
            std::vector<uint8_t> bytes = machine.drain();
            if (job == 1)
                firstJobBytes = std::move(bytes);
            else if (bytes != firstJobBytes) {
                fail(job, QStringLiteral("its %1 bytes differ from the first job's %2")
                              .arg(bytes.size())
                              .arg(firstJobBytes.size()));
                return;
            }
            if (std::find(std::begin(kMeasuredAfter), std::end(kMeasuredAfter), job) != std::end(kMeasuredAfter)) {
                measured[job] = footprintNow();
                measured[job].tickMs = tick.count() * 1000;
            }
        }
        state.SetIterationTime(ticking.count());
        state.counters["wall_s"] = std::chrono::duration<double>(std::chrono::steady_clock::now() - dayStart).count();
        state.counters["job_bytes"] = double(firstJobBytes.size());
        state.counters["journal_set_aside"] = QFileInfo::exists(journalPath + QStringLiteral(".1")) ? 1 : 0;
        state.counters["log_lines"] = window.Memo1->blockCount();

        for (const auto &[job, footprint] : measured) {
            const std::string after = "_job" + std::to_string(job);
            state.counters["tick_ms" + after] = footprint.tickMs;
            state.counters["rss_kb" + after] = footprint.rssKb;
            state.counters["fds" + after] = footprint.fds;
            state.counters["heap_in_use_kb" + after] = footprint.heapInUseKb;
            state.counters["heap_held_kb" + after] = footprint.heapHeldKb;
        }
        const Footprint &at50 = measured[50];
        const Footprint &at500 = measured[500];
        state.counters["rss_500_over_50"] = at500.rssKb / at50.rssKb;
        state.counters["fds_500_over_50"] = at500.fds / at50.fds;
        state.counters["heap_in_use_500_over_50"] = at500.heapInUseKb / at50.heapInUseKb;
        state.counters["heap_held_500_over_50"] = at500.heapHeldKb / at50.heapHeldKb;
    }
}

BENCHMARK(BM_ShopDay)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace
