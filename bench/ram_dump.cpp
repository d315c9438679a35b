// The RAM Display page's longest dump, 255 bytes, read by the real window against a camsim
// process, as the operator runs it:
//   - unpaced, with Repeat: the window's CPU time per exchange over many cycles, and its peak
//     memory after one cycle and after all of them (a Repeat loop must not grow);
//   - the same unpaced loop with the line trace written to a file (--trace FILE), in turn with
//     runs without it: the trace's cost in CPU time per exchange;
//   - paced at 9600 8N1 (camsim --pace 9600), once: the dump's time against its wire time.
//
//   ram_dump BIN_DIR [--cycles N]
//
// A 255-byte dump is 127 reads of two bytes; each read is 40 bytes on the line: the command
// frame, ACK, the reply frame, ACK. Its wire time is what those bytes take at 9600 bit/s, 10
// bits a byte; the paced camsim holds the line to that rate.
#include <QApplication>
#include <QProcess>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/tvamof.h"
#include "bench/camsim_process.h"
#include "bench/child_process.h"
#include "bench/measurement.h"
#include "link/line_trace.h"
#include "pages/ram_display.h"
#include "transactions/command_set.h"
#include "transactions/sequencer.h"
#include "transactions/trace_words.h"
#include "ui/check_box.h"
#include "ui/edit_box.h"
#include "ui/page_control.h"
#include "ui/scripted_dialogs.h"

