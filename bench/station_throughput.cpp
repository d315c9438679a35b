// A factory line's throughput: camadjust-cli station against a jig on a line paced at
// 9600 8N1, the operator taking each camera off as soon as its row is in the log and the next
// one coming 1 s later. Cameras an hour, against the physical limit: the wire time of the
// bytes one camera needs (its identification, the block with its reply, the reset, and with
// --verify the identification after the reset and 256 reads) plus the 1 s swap. 1.0 would be
// a station that costs nothing beyond the line and the operator.
// Prints "name value" lines for scripts/run-bench.
//
//   station_throughput BIN_DIR [--cameras N]   (N cameras a run, default 4; 2 with --verify)
#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

#include "datfile/dat_format.h"
#include "datfile/dat_io.h"
#include "sim/jig.h"
#include "sim/pty_camera.h"
#include "transactions/command_set.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr double kByteSeconds = 10 / 9600.0;
constexpr double kSwapSeconds = 1.0;
constexpr int kReads = 256;
constexpr double kBytesPerRead = 19 + 1 + 19 + 1;  // command, ACK, reply, ACK
// The block of Type FF, its ACK, reply and ACK, the reset and its ACK.
constexpr double kBlockBytes = 517 + 1 + 19 + 1 + 19 + 1;

int Rows(const QString& log) {
    QFile f(log);
    return f.open(QIODevice::ReadOnly) ? static_cast<int>(f.readAll().count("\r\n")) : 0;
}

struct Run {
    double seconds = 0;
    double limit_seconds = 0;
};

// `cameras` cameras through one station run, from the jig's start to the station's end.
Run Station(const std::string& bin, const QString& image, int cameras, bool verify) {
    QTemporaryDir dir;
    const QString log = dir.filePath("line.csv");
    sim::CamsimOptions line;
    line.faults.pace_baud = 9600;
    std::vector<sim::JigCamera> schedule;
    for (int i = 0; i < cameras; ++i)
        schedule.push_back({std::chrono::milliseconds(1000), std::chrono::milliseconds(0),
                            sim::CameraStart(line)});
    sim::PtyCamera pty;
    QStringList args{"--port",  QString::fromStdString(pty.SlavePath()),
                     "--log",   log,
                     "station", image,
                     "--count", QString::number(cameras)};
    if (verify)
        args << "--verify";
    QProcess station;
    station.setProcessChannelMode(QProcess::ForwardedErrorChannel);

    const auto start = Clock::now();
    sim::Jig jig(
        pty, std::move(schedule), [](const std::string&) {},
        [&log](std::size_t i) { return Rows(log) > static_cast<int>(i); });
    station.start(QString::fromStdString(bin + "/camadjust-cli"), args);
    if (!station.waitForFinished(600000) || station.exitCode() != 0)
        throw std::runtime_error("camadjust-cli " + args.join(' ').toStdString() + " failed");
    Run run;
    run.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    jig.Stop();

    const double id_bytes = 1 + std::string(sim::kDefaultId).size() + 1;  // ENQ, id, ACK
    const double wire = id_bytes + kBlockBytes + (verify ? id_bytes + kReads * kBytesPerRead : 0);
    run.limit_seconds = cameras * (wire * kByteSeconds + kSwapSeconds);
    return run;
}

void Report(const char* name, int cameras, const Run& run) {
    const double per_hour = cameras * 3600 / run.seconds;
    const double limit = cameras * 3600 / run.limit_seconds;
    std::fprintf(stderr, "%s: %d cameras in %.3f s (limit %.3f s)\n", name, cameras, run.seconds,
                 run.limit_seconds);
    std::printf("%s_per_hour %.1f\n", name, per_hour);
    std::printf("%s_limit_per_hour %.1f\n", name, limit);
    std::printf("%s_ratio %.4f\n", name, per_hour / limit);
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: station_throughput BIN_DIR [--cameras N]\n");
        return 2;
    }
    const std::string bin = argv[1];
    const int cameras = argc >= 4 && std::string(argv[2]) == "--cameras" ? std::atoi(argv[3]) : 4;
    try {
        QTemporaryDir dir;
        std::vector<std::uint16_t> words(kReads);
        for (int a = 0; a < kReads; ++a)
            words[static_cast<std::size_t>(a)] = static_cast<std::uint16_t>(a * 0x9E37);
        const QString image = dir.filePath("image.dat");
        datfile::WriteFileReplacing(image.toStdString(),
                                    datfile::DatText(trans::kGroupDspEeprom, words));
        Report("station", cameras, Station(bin, image, cameras, false));
        const int verified = std::max(1, cameras / 2);
        Report("station_verify", verified, Station(bin, image, verified, true));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "station_throughput: %s\n", e.what());
        return 1;
    }
    return 0;
}
