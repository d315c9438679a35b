// Parsing of camsim's options. Faults that spoil a single exchange default to once, behaviours
// of the line (delay, pacing, silence) to every command.
#include "sim/camsim_options.h"

#include <charconv>
#include <cstdint>

#include "sim/camera_state.h"

namespace sim {

namespace {

// Accepts decimal, or hexadecimal after a leading 0x or 0X, and fails on empty text, trailing
// characters, a sign, a value that overflows unsigned long, or one above max. For example, "0x1F"
// parses in base 16 from "1F" and gives 31. "0x" alone is read as decimal and stops at the x, so
// it fails.
bool ParseUnsigned(const std::string& text, unsigned long max, unsigned long& value) {
    if (text.empty())
        return false;
    int base = 10;
    const char* first = text.data();
    const char* last = text.data() + text.size();
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        first += 2;
    }
    const auto [end, ec] = std::from_chars(first, last, value, base);
    return ec == std::errc() && end == last && value <= max;
}

// "all" or a positive count.
bool ParseTimes(const std::string& text, int& times) {
    // "all" becomes kEvery, so a fault committed this many times never runs out.
    if (text == "all") {
        times = kEvery;
        return true;
    }
    unsigned long n = 0;
    // Zero is refused, so "--corrupt-crc=0" is an error rather than a fault that never fires.
    if (!ParseUnsigned(text, 1'000'000, n) || n == 0)
        return false;
    times = static_cast<int>(n);
    return true;
}

// Reads pairs of hex digits of either case and appends them to bytes without clearing it first.
// For example, "2110" gives 21 10. Empty text or an odd number of digits fails, and on a bad pair
// the bytes already appended stay.
bool ParseHexBytes(const std::string& text, std::vector<std::uint8_t>& bytes) {
    if (text.empty() || text.size() % 2 != 0)
        return false;
    for (std::size_t i = 0; i < text.size(); i += 2) {
        unsigned v = 0;
        const auto [end, ec] = std::from_chars(text.data() + i, text.data() + i + 2, v, 16);
        if (ec != std::errc() || end != text.data() + i + 2)
            return false;
        bytes.push_back(static_cast<std::uint8_t>(v));
    }
    return true;
}

// Always returns at least one part: empty text gives one empty string, "a::b" gives "a", "", "b",
// and a trailing separator adds an empty last part.
std::vector<std::string> Split(const std::string& text, char sep) {
    std::vector<std::string> parts;
    std::size_t from = 0;
    for (;;) {
        const std::size_t at = text.find(sep, from);
        // When no separator is left, at is npos and at - from is huge, but substr clamps the count
        // to the rest of the text.
        parts.push_back(text.substr(from, at - from));
        if (at == std::string::npos)
            return parts;
        from = at + 1;
    }
}

// CODE:PREFIX[:COUNT], for example "E0:2110:all" gives status E0, prefix 21 10 and times kEvery.
// The code must be exactly one byte, the prefix one to fifteen bytes, and without COUNT the fault
// fires once.
bool ParseStatus(const std::string& text, StatusFault& f) {
    const std::vector<std::string> parts = Split(text, ':');
    if (parts.size() < 2 || parts.size() > 3)
        return false;
    std::vector<std::uint8_t> code;
    if (!ParseHexBytes(parts[0], code) || code.size() != 1)
        return false;
    if (!ParseHexBytes(parts[1], f.prefix) || f.prefix.size() > 15)
        return false;
    f.status = code[0];
    f.times = 1;
    // With only two parts the count stays at the once set just above; a third part must parse as a
    // count.
    return parts.size() == 2 || ParseTimes(parts[2], f.times);
}

// MS[:COUNT], for example "200:3" waits 200 ms for three commands. Unlike the one-exchange faults,
// a delay with no count applies to every command. Split always yields a first part, so parts[0]
// exists even for empty text, which then fails to parse.
bool ParseDelay(const std::string& text, Faults& f) {
    const std::vector<std::string> parts = Split(text, ':');
    unsigned long ms = 0;
    if (parts.size() > 2 || !ParseUnsigned(parts[0], 3'600'000, ms))
        return false;
    f.delay = std::chrono::milliseconds(ms);
    f.delay_times = kEvery;
    return parts.size() == 1 || ParseTimes(parts[1], f.delay_times);
}

// N[:MS]: frames answered before the babble, and its period.
bool ParseBabble(const std::string& text, Faults& f) {
    // "10" answers ten frames and then babbles every 5 ms, while "10:50" babbles every 50 ms. N
    // may be 0, but a period of 0 is refused.
    const std::vector<std::string> parts = Split(text, ':');
    unsigned long after = 0;
    unsigned long ms = 5;
    if (parts.size() > 2 || !ParseUnsigned(parts[0], 1'000'000, after))
        return false;
    if (parts.size() == 2 && (!ParseUnsigned(parts[1], 60'000, ms) || ms == 0))
        return false;
    f.babble_after = static_cast<int>(after);
    f.babble_period = std::chrono::milliseconds(ms);
    return true;
}

// NAME=VALUE with a value of up to 65535. The name and value are checked by applying them to a
// throwaway CameraState, so an unknown name or out-of-range value fails while parsing. Only the
// pair is kept, to be applied later.
bool ParseSetting(const std::string& text, CamsimOptions& out) {
    const std::size_t eq = text.find('=');
    unsigned long value = 0;
    if (eq == std::string::npos || !ParseUnsigned(text.substr(eq + 1), 65535, value)) {
        return false;
    }
    const std::string name = text.substr(0, eq);
    CameraState probe;
    if (!SetNamedValue(probe, name, static_cast<unsigned>(value)))
        return false;
    out.settings.emplace_back(name, static_cast<unsigned>(value));
    return true;
}

// Breaks a list of words into lines that fit the help text's second column.
std::string WrapWords(const std::string& words, const std::string& indent) {
    std::string out = indent;
    std::size_t column = indent.size();
    for (const std::string& w : Split(words, ' ')) {
        if (column > indent.size() && column + 1 + w.size() > 79) {
            out += "\n" + indent;
            column = indent.size();
        } else if (column > indent.size()) {
            out += ' ';
            ++column;
        }
        out += w;
        column += w.size();
    }
    return out;
}

// The options of the whole program, or with `one_camera` only those that make a camera (a
// jig's line: identification, settings, EEPROM files, fault knobs, --held).
std::string ParseArguments(const std::vector<std::string>& args, bool one_camera,
                           CamsimOptions& out) {
    // The same loop serves the whole program and, with one_camera, a jig's camera line. It returns
    // the first error as text, or an empty string when all arguments are good.
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string name = args[i];
        std::string value;
        bool has_value = false;
        const std::size_t eq = name.find('=');
        // Only options starting with "--" may join their value with "=". "-h=x" is not split and
        // ends as an unknown option, while "--id=" yields an empty value that counts as given.
        if (name.rfind("--", 0) == 0 && eq != std::string::npos) {
            value = name.substr(eq + 1);
            name = name.substr(0, eq);
            has_value = true;
        }
        // Options whose value is required take it from the next argument when not joined.
        auto take_value = [&]() -> bool {
            if (has_value)
                return true;
            if (i + 1 >= args.size())
                return false;
            value = args[++i];
            return true;
        };
        // Optional counts are taken only when joined. "--corrupt-crc 3" commits the fault once and
        // then rejects "3" as an unknown option.
        auto times_or_once = [&](int& times) -> bool {
            times = 1;
            return !has_value || ParseTimes(value, times);
        };
        const std::string bad = "camsim: bad value for " + name;
        unsigned long number = 0;

        // These options shape camsim itself (its line, output, replay or jig), so a jig's camera
        // line may not give them. Identification, settings, EEPROM files and faults may appear on
        // both.
        const bool program_option = name == "--help" || name == "-h" || name == "--version" ||
                                    name == "--pty" || name == "--device" || name == "--jig" ||
                                    name == "--verbose" || name == "--pace" ||
                                    name == "--adapter-latency" || name == "--replay" ||
                                    name == "--replay-timing" || name == "--replay-strict";
        if (one_camera && program_option)
            return "camsim: " + name + " is an option of camsim, not of one camera of the jig";
        if (!one_camera && name == "--held")
            return "camsim: --held is an option of a camera of the jig";

        if (name == "--help" || name == "-h") {
            out.help = true;
        } else if (name == "--version" && !has_value) {
            out.version = true;
        } else if (name == "--pty" && !has_value) {
            out.line = CamsimOptions::Line::kPty;
        } else if (name == "--device") {
            if (!take_value() || value.empty())
                return bad;
            out.line = CamsimOptions::Line::kDevice;
            out.device = value;
        } else if (name == "--id") {
            if (!take_value())
                return bad;
            // Bytes below 0x20 are refused; DEL and bytes from 0x80 upwards pass.
            for (const char c : value) {
                if (static_cast<unsigned char>(c) < 0x20)
                    return bad + ": control character";
            }
            out.id = value;
        } else if (name == "--jig") {
            if (!take_value() || value.empty())
                return bad;
            out.jig = value;
        } else if (name == "--held" && !has_value) {
            out.held = true;
        } else if (name == "--verbose" && !has_value) {
            out.verbose = true;
        } else if (name == "--replay") {
            if (!take_value() || value.empty())
                return bad;
            // May be given more than once, and the order is kept, so a trace's FILE.1 can come
            // before FILE.
            out.replay.push_back(value);
        } else if (name == "--replay-timing" && !has_value) {
            out.replay_timing = true;
        } else if (name == "--replay-strict" && !has_value) {
            out.replay_strict = true;
        } else if (name == "--silent" && !has_value) {
            out.faults.silent = true;
        } else if (name == "--silent-after") {
            // Zero is accepted.
            if (!take_value() || !ParseUnsigned(value, 1'000'000, number))
                return bad;
            out.faults.silent_after = static_cast<int>(number);
        } else if (name == "--corrupt-crc") {
            if (!times_or_once(out.faults.corrupt_crc))
                return bad;
        } else if (name == "--bad-etx") {
            if (!times_or_once(out.faults.bad_etx))
                return bad;
        } else if (name == "--truncate") {
            if (!times_or_once(out.faults.truncate))
                return bad;
        } else if (name == "--no-reply") {
            if (!times_or_once(out.faults.no_reply))
                return bad;
        } else if (name == "--double-ack") {
            if (!times_or_once(out.faults.double_ack))
                return bad;
        } else if (name == "--repeat-reply") {
            if (!times_or_once(out.faults.repeat_reply))
                return bad;
        } else if (name == "--stray-reply") {
            if (!times_or_once(out.faults.stray_reply))
                return bad;
        } else if (name == "--babble") {
            if (!take_value() || !ParseBabble(value, out.faults))
                return bad;
        } else if (name == "--status") {
            StatusFault f;
            if (!take_value() || !ParseStatus(value, f))
                return bad;
            out.faults.status.push_back(f);
        } else if (name == "--delay") {
            if (!take_value() || !ParseDelay(value, out.faults))
                return bad;
        } else if (name == "--hangup-after") {
            if (!take_value() || !ParseUnsigned(value, 1'000'000, number))
                return bad;
            out.faults.hangup_after = static_cast<int>(number);
        } else if (name == "--pace") {
            // Zero baud is refused.
            if (!take_value() || !ParseUnsigned(value, 4'000'000, number) || number == 0) {
                return bad;
            }
            out.faults.pace_baud = static_cast<int>(number);
        } else if (name == "--adapter-latency") {
            // The latency may be 0 to 255 ms.
            if (!take_value() || !ParseUnsigned(value, 255, number))
                return bad;
            out.faults.adapter_latency = std::chrono::milliseconds(number);
        } else if (name == "--hangup-in-block" && !has_value) {
            out.faults.hangup_in_block = true;
        } else if (name == "--load-dsp" || name == "--load-mpu" || name == "--save-dsp" ||
                   name == "--save-mpu") {
            if (!take_value() || value.empty())
                return bad;
            (name == "--load-dsp"   ? out.load_dsp
             : name == "--load-mpu" ? out.load_mpu
             : name == "--save-dsp" ? out.save_dsp
                                    : out.save_mpu) = value;
        } else if (name == "--set") {
            if (!take_value() || !ParseSetting(value, out))
                return bad;
        } else {
            // The whole argument is quoted, so a joined "--pty=x" appears as given.
            return "camsim: unknown option " + args[i];
        }
    }
    // A jig camera's line needs no line, replay or jig of its own, so the whole-program checks
    // below are skipped.
    if (one_camera)
        return {};
    // Help and version need no line; anything else must choose --pty or --device.
    if (!out.help && !out.version && out.line == CamsimOptions::Line::kNone) {
        return "camsim: give --pty or --device PATH";
    }
    // When both are given without --replay, the message names --replay-timing.
    if (out.replay.empty() && (out.replay_timing || out.replay_strict))
        return "camsim: " + std::string(out.replay_timing ? "--replay-timing" : "--replay-strict") +
               " plays a trace: give --replay TRACE";
    // A replay fixes the one camera of the trace, and a jig brings cameras of its own, so the two
    // exclude each other.
    if (!out.replay.empty() && !out.jig.empty())
        return "camsim: --replay plays the one camera of a trace, --jig cameras of its own: give "
               "one of them";
    return {};
}

}  // namespace

// The whole program's arguments, after argv[0]; options that belong only to a jig camera, such as
// --held, are refused.
std::string ParseCamsimOptions(const std::vector<std::string>& args, CamsimOptions& out) {
    return ParseArguments(args, false, out);
}

// One line of the jig file. camera comes in holding the program's options as defaults, and what
// the line gives overrides them.
std::string ParseJigCameraOptions(const std::vector<std::string>& args, CamsimOptions& camera) {
    return ParseArguments(args, true, camera);
}

std::string CamsimUsage() {
    // Built on each call so the list of --set names comes from NamedValueList. That list is
    // wrapped at an indent of 22, the column where the option descriptions begin.
    return "Usage: camsim (--pty | --device PATH) [options]\n"
           "       camsim --help | --version\n"
           "The virtual camera: answers the adjustment tool on a serial line.\n"
           "\n"
           "  --pty               create a pseudo-terminal and serve it; its path is printed\n"
           "                      as the first line of standard output\n"
           "  --device PATH       serve an existing tty, set to raw 9600 8N1 (path printed too)\n"
           "  --id TEXT           identification sent after ENQ (default " +
           std::string(kDefaultId) +
           ")\n"
           "  --set NAME=VALUE    start with a setting (decimal or 0x hex); NAME is one of:\n" +
           WrapWords(NamedValueList(), std::string(22, ' ')) +
           "\n"
           "  --load-dsp FILE     start with the DSP EEPROM loaded from a .dat file (words\n"
           "                      no line names keep their start values)\n"
           "  --load-mpu FILE     the same for the MPU EEPROM (128 words, 0000-007F)\n"
           "  --save-dsp FILE     on exit, write the DSP EEPROM's first 256 words as a .dat\n"
           "                      file, as the tool's Camera->PC copy does\n"
           "  --save-mpu FILE     on exit, write the MPU EEPROM's 128 words as a .dat file\n"
           "                      (a read past 007F answers FFFF)\n"
           "  --jig FILE          play a factory jig: cameras taking turns on the line, each\n"
           "                      with its own arrival, stay, EEPROM files and faults, as the\n"
           "                      lines of FILE say (see camsim(1)); the options above and\n"
           "                      below are every camera's defaults\n"
           "  --verbose           log the line on stderr, as the tool's --trace FILE does\n"
           "  --version           print camsim's version and end\n"
           "\n"
           "Faults. COUNT is a number of times or 'all'; without it the fault is committed "
           "once.\n"
           "  --corrupt-crc[=COUNT]  send reply frames with a wrong CRC\n"
           "  --bad-etx[=COUNT]      send a wrong byte where a reply frame's ETX is due\n"
           "  --truncate[=COUNT]     send only the first half of reply frames (the rest is\n"
           "                         lost on the line)\n"
           "  --no-reply[=COUNT]     acknowledge commands but send no reply frame\n"
           "  --double-ack[=COUNT]   acknowledge commands twice\n"
           "  --status CODE:PREFIX[:COUNT]\n"
           "                      answer commands whose payload begins with the hex bytes\n"
           "                      PREFIX with status CODE (hex) and leave them undone,\n"
           "                      e.g. --status E0:2110:all; E0:310C0010 refuses the read\n"
           "                      of DSP EEPROM address 0010 in the middle of a copy; a\n"
           "                      block is matched by its block code (E0:72 refuses a DSP\n"
           "                      block of type FF)\n"
           "  --repeat-reply[=COUNT] send the previous reply frame once more after the ACK of\n"
           "                         a command, before its reply (a camera that missed the\n"
           "                         tool's ACK)\n"
           "  --stray-reply[=COUNT]  before the reply to a read, send a reply for another\n"
           "                         address (its last address byte's top bit changed) with\n"
           "                         other data\n"
           "  --babble N[:MS]     answer N frames, then only acknowledge them: every MS\n"
           "                      milliseconds (default 5) a reply frame with a wrong ETX and\n"
           "                      a good reply frame to a read nobody sends (good frames\n"
           "                      mixed into noise)\n"
           "  --delay MS[:COUNT]  wait MS milliseconds between ACK and reply frame (default\n"
           "                      every command)\n"
           "  --hangup-after N    answer N frames, then close the line at the next one\n"
           "  --hangup-in-block   close the line as soon as a block frame begins to arrive\n"
           "  --pace BAUD         run the line at BAUD bit/s, 10 bits a byte: bytes leave at\n"
           "                      that pace, and what the tool sends is answered only once\n"
           "                      it would have arrived at that pace\n"
           "  --adapter-latency MS\n"
           "                      hold the camera's bytes as a USB serial adapter does with\n"
           "                      its latency timer at MS: passed on when 62 wait, or MS\n"
           "                      milliseconds after the first waiting one (16 is the FTDI\n"
           "                      chips' default, 1 what low latency sets)\n"
           "  --silent            answer nothing at all (a dead camera)\n"
           "  --silent-after N    answer N frames, then nothing at all, ENQ included (a\n"
           "                      camera that dies, e.g. after the reset of a block copy)\n"
           "\n"
           "Replay.\n"
           "  --replay TRACE      play the camera's side of a line trace (the tool's --trace,\n"
           "                      or camsim --verbose): each unit the tool sends as recorded\n"
           "                      is answered with the bytes recorded after it; give FILE.1\n"
           "                      then FILE for a trace that moved on (FILE alone finds its\n"
           "                      FILE.1 beside it). Where the tool leaves the recording one\n"
           "                      line says so and the camera goes on as seeded from it\n"
           "  --replay-timing     answer after the recorded gaps, not at once\n"
           "  --replay-strict     answer nothing once the tool leaves the recording, and end\n"
           "                      with status 1 when the tool closes the line\n"
           "\n"
           "camsim serves until SIGTERM, SIGINT or SIGHUP, until the camera hangs up, or until\n"
           "its standard input reaches end of file; the last only when standard input is a\n"
           "pipe, a socket or the controlling terminal in the foreground, so that camsim\n"
           "started with </dev/null serves on. A second such signal ends it at once.\n";
}

}  // namespace sim
