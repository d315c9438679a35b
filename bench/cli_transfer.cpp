// camadjust-cli against a camsim process whose line runs at 9600 8N1 (camsim --pace 9600):
//   - read: the whole command (start, connect, 256 reads, the file written) against a minimal
//     client doing the same on the same line, round after round, taking turns;
//   - read unpaced, the same comparison: what the program adds per exchange when the line
//     costs nothing;
//   - station: one camera (connect, block of Type FF, reply, reset), and one with --verify
//     (reconnect and 256 reads more), against the wire time of the bytes that cross the line,
//     1.0417 ms a byte: 1.0 would be a tool that costs nothing.
// Prints "name value" lines for scripts/run-bench.
//
//   cli_transfer BIN_DIR [--rounds N]   (N read rounds, default 3)
#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/camsim_process.h"
#include "bench/measurement.h"
#include "bench/minimal_client.h"
#include "datfile/dat_format.h"
#include "datfile/dat_io.h"
#include "transactions/command_set.h"

namespace {

using bench::Camsim;

using Clock = std::chrono::steady_clock;
constexpr double kByteSeconds = 10 / 9600.0;
constexpr int kReads = 256;
constexpr double kBytesPerRead = 19 + 1 + 19 + 1;  // command, ACK, reply, ACK

// The whole camadjust-cli command, from its start to its end.
double TimeCli(const std::string& bin, const QStringList& args) {
    QProcess cli;
    cli.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    const auto start = Clock::now();
    cli.start(QString::fromStdString(bin + "/camadjust-cli"), args);
    if (!cli.waitForFinished(120000) || cli.exitCode() != 0)
        throw std::runtime_error("camadjust-cli " + args.join(' ').toStdString() + " failed");
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// The minimal client's read: connect, the 256 reads, the file written.
double TimeMinimalRead(const std::string& port, const std::string& file, std::size_t& id_size) {
    const auto start = Clock::now();
    bench::MinimalClient client(port);
    id_size = client.Connect().size();
    std::vector<std::uint16_t> words(kReads);
    camlink::CommandFrame frame{};
    for (int a = 0; a < kReads; ++a) {
        camlink::Payload(frame, 0) = trans::kCodeRead;
        camlink::Payload(frame, 1) = trans::kGroupDspEeprom;
        camlink::Payload(frame, 3) = static_cast<std::uint8_t>(a);
        camlink::FinishCommandFrame(frame, 4);
        if (client.Exchange(frame) != camlink::kStatusDone)
            throw std::runtime_error("the camera refused a read");
    }
    if (!datfile::WriteFileReplacing(file, datfile::DatText(trans::kGroupDspEeprom, words)))
        throw std::runtime_error("cannot write " + file);
    return std::chrono::duration<double>(Clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: cli_transfer BIN_DIR [--rounds N]\n");
        return 2;
    }
    const std::string bin = argv[1];
    const int rounds = argc >= 4 && std::string(argv[2]) == "--rounds" ? std::atoi(argv[3]) : 3;
    try {
        QTemporaryDir dir;
        const std::string file = dir.filePath("read.dat").toStdString();
        Camsim camsim(bin, {"--pace", "9600"});
        std::size_t id_size = 0;

        std::vector<double> ratios;
        double best_cli = 1e9;
        double best_minimal = 1e9;
        for (int r = 0; r < rounds; ++r) {
            const double minimal = TimeMinimalRead(camsim.Path(), file, id_size);
            const double cli =
                TimeCli(bin, {"--port", QString::fromStdString(camsim.Path()), "read", "--eeprom",
                              "dsp", "-o", QString::fromStdString(file)});
            ratios.push_back(cli / minimal);
            best_cli = std::min(best_cli, cli);
            best_minimal = std::min(best_minimal, minimal);
            std::fprintf(stderr, "round %d: cli %.3f s, minimal client %.3f s\n", r + 1, cli,
                         minimal);
        }
        const double connect_bytes = 1 + static_cast<double>(id_size) + 1;
        std::printf("cli_read_seconds %.3f\n", best_cli);
        std::printf("cli_read_minimal_seconds %.3f\n", best_minimal);
        std::printf("cli_read_ratio %.4f\n", best_cli / best_minimal);
        std::printf("cli_read_ratio_median %.4f\n", bench::Median(ratios));
        std::printf("cli_read_wire_ratio %.4f\n",
                    best_cli / ((connect_bytes + kReads * kBytesPerRead) * kByteSeconds));

        // The same reads on a line that costs nothing.
        {
            Camsim unpaced(bin, {});
            std::vector<double> unpaced_ratios;
            for (int r = 0; r < rounds; ++r) {
                const double minimal = TimeMinimalRead(unpaced.Path(), file, id_size);
                const double cli =
                    TimeCli(bin, {"--port", QString::fromStdString(unpaced.Path()), "read",
                                  "--eeprom", "dsp", "-o", QString::fromStdString(file)});
                unpaced_ratios.push_back(cli / minimal);
                std::fprintf(stderr, "unpaced round %d: cli %.3f s, minimal client %.3f s\n", r + 1,
                             cli, minimal);
            }
            std::printf("cli_read_unpaced_ratio %.4f\n",
                        *std::min_element(unpaced_ratios.begin(), unpaced_ratios.end()));
            std::printf("cli_read_unpaced_ratio_median %.4f\n", bench::Median(unpaced_ratios));
        }

        // One camera at a station: the image of a Camera->PC file, a block of 517 bytes.
        std::vector<std::uint16_t> words(kReads);
        for (int a = 0; a < kReads; ++a)
            words[static_cast<std::size_t>(a)] = static_cast<std::uint16_t>(a * 0x9E37);
        const std::string image = dir.filePath("image.dat").toStdString();
        datfile::WriteFileReplacing(image, datfile::DatText(trans::kGroupDspEeprom, words));
        const double block_bytes = 517 + 1 + 19 + 1 + 19 + 1;  // block, ACK, reply, ACK, reset, ACK
        const QStringList station = {"--port",  QString::fromStdString(camsim.Path()),
                                     "station", QString::fromStdString(image),
                                     "--count", "1"};
        const double one = TimeCli(bin, station);
        std::printf("cli_station_seconds %.3f\n", one);
        std::printf("cli_station_wire_ratio %.4f\n",
                    one / ((connect_bytes + block_bytes) * kByteSeconds));
        const double verified = TimeCli(bin, station + QStringList{"--verify"});
        std::printf("cli_station_verify_seconds %.3f\n", verified);
        std::printf(
            "cli_station_verify_wire_ratio %.4f\n",
            verified / ((2 * connect_bytes + block_bytes + kReads * kBytesPerRead) * kByteSeconds));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "cli_transfer: %s\n", e.what());
        return 1;
    }
    return 0;
}