namespace {

using bench::Camsim;

constexpr int kReadsPerDump = 127;
constexpr double kLineBytesPerRead = 40;

// Spins the event loop until `done`, or throws after `seconds`.
void WaitFor(const std::function<bool()>& done, double seconds, const char* what) {
    const double limit = bench::Seconds(CLOCK_MONOTONIC) + seconds;
    while (!done()) {
        if (bench::Seconds(CLOCK_MONOTONIC) > limit)
            throw std::runtime_error(std::string("timed out waiting for ") + what);
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
}

// The window connected to `path`, with the RAM Display page on show and every reply it
// decodes counted.
struct Session {
    Session(const std::string& path, long& replies, camlink::LineTrace* trace = nullptr) {
        serial::PortDevices devices;
        devices.Set(1, path);
        devices.Set(2, "/nonexistent/com2");
        window = std::make_unique<app::Tvamof>(app::kModeNone, dialogs, devices, app::Intervals{},
                                               trace);
        window->show();
        WaitFor([&] { return Idle(); }, 10, "the link");
        window->PageControl1().SetActivePageIndex(trans::kPageRamDisplay);
        window->Sequencer().PageControl1Change();  // what the operator's tab click runs
        auto decode = window->Sequencer().decoders.debug_tend;
        window->Sequencer().decoders.debug_tend = [&replies, decode] {
            ++replies;
            decode();
        };
    }
    bool Idle() const {
        return window->Link().LinkState == 1 && !window->Link().CommandBusy &&
               window->Trans().TransMode == 1;
    }
    pages::RamDisplayPage& Page() { return window->RamDisplay(); }

    ui::ScriptedDialogs dialogs;
    std::unique_ptr<app::Tvamof> window;
};

struct Figures {
    double cpu_us_per_exchange = 0;
    long peak_kib_one_cycle = 0;
    long peak_kib_all_cycles = 0;
    double paced_seconds = 0;
    double wire_seconds = 0;
    double traced_cpu_us_per_exchange = 0;
    std::vector<double> trace_ratios;  // trace on / off, each round's
};

void Unpaced(const std::string& bin, int cycles, Figures& f, camlink::LineTrace* trace = nullptr) {
    Camsim camsim(bin, {});
    long replies = 0;
    Session s(camsim.Path(), replies, trace);
    s.Page().RamRepeat->SetChecked(true);
    s.Page().RamCount->SetText("FF");
    WaitFor([&] { return replies >= kReadsPerDump; }, 30, "the first cycle");
    f.peak_kib_one_cycle = bench::StatusKib(getpid(), "VmHWM");

    const long start = replies;
    const double cpu = bench::Seconds(CLOCK_PROCESS_CPUTIME_ID);
    WaitFor([&] { return replies >= start + static_cast<long>(cycles) * kReadsPerDump; }, 600,
            "the cycles");
    f.cpu_us_per_exchange = (bench::Seconds(CLOCK_PROCESS_CPUTIME_ID) - cpu) * 1e6 /
                            static_cast<double>(replies - start);
    f.peak_kib_all_cycles = bench::StatusKib(getpid(), "VmHWM");
    if (!s.dialogs.Calls().isEmpty())
        throw std::runtime_error("a box was shown during the loop");
    if (trace)
        trace->Flush();  // its writer's share of the cycles counts
}

// The unpaced loop once more without and once more with the trace, the best of each kept: the
// machine's other load scatters single runs.
void TraceCost(const std::string& bin, int cycles, Figures& f) {
    char dir[] = "/tmp/ram_dump.XXXXXX";
    if (mkdtemp(dir) == nullptr)
        throw std::runtime_error("no temporary folder");
    const std::string path = std::string(dir) + "/line.log";
    double traced = 0;
    for (int round = 0; round < 2; ++round) {
        Figures off;
        Unpaced(bin, cycles, off);
        f.cpu_us_per_exchange = std::min(f.cpu_us_per_exchange, off.cpu_us_per_exchange);
        auto trace = camlink::LineTrace::OpenFile(path, {.words = trans::TraceWords()});
        if (!trace)
            throw std::runtime_error("cannot write the trace");
        Figures on;
        Unpaced(bin, cycles, on, trace.get());
        traced = round == 0 ? on.cpu_us_per_exchange : std::min(traced, on.cpu_us_per_exchange);
        f.trace_ratios.push_back(on.cpu_us_per_exchange / off.cpu_us_per_exchange);
    }
    f.traced_cpu_us_per_exchange = traced;
    unlink(path.c_str());
    unlink((path + ".1").c_str());
    rmdir(dir);
}

void Paced(const std::string& bin, Figures& f) {
    Camsim camsim(bin, {"--pace", "9600"});
    long replies = 0;
    Session s(camsim.Path(), replies);
    const double start = bench::Seconds(CLOCK_MONOTONIC);
    s.Page().RamCount->SetText("FF");
    WaitFor([&] { return s.Idle() && replies == kReadsPerDump; }, 60, "the paced dump");
    f.paced_seconds = bench::Seconds(CLOCK_MONOTONIC) - start;
    f.wire_seconds = kReadsPerDump * kLineBytesPerRead * 10 / 9600.0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s BIN_DIR [--cycles N]\n", argv[0]);
        return 2;
    }
    const std::string bin = argv[1];
    int cycles = 40;
    for (int i = 2; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--cycles") == 0)
            cycles = std::atoi(argv[i + 1]);
    }
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    try {
        Figures f;
        Unpaced(bin, cycles, f);
        TraceCost(bin, cycles, f);
        Paced(bin, f);
        std::printf("255-byte RAM dump, Repeat for %d cycles against camsim --pty\n", cycles);
        std::printf("ram_cpu_us_per_exchange %.1f\n", f.cpu_us_per_exchange);
        std::printf("ram_traced_cpu_us_per_exchange %.1f\n", f.traced_cpu_us_per_exchange);
        std::printf("ram_trace_cpu_ratio %.2f\n",
                    f.traced_cpu_us_per_exchange / f.cpu_us_per_exchange);
        std::printf("ram_trace_cpu_ratio_median %.2f\n", bench::Median(f.trace_ratios));
        std::printf("ram_peak_kib_one_cycle %ld\n", f.peak_kib_one_cycle);
        std::printf("ram_peak_kib_all_cycles %ld\n", f.peak_kib_all_cycles);
        std::printf("ram_paced_seconds %.3f\n", f.paced_seconds);
        std::printf("ram_paced_ratio %.4f\n", f.paced_seconds / f.wire_seconds);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "ram_dump: %s\n", e.what());
        return 1;
    }
    return 0;
}
