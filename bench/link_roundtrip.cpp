// Command round trips per second through the link layer, side by side with the smallest
// client that does the same exchange, both against the virtual camera answering at once. The
// figures say what the link layer's threads, hand-over and state machine cost per exchange,
// and what share of an exchange's line time at 9600 bit/s that is.
//
//   link_roundtrip [--exchanges N] [--warmup N] [--rounds N] [--side minimal|link|both]
//
// Each round runs the minimal client and then the link layer, each against a fresh camera
// that serves a pseudo-terminal from a thread of this process. The machine's other load
// makes single rounds scatter widely: the best round of each side gives the rates and their
// ratio, and the median of the rounds' own ratios (both sides of a round ran under the same
// load) is given beside it.
#include <QCoreApplication>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/in_process_camera.h"
#include "bench/link_driver.h"
#include "bench/measurement.h"
#include "bench/minimal_client.h"
#include "link/frame.h"

namespace {

// The Menu1 page's read, the first command the tool sends once connected.
constexpr std::array<std::uint8_t, 3> kCommand{0x31, 0x15, 0x02};

// Command 19 bytes, ACK, reply 19 bytes, ACK: 40 bytes of 10 bits at 9600 bit/s.
constexpr double kLineSecondsPerExchange = 40 * 10 / 9600.0;

struct Options {
    int exchanges = 2000;
    int warmup = 200;
    int rounds = 20;
    bool minimal = true;  // --side minimal|link|both, to profile one side alone
    bool link = true;
};

bench::Measurement RunMinimalClient(const Options& o) {
    bench::Measurement m;
    try {
        bench::InProcessCamera camera;
        bench::MinimalClient client(camera.Path());
        client.Connect();
        camlink::CommandFrame frame{};
        for (std::size_t i = 0; i < kCommand.size(); ++i) {
            camlink::Payload(frame, static_cast<int>(i)) = kCommand[i];
        }
        camlink::FinishCommandFrame(frame, static_cast<int>(kCommand.size()));
        bench::Span span([&] { return camera.ThreadUsage(); });
        for (int i = 0; i < o.warmup + o.exchanges; ++i) {
            if (i == o.warmup)
                span.Start();
            if (client.Exchange(frame) != camlink::kStatusDone) {
                throw std::runtime_error("the camera refused the command");
            }
        }
        m.exchanges = o.exchanges;
        span.Stop(m);
    } catch (const std::exception& e) {
        m.failure = e.what();
    }
    return m;
}

bench::Measurement RunLinkLayer(const Options& o) {
    try {
        bench::InProcessCamera camera;
        return bench::RunLinkLayer(camera.Path(), o.warmup, o.exchanges, kCommand,
                                   [&] { return camera.ThreadUsage(); });
    } catch (const std::exception& e) {
        bench::Measurement m;
        m.failure = e.what();
        return m;
    }
}

double Micro(double seconds, int exchanges) {
    return seconds / exchanges * 1e6;
}

double LineShare(double seconds, int exchanges) {
    return seconds / exchanges / kLineSecondsPerExchange * 100;
}

// The rounds of one side, kept fastest first.
class Rounds {
  public:
    void Add(const bench::Measurement& m) {
        last_ = m;
        rounds_.push_back(m);
        std::sort(rounds_.begin(), rounds_.end(),
                  [](const auto& a, const auto& b) { return a.Rate() > b.Rate(); });
    }
    const bench::Measurement& Last() const { return last_; }
    const bench::Measurement& Best() const { return rounds_.front(); }
    double MedianRate() const { return rounds_[rounds_.size() / 2].Rate(); }

  private:
    bench::Measurement last_;
    std::vector<bench::Measurement> rounds_;
};

void PrintRow(const char* name, const Rounds& r) {
    const bench::Measurement& m = r.Best();
    std::printf("  %-15s %9.0f %9.0f %12.1f %11.1f %9.2f %11.1f\n", name, m.Rate(), r.MedianRate(),
                Micro(m.wall_seconds, m.exchanges), m.ClientCpu() * 1e6, m.ClientWakeups(),
                Micro(m.camera.cpu_seconds, m.exchanges));
}

bool ParseOptions(int argc, char** argv, Options& o) {
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string name = argv[i];
        const std::string value = argv[i + 1];
        if (name == "--exchanges") {
            o.exchanges = std::atoi(value.c_str());
        } else if (name == "--warmup") {
            o.warmup = std::atoi(value.c_str());
        } else if (name == "--rounds") {
            o.rounds = std::atoi(value.c_str());
        } else if (name == "--side" && (value == "minimal" || value == "link" || value == "both")) {
            o.minimal = value != "link";
            o.link = value != "minimal";
        } else {
            return false;
        }
    }
    return argc % 2 == 1 && o.exchanges > 0 && o.warmup >= 0 && o.rounds > 0;
}

bool Collect(const char* side, const bench::Measurement& m, Rounds& rounds) {
    if (!m.failure.empty()) {
        std::fprintf(stderr, "%s: %s\n", side, m.failure.c_str());
        return false;
    }
    rounds.Add(m);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    if (!ParseOptions(argc, argv, o)) {
        std::fprintf(stderr,
                     "usage: %s [--exchanges N] [--warmup N] [--rounds N] "
                     "[--side minimal|link|both]\n",
                     argv[0]);
        return 2;
    }
    QCoreApplication application(argc, argv);

    Rounds minimal;
    Rounds link;
    std::vector<double> ratios;  // of each round, whose two sides ran under the same load
    for (int round = 0; round < o.rounds; ++round) {
        if (o.minimal && !Collect("minimal client", RunMinimalClient(o), minimal))
            return 1;
        if (o.link && !Collect("link layer", RunLinkLayer(o), link))
            return 1;
        if (o.minimal && o.link)
            ratios.push_back(link.Last().Rate() / minimal.Last().Rate());
    }
    std::sort(ratios.begin(), ratios.end());

    std::printf(
        "Command round trips (31 15 02), %d exchanges after %d of warm-up, %d rounds;\n"
        "camera: sim::PtyCamera in a thread of this process, answering at once;\n"
        "per exchange in the best round: wall time, the client's CPU time and its threads'\n"
        "wake-ups, the camera's CPU time\n",
        o.exchanges, o.warmup, o.rounds);
    std::printf("  %-15s %9s %9s %12s %11s %9s %11s\n", "", "best/s", "median/s", "wall us",
                "client CPU us", "wake-ups", "camera CPU us");
    if (o.minimal)
        PrintRow("minimal client", minimal);
    if (o.link)
        PrintRow("link layer", link);

    // The figures, one a line, for scripts: each side's best round, and the median of the
    // rounds' own ratios.
    if (o.minimal)
        std::printf("minimal_rate %.0f\n", minimal.Best().Rate());
    if (!o.link)
        return 0;
    const bench::Measurement& best = link.Best();
    std::printf("link_rate %.0f\n", best.Rate());
    if (o.minimal) {
        std::printf("rate_ratio %.2f\n", best.Rate() / minimal.Best().Rate());
        std::printf("rate_ratio_median %.2f\n", ratios[ratios.size() / 2]);
    }
    std::printf("link_wall_share_pct %.3f\n", LineShare(best.wall_seconds, best.exchanges));
    std::printf("link_cpu_share_pct %.3f\n", LineShare(best.ClientCpu(), 1));
    return 0;
}
