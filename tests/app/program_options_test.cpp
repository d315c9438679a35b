// The programs' command line, read before any window exists: the ports it sets, what it prints,
// and each mistake it refuses.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/program_options.h"
#include "camadjust/version.h"

namespace {

using app::CommandLine;
using Action = CommandLine::Action;

// Every case parses under the name camadjust-adjust, which the version and usage texts repeat.
CommandLine Parse(const std::vector<std::string>& arguments) {
    return app::ParseCommandLine("camadjust-adjust", arguments);
}

TEST(ProgramOptions, PortsComeFromOptionsOrADeviceAlone) {
    struct Case {
        std::vector<std::string> arguments;
        std::string com1, com2;
    };
    // A lone device is COM1; "--" ends the options, so "-odd-name" is a device, and a lone "-" is
    // one as well.
    const Case cases[] = {
        {{}, "", ""},
        {{"/dev/ttyUSB0"}, "/dev/ttyUSB0", ""},
        {{"--com1", "/dev/ttyUSB0"}, "/dev/ttyUSB0", ""},
        {{"--com1=/dev/ttyUSB0", "--com2=/dev/ttyUSB1"}, "/dev/ttyUSB0", "/dev/ttyUSB1"},
        {{"--com2", "/dev/ttyUSB1", "/dev/ttyUSB0"}, "/dev/ttyUSB0", "/dev/ttyUSB1"},
        // After "--" every argument is a device, one beginning with '-' too.
        {{"--", "-odd-name"}, "-odd-name", ""},
        {{"-"}, "-", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.arguments));
        const CommandLine line = Parse(c.arguments);
        // The text is printed when a case does not start, to show why.
        EXPECT_EQ(line.action, Action::kStart) << line.text;
        EXPECT_EQ(line.options.com1, c.com1);
        EXPECT_EQ(line.options.com2, c.com2);
    }
}

TEST(ProgramOptions, TheLineTraceFileComesFromTheOption) {
    // With no option the trace is empty; the option is taken before or after the device, in both
    // forms.
    EXPECT_EQ(Parse({}).options.trace, "");
    EXPECT_EQ(Parse({"--trace", "line.log", "/dev/ttyUSB0"}).options.trace, "line.log");
    const CommandLine line = Parse({"/dev/ttyUSB0", "--trace=/tmp/line.log"});
    EXPECT_EQ(line.action, Action::kStart);
    EXPECT_EQ(line.options.trace, "/tmp/line.log");
    EXPECT_EQ(line.options.com1, "/dev/ttyUSB0");
}

TEST(ProgramOptions, MistakesSayWhatIsWrongInOneLine) {
    struct Case {
        std::vector<std::string> arguments;
        std::string text;
    };
    // Each message names the offending argument in one line; '-x' before '--help' still fails,
    // unlike '--version' before '--bogus' below.
    const Case cases[] = {
        {{"--bogus"}, "unknown option '--bogus'"},
        {{"-x", "--help"}, "unknown option '-x'"},
        {{"--bogus=1"}, "unknown option '--bogus'"},
        {{"/dev/ttyUSB0", "/dev/ttyUSB1"},
         "unexpected argument '/dev/ttyUSB1' (one device at most; it is COM1)"},
        {{"--com1", "/dev/ttyUSB0", "/dev/ttyUSB1"},
         "two devices for COM1: '/dev/ttyUSB0' and '/dev/ttyUSB1'"},
        {{""}, "an empty argument where a device was expected"},
        {{"--com1"}, "option '--com1' needs a PATH"},
        {{"--com2="}, "option '--com2' needs a PATH"},
        {{"--version=2"}, "option '--version' takes no value"},
        {{"--trace"}, "option '--trace' needs a FILE"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.arguments));
        const CommandLine line = Parse(c.arguments);
        EXPECT_EQ(line.action, Action::kFail);
        EXPECT_EQ(line.text, c.text);
    }
}

TEST(ProgramOptions, HelpAndVersionAnswerAtOnce) {
    // --version prints at once, even with an unknown option after it.
    const CommandLine version = Parse({"--version", "--bogus"});
    EXPECT_EQ(version.action, Action::kPrint);
    EXPECT_EQ(version.text, std::string("camadjust-adjust ") + camadjust::kVersion + "\n");

    for (const char* help : {"--help", "-h"}) {
        // Help after a device still prints the usage instead of starting.
        const CommandLine line = Parse({"/dev/ttyUSB0", help});
        EXPECT_EQ(line.action, Action::kPrint);
        EXPECT_EQ(line.text, app::Usage("camadjust-adjust"));
    }
    // The usage shows every option of the table, with its value.
    const std::string usage = app::Usage("camadjust-adjust");
    // rfind from position 0 finds the line only at the start, so this checks that the usage begins
    // with it.
    EXPECT_EQ(
        usage.rfind("Usage: camadjust-adjust [--com1 PATH] [--com2 PATH] [--trace FILE] [DEVICE]\n",
                    0),
        0u)
        << usage;
    // Each option with its value, the two environment variables and the README must appear
    // somewhere in the usage.
    for (const char* needle :
         {"  --com1 PATH", "  --com2 PATH", "  --trace FILE", "  -h, --help", "  --version",
          "--help | --version", "CAMADJ_COM1", "CAMADJ_TRACE", "README.md"}) {
        EXPECT_NE(usage.find(needle), std::string::npos) << needle;
    }
}

}  // namespace
