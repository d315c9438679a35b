// `auto`: the adapters are found where the system lists them and asked one after another; the
// folders are the test's own, holding links to pseudo-terminals with cameras behind them.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "link/line_trace.h"
#include "link/port_probe.h"
#include "serial/comm.h"
#include "serial/end_signals.h"
#include "sim/pty_camera.h"
#include "tests/support/in_child.h"

namespace {

namespace fs = std::filesystem;
using camlink::ProbeFolders;
using namespace std::chrono_literals;

// A by-id folder and a dev folder of the test's own, removed at the end.
class Folders {
  public:
    Folders() {
        char pattern[] = "/tmp/camadjust_probe.XXXXXX";
        root_ = mkdtemp(pattern);
        fs::create_directory(root_ / "by-id");
        fs::create_directory(root_ / "dev");
        folders.by_id = (root_ / "by-id").string();
        folders.dev = (root_ / "dev").string();
    }
    ~Folders() { fs::remove_all(root_); }
    Folders(const Folders&) = delete;
    Folders& operator=(const Folders&) = delete;

    // A device node stand-in under dev (a plain file: the listing only looks at names).
    std::string Dev(const std::string& name) {
        std::ofstream(root_ / "dev" / name);
        return (root_ / "dev" / name).string();
    }
    std::string ById(const std::string& name, const std::string& target) {
        fs::create_symlink(target, root_ / "by-id" / name);
        return (root_ / "by-id" / name).string();
    }

    ProbeFolders folders;

  private:
    fs::path root_;
};

TEST(PortProbe, AsksEveryNameThatStaysThenTheAdaptersNoneOfThemLeadsTo) {
    Folders f;
    const std::string usb2 = f.Dev("ttyUSB2");
    for (const char* name : {"ttyUSB10", "ttyUSB0", "ttyACM0", "ttyS0", "console", "ttyUSB"})
        f.Dev(name);
    const std::string b = f.ById("usb-B-if00-port0", usb2);
    const std::string a = f.ById("usb-A-if00-port0", "/nonexistent/ttyUSB7");
    const std::string dev = f.folders.dev + "/";
    EXPECT_EQ(camlink::ProbeCandidates(f.folders),
              (std::vector<std::string>{a, b, dev + "ttyACM0", dev + "ttyUSB", dev + "ttyUSB0",
                                        dev + "ttyUSB10"}))
        << "built-in ports are never asked; ttyUSB2 is asked through its stable name";
}

// The first device that answers with an identification and ACK is taken; on the way a silent
// one and one another program holds are passed over, each said with its reason, and every
// probe is in the trace.
TEST(PortProbe, TakesTheFirstCameraThatAnswersAndSaysWhyTheOthersWereNot) {
    Folders f;
    sim::ServerOptions silent;
    silent.prepare = [](sim::Camera& c) { c.faults().silent = true; };
    sim::PtyCamera dead(silent);
    sim::PtyCamera held;
    sim::PtyCamera camera;
    const std::string a = f.ById("usb-A", dead.SlavePath());
    const std::string b = f.ById("usb-B", held.SlavePath());
    const std::string c = f.ById("usb-C", camera.SlavePath());
    serial::TComm holder;
    serial::PortDevices devices;
    devices.Set(1, held.SlavePath());
    holder.SetDevices(devices);
    holder.Open();

    const std::string trace_file = f.folders.dev + "/trace.log";
    std::vector<std::string> said;
    camlink::ProbeResult result;
    {
        auto trace = camlink::LineTrace::OpenFile(trace_file, {});
        ASSERT_TRUE(trace);
        result = camlink::FindCamera(
            f.folders, trace.get(), [&](const std::string& line) { said.push_back(line); }, 200ms);
    }
    EXPECT_EQ(result.device, c);
    EXPECT_EQ(result.camera, "CAMSIM-01");
    EXPECT_EQ(said, (std::vector<std::string>{"auto: " + a + ": no answer within 200 ms",
                                              "auto: " + b + ": in use by another program",
                                              "camera CAMSIM-01 found on " + c}));
    EXPECT_TRUE(result.Failure().empty());
    EXPECT_EQ(dead.Received(), (std::vector<std::uint8_t>{0x05}));
    EXPECT_TRUE(held.Received().empty());

    std::ifstream in(trace_file);
    std::stringstream text;
    text << in.rdbuf();
    for (const std::string& device : {a, c})
        EXPECT_NE(text.str().find("auto (" + device + ") opened"), std::string::npos) << text.str();
    EXPECT_NE(text.str().find("camera CAMSIM-01 found on " + c), std::string::npos);
}

TEST(PortProbe, WithoutACameraThePortStandsForNoDeviceAndSaysWhatWasTried) {
    Folders f;
    serial::PortDevices devices;
    devices.Set(1, camlink::kAutoDevice);
    const auto quiet = [](const std::string&) {};
    camlink::ResolveAuto(devices, 1, nullptr, quiet, f.folders);
    EXPECT_EQ(devices.Label(1), "COM1 (auto)");
    EXPECT_EQ(devices.WhyNone(1),
              "no USB serial adapter is plugged in (nothing under /dev/serial/by-id/, no "
              "/dev/ttyUSB* or /dev/ttyACM*)");

    sim::ServerOptions silent;
    silent.prepare = [](sim::Camera& c) { c.faults().silent = true; };
    sim::PtyCamera dead(silent);
    const std::string a = f.ById("usb-A", dead.SlavePath());
    const camlink::ProbeResult none = camlink::FindCamera(f.folders, nullptr, quiet, 100ms);
    EXPECT_EQ(none.Failure(),
              "no camera answered on a USB serial adapter (" + a + ": no answer within 100 ms)");

    // A device that is no `auto` is left as it is.
    devices.Set(1, "/dev/ttyUSB0");
    camlink::ResolveAuto(devices, 1, nullptr, quiet, f.folders);
    EXPECT_EQ(devices.Path(1), "/dev/ttyUSB0");
}

}  // namespace

// Ctrl+C while the adapters are asked ends the asking at once (the program then ends through
// its own end): the adapter being asked says so, and no other is asked. In a child, whose end
// signals are its own.
TEST(PortProbe, AnEndSignalStopsTheAskingAtOnce) {
    Folders f;
    sim::ServerOptions silent;
    silent.prepare = [](sim::Camera& c) { c.faults().silent = true; };
    sim::PtyCamera first(silent);
    sim::PtyCamera second;
    const std::string a = f.ById("usb-A", first.SlavePath());
    f.ById("usb-B", second.SlavePath());
    const std::string said = testsupport::InChild([&] {
        serial::InstallEndSignals();
        ::raise(SIGINT);
        // A minute for each adapter: only the signal ends the wait for the silent one soon.
        const camlink::ProbeResult r = camlink::FindCamera(
            f.folders, nullptr, [](const std::string&) {}, 60s);
        std::string tried;
        for (const auto& t : r.tried)
            tried += t.device + ": " + t.why + ";";
        return r.Failure() + "|" + tried;
    });
    EXPECT_EQ(said, "the search for the camera on the USB serial adapters was interrupted|" + a +
                        ": interrupted;");
}
