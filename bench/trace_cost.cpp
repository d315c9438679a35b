// What the line trace costs: CPU time per command exchange of the link layer with the trace
// written to a file and without it, side by side, against the virtual camera answering at once.
// The trace's writer thread counts with the client: the timed span ends when the trace has
// written every line of it.
//
//   trace_cost [--exchanges N] [--rounds N]
//
// Each round runs both sides, in turn first, each against a fresh camera; the machine's other
// load scatters single rounds, so the best round of each side and the median of the rounds'
// own ratios are given.
#include <QCoreApplication>

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/in_process_camera.h"
#include "bench/link_driver.h"
#include "bench/measurement.h"
#include "link/line_trace.h"
#include "transactions/command_set.h"
#include "transactions/trace_words.h"

namespace {

constexpr std::array<std::uint8_t, 3> kCommand{0x31, 0x15, 0x02};

bench::Measurement Run(int exchanges, const std::string& trace_path) {
    try {
        bench::InProcessCamera camera;
        std::unique_ptr<camlink::LineTrace> trace;
        if (!trace_path.empty()) {
            trace = camlink::LineTrace::OpenFile(trace_path, {.words = trans::TraceWords()});
            if (!trace)
                throw std::runtime_error("cannot open the trace file");
        }
        return bench::RunLinkLayer(
            camera.Path(), exchanges / 10, exchanges, kCommand,
            [&] { return camera.ThreadUsage(); }, trace.get());
    } catch (const std::exception& e) {
        bench::Measurement m;
        m.failure = e.what();
        return m;
    }
}

}  // namespace

int main(int argc, char** argv) {
    int exchanges = 2000;
    int rounds = 10;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string name = argv[i];
        if (name == "--exchanges") {
            exchanges = std::atoi(argv[i + 1]);
        } else if (name == "--rounds") {
            rounds = std::atoi(argv[i + 1]);
        } else {
            exchanges = 0;
        }
    }
    if (argc % 2 == 0 || exchanges <= 0 || rounds <= 0) {
        std::fprintf(stderr, "usage: %s [--exchanges N] [--rounds N]\n", argv[0]);
        return 2;
    }
    QCoreApplication application(argc, argv);
    char dir[] = "/tmp/trace_cost.XXXXXX";
    if (mkdtemp(dir) == nullptr)
        return 1;
    const std::string path = std::string(dir) + "/line.log";

    std::vector<double> off;
    std::vector<double> on;
    std::vector<double> ratios;
    for (int round = 0; round < rounds; ++round) {
        bench::Measurement m[2];
        for (int k = 0; k < 2; ++k) {
            const bool traced = (round + k) % 2 == 1;
            m[traced ? 1 : 0] = Run(exchanges, traced ? path : std::string());
        }
        for (const bench::Measurement& r : m) {
            if (!r.failure.empty()) {
                std::fprintf(stderr, "trace_cost: %s\n", r.failure.c_str());
                return 1;
            }
        }
        off.push_back(m[0].ClientCpu() * 1e6);
        on.push_back(m[1].ClientCpu() * 1e6);
        ratios.push_back(on.back() / off.back());
    }
    unlink(path.c_str());
    unlink((path + ".1").c_str());
    rmdir(dir);
    std::sort(off.begin(), off.end());
    std::sort(on.begin(), on.end());
    std::sort(ratios.begin(), ratios.end());

    std::printf(
        "Link layer CPU per exchange (31 15 02), %d exchanges a round, %d rounds, best round:\n"
        "  trace off %8.1f us\n  trace on  %8.1f us (to a file, every line described)\n",
        exchanges, rounds, off.front(), on.front());
    std::printf("trace_off_cpu_us %.1f\n", off.front());
    std::printf("trace_on_cpu_us %.1f\n", on.front());
    std::printf("trace_cpu_ratio %.2f\n", on.front() / off.front());
    std::printf("trace_cpu_ratio_median %.2f\n", ratios[ratios.size() / 2]);
    return 0;
}
