// camsim's command line: every knob reaches the camera with the count it was given, and bad
// values are refused instead of half applied.
#include "sim/camsim_options.h"

#include <gtest/gtest.h>

#include "sim/camera_state.h"

namespace {

using sim::CamsimOptions;

// Parses args into a fresh CamsimOptions and passes the parser's message back through error when
// one is given. Without error, any message fails the test on the spot, so the tests with good
// arguments need no check of their own.
CamsimOptions Parse(const std::vector<std::string>& args, std::string* error = nullptr) {
    CamsimOptions o;
    const std::string e = sim::ParseCamsimOptions(args, o);
    if (error)
        *error = e;
    EXPECT_TRUE(error || e.empty()) << e;
    return o;
}

TEST(CamsimOptions, LineIdAndSettings) {
    const CamsimOptions pty = Parse({"--pty", "--id", "CAM 7", "--verbose"});
    EXPECT_EQ(pty.line, CamsimOptions::Line::kPty);
    EXPECT_EQ(pty.id, "CAM 7");
    EXPECT_TRUE(pty.verbose);

    // Seven settings appear, in both the "--set name=value" and the "--set=name=value" forms. Each
    // is kept as a name and a value that SetNamedValue applies later.
    const CamsimOptions dev =
        Parse({"--device=/dev/ttyS1", "--set", "phase-max=0x0400", "--set=preset.tint=2",
               "--set=defect.y-odd=0x0123", "--set", "defect.peek-even=0xFFFF",
               "--set=reg.35=0x012C", "--set=ram.EE01=0x5a", "--set=sample.2f=7"});
    EXPECT_EQ(dev.line, CamsimOptions::Line::kDevice);
    EXPECT_EQ(dev.device, "/dev/ttyS1");
    ASSERT_EQ(dev.settings.size(), 7u);
    sim::CameraState s;
    // Applying them to a fresh CameraState shows where each name lands. defect.y-odd goes to index
    // 1 and defect.peek-even to index 5 of the six-word record. preset.tint changes menu1_preset
    // only, so menu1.tint keeps the 4 that the fresh state holds.
    for (const auto& [name, value] : dev.settings) {
        EXPECT_TRUE(sim::SetNamedValue(s, name, value));
    }
    EXPECT_EQ(s.phase_max, 0x0400);
    EXPECT_EQ(s.menu1_preset.tint, 2);
    EXPECT_EQ(s.menu1.tint, 4);
    EXPECT_EQ(s.defect_record, (std::array<std::uint16_t, 6>{0, 0x0123, 0, 0, 0, 0xFFFF}));
    EXPECT_EQ(s.dsp_registers[0x35], 0x012C);
    EXPECT_EQ(s.ram[0xEE01], 0x5A);
    EXPECT_EQ(s.area_samples[0x2F], 7);
}

TEST(CamsimOptions, FaultsDefaultToOnceAndTakeACountOrAll) {
    // A fault flag with no value counts once. "=N" or a separate N gives the count, and "all"
    // gives kEvery. --hangup-after takes 0 here, although --corrupt-crc=0 is refused below.
    const CamsimOptions o =
        Parse({"--pty", "--corrupt-crc", "--bad-etx=3", "--truncate=2", "--no-reply=all",
               "--double-ack", "--hangup-after", "0", "--pace", "9600", "--adapter-latency", "16",
               "--silent", "--silent-after", "2"});
    EXPECT_EQ(o.faults.corrupt_crc, 1);
    EXPECT_EQ(o.faults.bad_etx, 3);
    EXPECT_EQ(o.faults.truncate, 2);
    EXPECT_EQ(o.faults.no_reply, sim::kEvery);
    EXPECT_EQ(o.faults.double_ack, 1);
    EXPECT_EQ(o.faults.hangup_after, 0);
    EXPECT_EQ(o.faults.pace_baud, 9600);
    EXPECT_EQ(o.faults.adapter_latency, std::chrono::milliseconds(16));
    EXPECT_TRUE(o.faults.silent);
    EXPECT_EQ(o.faults.silent_after, 2);
}

TEST(CamsimOptions, StatusAndDelay) {
    const CamsimOptions o =
        Parse({"--pty", "--status", "E3:2110", "--status=81:31153a00:all", "--delay", "250:2"});
    ASSERT_EQ(o.faults.status.size(), 2u);
    EXPECT_EQ(o.faults.status[0].status, 0xE3);
    EXPECT_EQ(o.faults.status[0].prefix, (std::vector<std::uint8_t>{0x21, 0x10}));
    EXPECT_EQ(o.faults.status[0].times, 1);
    EXPECT_EQ(o.faults.status[1].prefix, (std::vector<std::uint8_t>{0x31, 0x15, 0x3A, 0x00}));
    EXPECT_EQ(o.faults.status[1].times, sim::kEvery);
    EXPECT_EQ(o.faults.delay, std::chrono::milliseconds(250));
    EXPECT_EQ(o.faults.delay_times, 2);

    // Without a count the delay applies every time.
    EXPECT_EQ(Parse({"--pty", "--delay", "40"}).faults.delay_times, sim::kEvery);
}

TEST(CamsimOptions, RepliesThatAnswerSomethingElse) {
    const CamsimOptions o =
        Parse({"--pty", "--repeat-reply", "--stray-reply=all", "--babble", "100:20"});
    EXPECT_EQ(o.faults.repeat_reply, 1);
    EXPECT_EQ(o.faults.stray_reply, sim::kEvery);
    EXPECT_EQ(o.faults.babble_after, 100);
    EXPECT_EQ(o.faults.babble_period, std::chrono::milliseconds(20));
    EXPECT_EQ(Parse({"--pty", "--babble=0"}).faults.babble_period, std::chrono::milliseconds(5));
}

TEST(CamsimOptions, EepromFilesAndTheBlockHangUp) {
    // File options accept both the separate form and the "=" form.
    const CamsimOptions o = Parse({"--pty", "--load-dsp", "a.dat", "--load-mpu=b.dat", "--save-dsp",
                                   "c.dat", "--save-mpu", "d.dat", "--hangup-in-block"});
    EXPECT_EQ(o.load_dsp, "a.dat");
    EXPECT_EQ(o.load_mpu, "b.dat");
    EXPECT_EQ(o.save_dsp, "c.dat");
    EXPECT_EQ(o.save_mpu, "d.dat");
    EXPECT_TRUE(o.faults.hangup_in_block);
}

TEST(CamsimOptions, ReplayFilesInOrderWithTheirTimingAndStrictness) {
    // Replay files keep the order they were given in, whichever form each used.
    const CamsimOptions o = Parse({"--pty", "--replay", "line.log.1", "--replay=line.log",
                                   "--replay-timing", "--replay-strict"});
    EXPECT_EQ(o.replay, (std::vector<std::string>{"line.log.1", "line.log"}));
    EXPECT_TRUE(o.replay_timing);
    EXPECT_TRUE(o.replay_strict);
    // With no --replay the list stays empty.
    EXPECT_TRUE(Parse({"--pty"}).replay.empty());
}

TEST(CamsimOptions, RefusesWhatItCannotApply) {
    // Each of these must come back with a message. The cases are: no line chosen; unknown or
    // valueless options; zero or non-numeric counts; status prefixes of odd length, not hex, or
    // too long; replay options without --replay or beside --jig; names that SetNamedValue refuses;
    // values beyond their field; and an id holding a control byte.
    const std::vector<std::vector<std::string>> bad = {
        {},
        {"--id", "X"},
        {"--pty", "--bogus"},
        {"--pty", "--device"},
        {"--pty", "--corrupt-crc=0"},
        {"--pty", "--corrupt-crc=some"},
        {"--pty", "--status", "E3"},
        {"--pty", "--status", "E3:211"},
        {"--pty", "--status", "E3:zz"},
        {"--pty", "--status", "E3:2110:never"},
        {"--pty", "--status", "E3:00112233445566778899AABBCCDDEEFF"},
        {"--pty", "--delay", "-5"},
        {"--pty", "--pace", "0"},
        {"--pty", "--adapter-latency", "256"},
        {"--pty", "--babble"},
        {"--pty", "--babble", "3:0"},
        {"--pty", "--babble", "3:5:1"},
        {"--pty", "--repeat-reply=0"},
        {"--pty", "--hangup-after"},
        {"--pty", "--load-dsp"},
        {"--pty", "--save-mpu="},
        {"--pty", "--hangup-in-block=1"},
        {"--pty", "--replay"},
        {"--pty", "--replay-timing"},
        {"--pty", "--replay-strict"},
        {"--pty", "--replay", "a.log", "--replay-strict=1"},
        {"--pty", "--replay", "a.log", "--jig", "line.jig"},
        {"--pty", "--set", "brightness"},
        {"--pty", "--set", "colour=3"},
        {"--pty", "--set", "zoom-level=16"},
        {"--pty", "--set", "defect.x-odd=0x10000"},
        {"--pty", "--set", "reg.80=1"},
        {"--pty", "--set", "reg.5=1"},
        {"--pty", "--set", "ram.EE00=256"},
        {"--pty", "--set", "ram.EEzz=1"},
        {"--pty", "--set", "sample.30=1"},
        {"--pty", "--id", std::string("A\x05")},
    };
    for (const auto& args : bad) {
        // Prints the arguments with any failure, so the failing case can be found.
        SCOPED_TRACE(::testing::PrintToString(args));
        std::string error;
        Parse(args, &error);
        EXPECT_FALSE(error.empty());
    }
    std::string error;
    // --help and --version stand without a line and give no message.
    EXPECT_TRUE(Parse({"--help"}, &error).help);
    EXPECT_TRUE(error.empty());
    EXPECT_TRUE(Parse({"--version"}, &error).version);
    EXPECT_TRUE(error.empty());
}

}  // namespace
