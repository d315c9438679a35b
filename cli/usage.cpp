// What camadjust-cli --help prints.
#include "cli/options.h"

#include <sstream>

namespace cli {

// Builds the rows once, on first call, as a function-local static, so the reference it returns
// stays valid for the rest of the program; ExitStatusList prints the rows in this order.
const std::vector<ExitStatusRow>& ExitStatuses() {
    static const std::vector<ExitStatusRow> rows = {
        {"0",
         "done: every command as asked, dat check without a problem, dat diff without a "
         "difference; a station whose every camera was ok, ended by --count, or between cameras "
         "by a signal or the end of its serial numbers"},
        {"1",
         "the camera refused a command (a status other than A0), verify found differences, dat "
         "check found problems, dat diff found differences; a station in which a camera failed "
         "(refused, mismatch, no-camera, lost)"},
        {"2",
         "usage error: an unknown command or option, a file too many or too few, an option "
         "the command does not take"},
        {"3",
         "no port, no camera answering on it, or the camera stopped answering; a station "
         "whose serial numbers ended before it served a camera"},
        {"4",
         "file error: a file that cannot be read or written, one that sets no word, or one "
         "whose lines name both EEPROMs with no --eeprom to say which; a file trace summary "
         "cannot read as a line trace (the line is named); a log that cannot take rows "
         "or a read's file that cannot be written, said before any "
         "camera is touched; a station's row that could not be appended (the station ends "
         "there)"},
        {"129, 130, 143",
         "stopped by SIGHUP, SIGINT or SIGTERM: a read or verify (its file left as it was), a "
         "write before its block or between its lines (a block under way is finished with its "
         "reset, and the write ends as it went), a station in the middle of a camera or before "
         "it served one"},
    };
    return rows;
}

// Wraps each row's meaning greedily into lines of at most kWidth characters. The first line is two
// spaces, the status and two spaces; each further line is indented five spaces. For status "0",
// the prefix "  0  " is itself five characters, so the wrapped lines sit under the first word.
std::string ExitStatusList() {
    // A line may exceed this width only when a single word does not fit even at the start of a
    // line, because a word is never split.
    constexpr std::size_t kWidth = 92;
    std::string list;
    for (const ExitStatusRow& row : ExitStatuses()) {
        std::string line = "  " + row.status + "  ";
        // Reading with >> splits on any whitespace, so runs of spaces in the table's text come out
        // as single spaces.
        std::istringstream words(row.meaning);
        bool first = true;
        // first turns false in the loop's increment, so only the word read first counts as first.
        for (std::string word; words >> word; first = false) {
            // The first word never starts a new line, so it always stays on the status's line. The
            // 1 is the space before the word. For example, with the line at 90 characters and a
            // 2-character word, 90 + 1 + 2 = 93 exceeds 92, so the word moves to the next line.
            if (!first && line.size() + 1 + word.size() > kWidth) {
                list += line + "\n";
                // The word that did not fit opens the new line, after the five-space indent.
                line = std::string(5, ' ') + word;
            } else {
                line += (first ? "" : " ") + word;
            }
        }
        // Adds the last partly filled line. A row whose meaning has no words still prints its
        // status line.
        list += line + "\n";
    }
    return list;
}

// Joins three raw string literals with OptionList() and ExitStatusList() between them, so the
// options and exit statuses printed come from their tables and not from text repeated here.
std::string Usage() {
    // Inside a raw string, line breaks and leading spaces are printed exactly as written, so the
    // indentation in the literal is the column layout of the help text.
    return R"(Usage: camadjust-cli [OPTION]... COMMAND [ARGUMENT]...

The camera's EEPROM images on the factory line, camera after camera, from a script, and the
.dat files they come from. The camera's serial line runs at 9600 bit/s, 8N1, RTS/CTS, exactly
as the window drives it: the same frames, the same bytes.

Commands:
  identify                 connect (ENQ, identification, ACK) and print the identification
  read --eeprom dsp|mpu -o FILE
                           copy the EEPROM into FILE word by word (Camera->PC), the same file
                           the window writes, replacing FILE only once it is complete
  write FILE [--eeprom dsp|mpu] [--block 7F|FF|1FF | --lines]
                           copy FILE to the camera (PC->Camera): one block frame, then the
                           camera reset, as the Data Write page; or --lines, line by line as
                           the Debug page's copy group. A file that sets no word, or names
                           both EEPROMs without --eeprom, is refused; where the block and
                           the file disagree, a warning says which words
  verify FILE [--eeprom dsp|mpu]
                           read back every word FILE sets and print each differing address
                           with the camera's word and the file's
  station FILE [--verify] [--count N] [--serial] [--eeprom dsp|mpu]
          [--block 7F|FF|1FF | --lines]
                           wait for a camera, write FILE, reset it, verify when asked, log,
                           then wait until it goes (one question unanswered; they are
                           asked every 250 ms) and the next one answers; N cameras, or
                           until SIGINT (Ctrl+C), SIGTERM or SIGHUP, which end a wait at
                           once and finish a block or a line being written first, or
                           until the serial numbers (--serial) end. A port that cannot be
                           opened is said at once with its reason, and again when the
                           reason changes, while the station keeps trying
  dat show FILE            the words the copies take from FILE: device address word
  dat check FILE           every line the line-by-line copy or the block copy would skip, cut
                           or alter, as FILE:LINE: what happens (a run of lines once, as
                           FILE:FIRST-LAST), then a file that sets no word or names both
                           EEPROMs
  dat diff A B             word differences by device and address: device address A B
                           ("----" where a file sets no word)
  trace summary FILE...    a line trace (--trace) in a few lines: time, port, camera, the
                           commands by name with counts, refusals, NAKs, resends, CRC
                           errors, broken and cut frames, line errors, hang-ups, copies;
                           FILE.1 FILE, a trace that moved, summed up as one session

Options:
)" + OptionList() +
           R"(
Output: results on standard output; progress and errors on standard error, one line each,
naming the port, the camera, the address or the file. On a terminal the progress is a bar
with the count, the rate and the time left; otherwise plain lines.

Log rows (CSV, no header; a field a spreadsheet would take for a formula is led by '): time
(ISO 8601, UTC), port, camera identification, operation (identify, read, write, verify,
write+verify), file name, SHA-256 of the file, words, result (ok, refused, mismatch,
no-camera, lost, file-error, interrupted), seconds, message (empty when ok), step that
failed (connect, read, save, write, reset, verify), the camera's number in the station's
run, the file's absolute path, serial number (--serial). A station ends with a summary on
standard output: cameras by result, time, cameras an hour.

Exit status:
)" + ExitStatusList() +
           R"(
Environment:
  CAMADJ_COM1              COM1's device, the default for --port
  CAMADJ_TRACE             the line trace's file when --trace is not given
  CAMADJ_TRACE_APPEND      set to 1: as --trace-append

Examples:
  camadjust-cli --port /dev/ttyUSB0 identify
  camadjust-cli --port auto identify
  camadjust-cli read --eeprom dsp -o camera.dat
  camadjust-cli dat check image.dat && camadjust-cli write image.dat
  camadjust-cli --port /dev/ttyUSB0 --log line3.csv station image.dat --verify

See camadjust-cli(1) and the README's "Factory line from a script".
)";
}

}  // namespace cli
