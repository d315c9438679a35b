// The jig's schedule as camsim --jig reads it, and the jig itself seen from the tool's end of
// the line: a camera stays until the tool has only asked, twice, whether it is there, then
// goes with its EEPROM written to its file, and the next comes after its gap.
#include "sim/jig.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>

#include "link/control_bytes.h"
#include "pty_peer.h"
#include "sim/pty_camera.h"

namespace {

using namespace std::chrono_literals;
using simtest::kDeadline;
using simtest::PtyPeer;

TEST(JigSchedule, EachLineACameraOnTopOfTheCommandLinesOptions) {
    sim::CamsimOptions defaults;
    defaults.faults.pace_baud = 9600;
    defaults.id = "LINE-1";
    std::vector<sim::JigCamera> cameras;
    ASSERT_EQ(sim::ParseJig("# gap stay options\n"
                            "\n"
                            "0.5 2\n"
                            "  1.25 0.3 --held --id \"CAM 2\" --status E0:310C:all  # refuses\n"
                            "5 3 --silent-after 2 --save-dsp \"a b.dat\"\n",
                            defaults, cameras),
              "");
    ASSERT_EQ(cameras.size(), 3u);
    EXPECT_EQ(cameras[0].gap, 500ms);
    EXPECT_EQ(cameras[0].stay, 2000ms);
    EXPECT_EQ(cameras[0].start.options().id, "LINE-1");
    EXPECT_FALSE(cameras[0].start.options().held);
    EXPECT_EQ(cameras[1].gap, 1250ms);
    EXPECT_EQ(cameras[1].stay, 300ms);
    EXPECT_TRUE(cameras[1].start.options().held);
    EXPECT_EQ(cameras[1].start.options().id, "CAM 2");
    EXPECT_EQ(cameras[1].start.options().faults.status.size(), 1u);
    EXPECT_EQ(cameras[1].start.options().faults.pace_baud, 9600);
    EXPECT_EQ(cameras[2].start.options().faults.silent_after, 2);
    EXPECT_EQ(cameras[2].start.options().save_dsp, "a b.dat");
    EXPECT_TRUE(cameras[2].start.options().faults.status.empty()) << "each camera its own";

    const struct {
        const char* text;
        const char* error;
    } bad[] = {
        {"", "no camera comes: every line is empty or a comment"},
        {"# none\n", "no camera comes: every line is empty or a comment"},
        {"0.5\n", "line 1: give GAP and STAY in seconds (e.g. 0.5 2) before the options"},
        {"\n0.5 x\n", "line 2: give GAP and STAY in seconds (e.g. 0.5 2) before the options"},
        {"0.5 1.2345\n", "line 1: give GAP and STAY in seconds (e.g. 0.5 2) before the options"},
        {"-1 1\n", "line 1: give GAP and STAY in seconds (e.g. 0.5 2) before the options"},
        {"3601 1\n", "line 1: give GAP and STAY in seconds (e.g. 0.5 2) before the options"},
        {"1 1 --pace 9600\n",
         "line 1: --pace is an option of camsim, not of one camera of the jig"},
        {"1 1 --jig x\n", "line 1: --jig is an option of camsim, not of one camera of the jig"},
        {"1 1 --frobnicate\n", "line 1: unknown option --frobnicate"},
        {"1 1 --id \"open\n", "line 1: a quote is not closed"},
        {"1 1 --load-dsp /no/such.dat\n", "line 1: cannot read the data file /no/such.dat"},
    };
    for (const auto& b : bad) {
        std::vector<sim::JigCamera> none;
        EXPECT_EQ(sim::ParseJig(b.text, defaults, none), b.error) << b.text;
    }
    sim::CamsimOptions options;
    EXPECT_EQ(sim::ParseCamsimOptions({"--pty", "--held"}, options),
              "camsim: --held is an option of a camera of the jig");
}

// Asks until a camera answers, as a station asks while the jig is empty: true when the answer
// is `id` and ACK.
bool QuietlyIdentifies(PtyPeer& tool, const std::string& id) {
    simtest::Bytes expected(id.begin(), id.end());
    expected.push_back(camlink::ACK);
    const auto deadline = std::chrono::steady_clock::now() + kDeadline;
    while (std::chrono::steady_clock::now() < deadline) {
        tool.Write({camlink::ENQ});
        simtest::Bytes got = tool.Read(expected.size(), 50ms);
        if (got.empty())
            continue;
        const simtest::Bytes rest = tool.Read(expected.size() - got.size());
        got.insert(got.end(), rest.begin(), rest.end());
        return got == expected;
    }
    return false;
}

TEST(Jig, ACameraGoesWhenTheToolOnlyAsksWhetherItIsThereAndTheNextComes) {
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("jig_test." + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string saved = (dir / "first.dat").string();
    sim::CamsimOptions first;
    first.save_dsp = saved;
    sim::CamsimOptions second;
    second.id = "SECOND";
    std::vector<sim::JigCamera> cameras;
    cameras.push_back({0ms, 0ms, sim::CameraStart(first)});
    cameras.push_back({0ms, 0ms, sim::CameraStart(second)});

    sim::PtyCamera line;
    std::vector<std::string> said;
    std::mutex said_mutex;
    sim::Jig jig(line, std::move(cameras), [&](const std::string& s) {
        std::lock_guard<std::mutex> lock(said_mutex);
        said.push_back(s);
    });
    PtyPeer tool{line.SlavePath()};
    // The first camera is on the jig as soon as it answers; asked again and again before any
    // command, it stays.
    ASSERT_TRUE(QuietlyIdentifies(tool, "CAMSIM-01"));
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(tool.Identifies("CAMSIM-01"));
    ASSERT_TRUE(tool.Transact({0x21, 0x0C, 0x00, 0x05, 0x12, 0x34}));  // EEPROM word 0005
    ASSERT_TRUE(tool.Identifies("CAMSIM-01"));
    ASSERT_TRUE(tool.Identifies("CAMSIM-01"));
    // Done with it: it goes, with what it holds in its file, and the second comes.
    ASSERT_TRUE(line.WaitFor([&] { return std::filesystem::exists(saved); }, kDeadline));
    std::ifstream in(saved);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_NE(text.str().find("210C00051234"), std::string::npos) << text.str();
    EXPECT_TRUE(QuietlyIdentifies(tool, "SECOND"));
    EXPECT_TRUE(jig.Stop());
    std::filesystem::remove_all(dir);
}

}  // namespace
