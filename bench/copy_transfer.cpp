// The copies between camera and .dat file, timed through the real window against the virtual
// camera. With the camera running its line at 9600 8N1 (both directions paced), each copy's
// time is divided by the wire time of the bytes that crossed the line, 1.0417 ms a byte: 1.0
// would be a tool that costs nothing. A minimal client doing the same 256 reads on the same
// paced line shows what the pacing itself costs on this machine (its wake-ups are late under
// load), so the tool's own share can be told apart; unpaced, the same comparison shows what
// the page, sequencer, link layer and window add per exchange. The paced Camera->PC copy runs
// once more behind a USB adapter's latency timer (the camera's bytes held as the chip holds
// them): at 16 ms, the FTDI chips' default, and at 1 ms, what the tool's request for low
// latency sets.
//
//   copy_transfer [--rounds N] [--unpaced-only]
//     N rounds of the unpaced comparison, best and median given; default 5. --unpaced-only
//     runs only the tool's unpaced copies, for a profiler.
#include <QApplication>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "app/tvamof.h"
#include "bench/measurement.h"
#include "bench/minimal_client.h"
#include "datfile/dat_format.h"
#include "pages/data_copy_group.h"
#include "pages/data_write.h"
#include "sim/pty_camera.h"
#include "ui/page_control.h"
#include "ui/scripted_dialogs.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr double kByteSeconds = 10 / 9600.0;

// Spins the event loop until pred holds; false after timeout_ms.
bool WaitFor(const std::function<bool()>& pred, int timeout_ms) {
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (pred())
            loop.quit();
    });
    QTimer::singleShot(timeout_ms, &loop, &QEventLoop::quit);
    poll.start(1);
    if (!pred())
        loop.exec();
    return pred();
}

struct Copy {
    double seconds = 0;
    std::size_t bytes = 0;  // both directions
    double Ratio() const { return seconds / (static_cast<double>(bytes) * kByteSeconds); }
};

// One copy through a fresh window on a fresh camera: act starts it, done says it is over.
Copy RunCopy(int pace_baud, int mode, const std::string& file,
             const std::function<void(app::Tvamof&)>& act,
             const std::function<bool(app::Tvamof&, sim::PtyCamera&)>& done,
             std::chrono::milliseconds adapter_latency = {}) {
    sim::ServerOptions options;
    options.prepare = [pace_baud, adapter_latency](sim::Camera& c) {
        c.faults().pace_baud = pace_baud;
        c.faults().adapter_latency = adapter_latency;
    };
    sim::PtyCamera camera(options);
    serial::PortDevices devices;
    devices.Set(1, camera.SlavePath());
    devices.Set(2, "/nonexistent/com2");
    ui::ScriptedDialogs dialogs;
    dialogs.SetDefaultFileName(QString::fromStdString(file));
    app::Tvamof w(mode, dialogs, devices);
    w.show();
    auto idle = [&] {
        return w.Link().LinkState == 1 && !w.Link().CommandBusy && w.Trans().TransMode == 1 &&
               w.PageControl1().isEnabled();
    };
    if (!WaitFor(idle, 10000))
        throw std::runtime_error("the window did not connect");
    camera.ClearRecords();
    const auto start = Clock::now();
    act(w);
    if (!WaitFor([&] { return idle() && done(w, camera); }, 60000))
        throw std::runtime_error("the copy did not end");
    Copy c;
    c.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    c.bytes = camera.Received().size() + camera.Sent().size();
    w.close();
    return c;
}

Copy CameraToPc(int pace_baud, const std::string& file,
                std::chrono::milliseconds adapter_latency = {}) {
    return RunCopy(
        pace_baud, 1, file, [](app::Tvamof& w) { w.DataWrite().CtopOK2->click(); },
        [](app::Tvamof& w, sim::PtyCamera&) { return w.DataWrite().complete2->Visible(); },
        adapter_latency);
}

