// camadjust-cli's command line: what each command takes, and the one-line reason for what it
// does not, as getopt_long would read it.
#include <gtest/gtest.h>

#include "cli/options.h"

namespace {

// Runs cli::ParseOptions on a fresh Options. Without an error pointer, any non-empty reason fails
// the test and prints the args. With one, the reason is handed back unchecked. The Options come
// back either way.
cli::Options Parse(std::vector<std::string> args, std::string* error = nullptr) {
    cli::Options o;
    // ParseOptions returns an empty string when the args are accepted, and otherwise the one-line
    // reason.
    const std::string e = cli::ParseOptions(args, o);
    if (error != nullptr)
        *error = e;
    else
        EXPECT_EQ(e, "") << testing::PrintToString(args);
    return o;
}

TEST(Options, OptionsAnywhereInBothFormsAndDoubleDashEndsThem) {
    // Options stand both before and after the command, in the "--name=value" form and with the
    // value as the next argument.
    cli::Options o = Parse({"--port=/dev/ttyUSB0", "read", "-o", "a.dat", "--eeprom", "mpu"});
    EXPECT_EQ(o.command, "read");
    EXPECT_EQ(o.port, "/dev/ttyUSB0");
    EXPECT_EQ(o.output, "a.dat");
    EXPECT_EQ(o.eeprom, "mpu");

    // "--" ends the options, so "--odd.dat" is kept as a file argument rather than taken for an
    // unknown option. "--count 3" becomes the number 3.
    o = Parse({"station", "--verify", "--count", "3", "--log", "l.csv", "--", "--odd.dat"});
    EXPECT_EQ(o.args, std::vector<std::string>{"--odd.dat"});
    EXPECT_TRUE(o.verify);
    EXPECT_EQ(o.count, 3);

    // "--json" between the trace words is taken out, and the words left keep their order in args.
    o = Parse({"trace", "--json", "summary", "line.log.1", "line.log"});
    EXPECT_EQ(o.args, (std::vector<std::string>{"summary", "line.log.1", "line.log"}));
    EXPECT_TRUE(o.json);

    // "--version" needs no command, and "-h" after a command sets help without any error.
    EXPECT_TRUE(Parse({"--version"}).version);
    EXPECT_TRUE(Parse({"identify", "-h"}).help);
}

TEST(Options, WhatIsWrongInOneLine) {
    struct Case {
        std::vector<std::string> args;
        std::string error;
    };
    // Each case gives the whole reason, not a part of it. An empty argument list is itself an
    // error.
    const Case cases[] = {
        {{}, "no command given"},
        {{"flash"}, "unknown command 'flash'"},
        {{"identify", "--frob"}, "unknown option '--frob'"},
        {{"identify", "-x"}, "unknown option '-x'"},
        {{"read", "-o"}, "-o needs a value"},
        {{"read", "--eeprom", "dsp"}, "read needs --eeprom dsp|mpu and -o FILE"},
        {{"read", "--eeprom", "eeprom", "-o", "a"}, "--eeprom takes dsp or mpu, not 'eeprom'"},
        {{"write"}, "write takes one file"},
        {{"write", "a", "b"}, "write takes one file ('b' is one too many)"},
        {{"write", "a", "--block", "100"},
         "--block takes 7F, FF or 1FF (the last word address), not '100'"},
        {{"write", "a", "--block", "FF", "--lines"}, "--block and --lines exclude each other"},
        {{"write", "a", "--lines", "--eeprom", "dsp"},
         "--lines sends each line to the EEPROM it names; --eeprom does not apply"},
        {{"verify", "a", "--block", "FF"}, "verify takes no --block"},
        {{"identify", "-o", "x"}, "identify takes no -o"},
        {{"station", "a", "--count", "0"}, "--count takes a number of cameras, 1 or more, not '0'"},
        {{"station", "a", "--verify=yes"}, "--verify takes no value"},
        {{"identify", "--port", "a", "--port", "b"}, "--port given twice"},
        {{"dat", "shw", "a"}, "dat knows show, check and diff, not 'shw'"},
        {{"dat", "diff", "a"}, "dat diff takes two files"},
        {{"dat", "show", "a", "--port", "p"}, "dat show takes no --port"},
        {{"trace"}, "trace needs summary"},
        {{"trace", "sum", "a"}, "trace knows summary, not 'sum'"},
        {{"trace", "summary"},
         "trace summary takes one file or more (FILE.1 FILE for a trace that moved)"},
        {{"trace", "summary", "a", "--trace", "t"}, "trace takes no --trace"},
    };
    for (const Case& c : cases) {
        std::string error;
        // Passing the error pointer keeps Parse from failing by itself, so only the exact
        // comparison below judges each case.
        Parse(c.args, &error);
        EXPECT_EQ(error, c.error) << testing::PrintToString(c.args);
    }
}

}  // namespace