double MinimalReads(int pace_baud) {
    sim::ServerOptions options;
    options.prepare = [pace_baud](sim::Camera& c) { c.faults().pace_baud = pace_baud; };
    sim::PtyCamera camera(options);
    bench::MinimalClient client(camera.SlavePath());
    client.Connect();
    const auto start = Clock::now();
    for (int a = 0; a < 256; ++a) {
        camlink::CommandFrame frame{};
        camlink::Payload(frame, 0) = 0x31;
        camlink::Payload(frame, 1) = 0x0C;
        camlink::Payload(frame, 3) = static_cast<std::uint8_t>(a);
        camlink::FinishCommandFrame(frame, 4);
        client.Exchange(frame);
    }
    return std::chrono::duration<double>(Clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
    int rounds = 5;
    bool unpaced_only = false;
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]) == "--rounds" && i + 1 < argc)
            rounds = std::max(1, std::atoi(argv[i + 1]));
        unpaced_only = unpaced_only || std::string(argv[i]) == "--unpaced-only";
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    const std::string out = dir.filePath("out.dat").toStdString();
    const std::string image = dir.filePath("image.dat").toStdString();
    std::ofstream(image, std::ios::binary)
        << datfile::DatText(0x0C, std::vector<std::uint16_t>(256, 0x5AA5));

    try {
        if (unpaced_only) {
            for (int r = 0; r < rounds; ++r)
                CameraToPc(0, out);
            return 0;
        }
        const Copy ctop = CameraToPc(9600, out);
        const Copy ptoc = RunCopy(
            9600, 2, image, [](app::Tvamof& w) { w.DataCopy().ptocOk->click(); },
            [](app::Tvamof& w, sim::PtyCamera&) { return w.DataCopy().complete->Visible(); });
        const Copy block = RunCopy(
            9600, 1, image, [](app::Tvamof& w) { w.DataWrite().ptocOk2->click(); },
            [](app::Tvamof&, sim::PtyCamera& c) {
                return c.Access([](const sim::Camera& cam) { return cam.state().resets; }) == 1;
            });

        const Copy adapter16 = CameraToPc(9600, out, std::chrono::milliseconds(16));
        const Copy adapter1 = CameraToPc(9600, out, std::chrono::milliseconds(1));
        const double minimal_paced = MinimalReads(9600);

        // Both sides of a round run under the same load: the best of each side gives one ratio,
        // the median of the rounds' own ratios the other.
        double tool = 1e9;
        double minimal = 1e9;
        std::vector<double> ratios;
        for (int r = 0; r < rounds; ++r) {
            const double m = MinimalReads(0);
            const double t = CameraToPc(0, out).seconds;
            minimal = std::min(minimal, m);
            tool = std::min(tool, t);
            ratios.push_back(t / m);
        }

        std::printf("Copies at 9600 8N1, time / wire time of the bytes exchanged:\n");
        std::printf("  Camera->PC, 256 words:      %7.3f s for %5zu bytes\n", ctop.seconds,
                    ctop.bytes);
        std::printf("  PC->Camera, 256 lines:      %7.3f s for %5zu bytes\n", ptoc.seconds,
                    ptoc.bytes);
        std::printf("  block copy, Type FF:        %7.3f s for %5zu bytes\n", block.seconds,
                    block.bytes);
        std::printf("  minimal client, 256 reads:  %7.3f s for %5d bytes\n", minimal_paced, 10240);
        std::printf("  Camera->PC, adapter 16 ms:  %7.3f s for %5zu bytes\n", adapter16.seconds,
                    adapter16.bytes);
        std::printf("  Camera->PC, adapter 1 ms:   %7.3f s for %5zu bytes\n", adapter1.seconds,
                    adapter1.bytes);
        std::printf("Unpaced Camera->PC, best of %d: tool %.4f s, minimal client %.4f s\n", rounds,
                    tool, minimal);
        std::printf("copy_ctop_ratio %.4f\n", ctop.Ratio());
        std::printf("copy_ptoc_ratio %.4f\n", ptoc.Ratio());
        std::printf("copy_block_ratio %.4f\n", block.Ratio());
        std::printf("copy_ctop_adapter16_ratio %.4f\n", adapter16.Ratio());
        std::printf("copy_ctop_adapter1_ratio %.4f\n", adapter1.Ratio());
        std::printf("copy_minimal_paced_ratio %.4f\n", minimal_paced / (10240 * kByteSeconds));
        std::printf("copy_ctop_vs_minimal %.4f\n", ctop.seconds / minimal_paced);
        std::printf("copy_unpaced_ratio %.4f\n", tool / minimal);
        std::printf("copy_unpaced_ratio_median %.4f\n", bench::Median(ratios));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "copy_transfer: %s\n", e.what());
        return 1;
    }
    return 0;
}
