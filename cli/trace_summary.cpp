/*
 * Sums up line-trace files into one summary. RunTraceCommand reads the files in the order given
 * and passes every record of each to a single TraceSummer, so counts and the time span run across
 * all the files. Add sends each record by kind to a handler that counts control bytes, frames,
 * refusals, resends, port events and copies into the summary. Between records the summer keeps the
 * clock base of the last header, the command awaited, whether the next frame is a resend, and
 * whether that command's refusal was already counted. TraceSummaryText and TraceSummaryJson then
 * render the summary as English lines or as one JSON object.
 */
#include "cli/trace_summary.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <utility>

#include "cli/options.h"
#include "cli/report.h"
#include "copies/eeprom_copy.h"
#include "link/crc.h"
#include "link/frame.h"
#include "link/hex.h"
#include "link/line_trace.h"
#include "link/trace_decoder.h"
#include "transactions/command_set.h"

namespace cli {

namespace {

using camlink::TraceRecord;
using camlink::TraceRecordKind;

// Searched by BlockEeprom and Copy; its order is the order in which Copy tries the copy names.
constexpr const copies::Eeprom* kEeproms[] = {&copies::kDspEeprom, &copies::kMpuEeprom};

// A string shorter than the prefix compares unequal, because compare takes at most its remaining
// length.
bool StartsWith(const std::string& s, const std::string& prefix) {
    return s.compare(0, prefix.size(), prefix) == 0;
}

// The size check comes first so that the subtraction cannot wrap on a short string.
bool EndsWith(const std::string& s, const std::string& suffix) {
    return s.size() >= suffix.size() &&
           s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// Keeps the first-seen order and drops repeats; the search is linear, which suits the short lists
// of ports, programs and cameras.
void AddOnce(std::vector<std::string>& list, const std::string& item) {
    if (std::find(list.begin(), list.end(), item) == list.end())
        list.push_back(item);
}

// The header's "2026-12-13T06:05:29.120Z" in ms since 1970; false when it is no such time.
bool ParseIsoUtc(const std::string& text, long long& ms) {
    // Exactly eight fields must be read and the last must be 'Z'. The year and month arrive as
    // written and are shifted to struct tm's bases below.
    std::tm t{};
    int millis = 0;
    char zone = 0;
    if (std::sscanf(text.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d.%3d%c", &t.tm_year, &t.tm_mon,
                    &t.tm_mday, &t.tm_hour, &t.tm_min, &t.tm_sec, &millis, &zone) != 8 ||
        zone != 'Z')
        return false;
    // struct tm counts years from 1900 and months from 0, so a written month of 12 becomes 11.
    t.tm_year -= 1900;
    t.tm_mon -= 1;
    // timegm reads the fields as UTC, not local time. A seconds part of 29.120 adds 29000 plus 120
    // ms.
    ms = static_cast<long long>(timegm(&t)) * 1000 + millis;
    return true;
}

// The inverse of ParseIsoUtc, so begun and ended come out in the header's own form.
std::string IsoFromMs(long long ms) {
    return camlink::IsoUtc(std::chrono::system_clock::time_point(std::chrono::milliseconds(ms)));
}

// A whole frame as the decoder took it, start byte to the CRC's low byte: not one cut short or
// broken, whose bytes are fewer or end elsewhere.
bool WholeFrame(camlink::FrameSender from, const TraceRecord& r) {
    // The frame must open with a start byte, FrameLength must give exactly the record's length,
    // and ETX must sit where EtxAt places it.
    const std::vector<std::uint8_t>& b = r.bytes;
    return !b.empty() && camlink::IsFrameStart(b[0]) &&
           camlink::FrameLength(from, b.data(), b.size()) == b.size() &&
           b[camlink::EtxAt(b.size())] == camlink::ETX;
}

// The CRC over the CrcCovered(n) bytes after the start byte is compared with the last two bytes,
// high byte first: 0x12 then 0x34 reads as 0x1234. It is called here only after WholeFrame has
// passed.
bool CrcMatches(const std::vector<std::uint8_t>& frame) {
    const std::size_t n = frame.size();
    return camlink::FrameCrc(frame.data() + 1, camlink::CrcCovered(n)) ==
           static_cast<std::uint16_t>(frame[n - 2] << 8 | frame[n - 1]);
}

// A block frame has no STX. Its first byte names the EEPROM whose block_start it equals, or
// nullptr when none does.
const copies::Eeprom* BlockEeprom(std::uint8_t start) {
    for (const copies::Eeprom* e : kEeproms) {
        if (e->block_start == start)
            return e;
    }
    return nullptr;
}

// Zero takes the plural form: "0 runs", "1 run".
std::string Plural(int n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

// Always three decimals, so 1.5 becomes "1.500". The same text serves as a JSON number.
std::string Seconds(double s) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", s);
    return text;
}

// Each item goes through JsonString; an empty list gives "[]".
std::string JsonList(const std::vector<std::string>& items) {
    std::string out = "[";
    for (std::size_t i = 0; i < items.size(); ++i)
        out += (i == 0 ? "" : ",") + JsonString(items[i]);
    return out + "]";
}

}  // namespace

void TraceSummer::Add(const TraceRecord& r) {
    switch (r.kind) {
        case TraceRecordKind::kHeader:
            // A header that is not continued opens a run. A continued one seen before any run or
            // stamped time means the trace began in an earlier file, whose name is kept.
            if (!r.header.continued) {
                ++s_.runs;
            } else if (s_.runs == 0 && !stamped_) {
                s_.earlier_file = r.header.previous_file;
            }
            AddOnce(s_.programs, r.header.version.empty()
                                     ? r.header.program
                                     : r.header.program + " " + r.header.version);
            // Each header replaces the clock base, so later ms offsets count from its start. Until
            // a header with a readable time arrives, Stamp records nothing.
            timed_ = ParseIsoUtc(r.header.start, base_ms_);
            // Nothing of a command in flight crosses into another run.
            if (!r.header.continued)
                awaited_.clear();
            return;
        case TraceRecordKind::kToCamera:
            Stamp(r.ms);
            ToCamera(r);
            return;
        case TraceRecordKind::kFromCamera:
            Stamp(r.ms);
            FromCamera(r);
            return;
        // Every other kind is timed and handed to Event, which ignores kinds it does not know.
        default:
            Stamp(r.ms);
            Event(r);
            return;
    }
}

// The offset is rounded to the nearest ms: base 1000 and ms 2.6 give 1003. First and last are kept
// as a minimum and a maximum, so files summed out of order still give the whole span.
void TraceSummer::Stamp(double ms) {
    if (!timed_)
        return;
    const long long at = base_ms_ + static_cast<long long>(ms + 0.5);
    first_ms_ = stamped_ ? std::min(first_ms_, at) : at;
    last_ms_ = stamped_ ? std::max(last_ms_, at) : at;
    stamped_ = true;
    s_.begun = IsoFromMs(first_ms_);
    s_.ended = IsoFromMs(last_ms_);
    s_.seconds = static_cast<double>(last_ms_ - first_ms_) / 1000.0;
}

// A frame the receiving side dropped, as the decoder names it.
bool TraceSummer::Damaged(const TraceRecord& r) {
    // Recognised by the decoder's text prefix. A damaged record is counted here and never as a
    // command or a reply.
    if (StartsWith(r.text, camlink::kFrameCutShort)) {
        ++s_.cut_frames;
        return true;
    }
    if (StartsWith(r.text, camlink::kFrameBroken) || StartsWith(r.text, camlink::kNoBlockCode)) {
        ++s_.broken_frames;
        return true;
    }
    return false;
}

void TraceSummer::ToCamera(const TraceRecord& r) {
    // A lone control byte only counts ENQs and NAKs; any other control byte is passed over.
    if (r.bytes.size() == 1 && camlink::IsControlByte(r.bytes[0])) {
        s_.enquiries += r.bytes[0] == camlink::ENQ ? 1 : 0;
        s_.naks_sent += r.bytes[0] == camlink::NAK ? 1 : 0;
        return;
    }
    // A CRC mismatch is counted, but the frame still counts as a command below.
    if (Damaged(r) || !WholeFrame(camlink::FrameSender::kTool, r))
        return;
    if (!CrcMatches(r.bytes))
        ++s_.crc_errors;
    std::string kind;
    // An STX frame is named from its payload through the command set. An unknown one is named by
    // its first four payload bytes in hex; any other frame is a block.
    if (r.bytes[0] == camlink::STX) {
        const std::uint8_t* payload = r.bytes.data() + 1;
        kind = trans::CommandKind(payload);
        awaited_ = trans::CommandName(payload);
        if (kind.empty()) {
            kind = "not in the command set";
            awaited_ = "the command " + camlink::BytesToHex(payload, 4);
        }
    } else {
        const copies::Eeprom* e = BlockEeprom(r.bytes[0]);
        kind = std::string("block into the ") + (e != nullptr ? e->name : "EEPROM");
        awaited_ = "the " + kind;
    }
    // Reset before the resend check, so a resent command's refusal can be counted once more.
    refusal_counted_ = false;
    // A frame that follows a "goes out once more" event updates what is awaited but does not add
    // to the command counts.
    if (std::exchange(resend_next_, false))
        return;
    // Kinds stay in first-seen order, each with its own count.
    auto it = std::find_if(s_.commands.begin(), s_.commands.end(),
                           [&](const auto& c) { return c.first == kind; });
    if (it == s_.commands.end())
        s_.commands.emplace_back(kind, 1);
    else
        ++it->second;
}

void TraceSummer::FromCamera(const TraceRecord& r) {
    if (r.bytes.empty())
        return;
    if (r.bytes.size() == 1 && camlink::IsControlByte(r.bytes[0])) {
        s_.naks_received += r.bytes[0] == camlink::NAK ? 1 : 0;
        return;
    }
    // The identification is kept once per distinct byte string, as raw bytes; PrintableText is
    // applied only when shown.
    if (StartsWith(r.text, camlink::kIdentificationText)) {
        AddOnce(s_.cameras, std::string(r.bytes.begin(), r.bytes.end()));
        return;
    }
    if (Damaged(r) || !WholeFrame(camlink::FrameSender::kCamera, r))
        return;  // or text outside any frame
    // A reply with a bad CRC is counted and its status is not judged.
    if (!CrcMatches(r.bytes)) {
        ++s_.crc_errors;
        return;
    }
    // A refusal is counted only for an STX reply whose status is not done, while a command is
    // awaited, and at most once until the next frame to the camera.
    const std::uint8_t status = r.bytes[1];
    if (r.bytes[0] != camlink::STX || status == camlink::kStatusDone || awaited_.empty() ||
        refusal_counted_)
        return;
    refusal_counted_ = true;
    // Refusals are grouped by command name and status byte, each group with a count.
    auto it = std::find_if(s_.refusals.begin(), s_.refusals.end(), [&](const TraceRefusal& f) {
        return f.command == awaited_ && f.status == status;
    });
    if (it == s_.refusals.end())
        s_.refusals.push_back({awaited_, status, 1});
    else
        ++it->count;
}

void TraceSummer::Event(const TraceRecord& r) {
    switch (r.kind) {
        case TraceRecordKind::kPort:
            // The port name is the text before the "opened" suffix, kept once.
            if (EndsWith(r.text, camlink::kPortOpened))
                AddOnce(s_.ports,
                        r.text.substr(0, r.text.size() - std::strlen(camlink::kPortOpened)));
            s_.hang_ups += EndsWith(r.text, camlink::kPortHungUp) ? 1 : 0;
            s_.line_errors += StartsWith(r.text, camlink::kLineErrorOn) ? 1 : 0;
            return;
        case TraceRecordKind::kLink:
            // Raises resend_next_ so that ToCamera does not count the frame that follows as a new
            // command.
            if (EndsWith(r.text, camlink::kGoesOutOnceMore)) {
                ++s_.resends;
                resend_next_ = true;
            } else if (StartsWith(r.text, camlink::kGivingUp)) {
                // The reason kept is the text after the giving-up prefix.
                s_.give_ups.push_back(r.text.substr(std::strlen(camlink::kGivingUp)));
            }
            return;
        case TraceRecordKind::kCopy:
            Copy(r.text);
            return;
        case TraceRecordKind::kTrace: {
            int n = 0;
            // The text starts with a decimal count followed by the left-out wording; a text like
            // "12" plus that wording adds 12. A text that does not parse adds nothing.
            const auto [end, ec] = std::from_chars(r.text.data(), r.text.data() + r.text.size(), n);
            if (ec == std::errc() && StartsWith(end, camlink::kEventsLeftOut))
                s_.events_left_out += n;
            return;
        }
        default:
            return;
    }
}

// "<what> <file>: <how>": a copy's start ("started") opens it; a later line of the same copy
// and file says what became of it.
void TraceSummer::Copy(const std::string& text) {
    // Built on every call: the line-by-line copy, plus a camera-to-PC copy and a block copy for
    // each EEPROM.
    std::vector<std::string> whats = {copies::kLineByLineCopy};
    for (const copies::Eeprom* e : kEeproms) {
        whats.emplace_back(copies::CameraToPcCopy(*e));
        whats.emplace_back(copies::BlockCopyTo(*e));
    }
    // The name must be followed by a space, so one name that is the prefix of another cannot match
    // the longer one.
    const auto what = std::find_if(whats.begin(), whats.end(),
                                   [&](const std::string& w) { return StartsWith(text, w + " "); });
    if (what == whats.end())
        return;
    const std::string rest = text.substr(what->size() + 1);
    const std::string started = std::string(": ") + copies::kCopyStarted;
    // A start line opens a new entry whose outcome is empty until an end line fills it.
    if (EndsWith(rest, started)) {
        s_.copies.push_back({*what, rest.substr(0, rest.size() - started.size()), {}});
        return;
    }
    // The newest open entry of the same copy and file takes the outcome, the text after "file: ".
    for (auto c = s_.copies.rbegin(); c != s_.copies.rend(); ++c) {
        if (c->what == *what && c->outcome.empty() && StartsWith(rest, c->file + ": ")) {
            c->outcome = rest.substr(c->file.size() + 2);
            return;
        }
    }
    // Its start is in an earlier file not given.
    const std::size_t colon = rest.find(": ");
    // An end line that matches no open entry becomes its own entry; a line without ": " is
    // dropped.
    if (colon != std::string::npos)
        s_.copies.push_back({*what, rest.substr(0, colon), rest.substr(colon + 2)});
}

std::string TraceSummaryText(const TraceSummary& s) {
    std::string out = "session: ";
    out += s.begun.empty() ? "no clock time (no header line)"
                           : s.begun + " to " + s.ended + " (" + Seconds(s.seconds) + " s)";
    std::string programs;
    for (const std::string& p : s.programs)
        programs += (programs.empty() ? "" : ", ") + p;
    out +=
        ", " + Plural(s.runs, "run", "runs") + (programs.empty() ? "" : " of " + programs) + "\n";
    if (!s.earlier_file.empty())
        out += "earlier lines: in " + s.earlier_file + ", not read\n";
    std::string ports;
    for (const std::string& p : s.ports)
        ports += (ports.empty() ? "" : ", ") + p;
    out += "port: " + (ports.empty() ? std::string("none opened") : ports) + "\n";
    std::string cameras;
    for (const std::string& c : s.cameras)
        cameras += (cameras.empty() ? "" : ", ") + ("\"" + camlink::PrintableText(c) + "\"");
    out += "camera: " + (cameras.empty() ? std::string("none identified") : cameras) + "\n";
    // The total is the sum over all kinds; resends are not part of it.
    int total = 0;
    std::string commands;
    for (const auto& [kind, count] : s.commands) {
        total += count;
        commands += (commands.empty() ? "" : ", ") + kind + " " + std::to_string(count);
    }
    out += "commands: " + std::to_string(total) + (commands.empty() ? "" : " (" + commands + ")") +
           "; ENQ " + std::to_string(s.enquiries) + "\n";
    if (s.refusals.empty())
        out += "refused: none\n";
    // "(n times)" is written only when a refusal occurred more than once.
    for (const TraceRefusal& f : s.refusals) {
        out += "refused: " + f.command + ", status " + camlink::ByteToHex(f.status) +
               (f.count > 1 ? " (" + std::to_string(f.count) + " times)" : "") + "\n";
    }
    out += "NAKs: " + std::to_string(s.naks_sent) + " from the tool, " +
           std::to_string(s.naks_received) + " from the camera\n";
    out += "resends: " + std::to_string(s.resends) + "\n";
    out += "CRC errors: " + std::to_string(s.crc_errors) + "\n";
    out += "broken frames: " + std::to_string(s.broken_frames) + "\n";
    out += "cut-short frames: " + std::to_string(s.cut_frames) + "\n";
    out += "line errors: " + std::to_string(s.line_errors) + "\n";
    out += "hang-ups: " + std::to_string(s.hang_ups) + "\n";
    for (const std::string& why : s.give_ups)
        out += "given up: " + why + "\n";
    if (s.copies.empty())
        out += "copies: none\n";
    for (const TraceCopy& c : s.copies) {
        out += "copy: " + c.what + " " + c.file + ": " +
               (c.outcome.empty() ? "no end in the trace" : c.outcome) + "\n";
    }
    // Written only when the trace reported events it could not keep.
    if (s.events_left_out > 0)
        out += "left out: " + std::to_string(s.events_left_out) +
               " events the trace could not keep up with\n";
    return out;
}

// Keys come in a fixed order. Seconds is an unquoted number, and a status is a quoted hex string.
std::string TraceSummaryJson(const TraceSummary& s, const std::vector<std::string>& files) {
    std::string out = "{\"files\":" + JsonList(files) + ",\"programs\":" + JsonList(s.programs) +
                      ",\"runs\":" + std::to_string(s.runs) + ",\"begun\":" + JsonString(s.begun) +
                      ",\"ended\":" + JsonString(s.ended) + ",\"seconds\":" + Seconds(s.seconds) +
                      ",\"earlier_file\":" + JsonString(s.earlier_file) +
                      ",\"ports\":" + JsonList(s.ports) + ",\"cameras\":" + JsonList(s.cameras) +
                      ",\"commands\":{";
    for (std::size_t i = 0; i < s.commands.size(); ++i) {
        out += (i == 0 ? "" : ",") + JsonString(s.commands[i].first) + ":" +
               std::to_string(s.commands[i].second);
    }
    out += "},\"enquiries\":" + std::to_string(s.enquiries) + ",\"refusals\":[";
    for (std::size_t i = 0; i < s.refusals.size(); ++i) {
        const TraceRefusal& f = s.refusals[i];
        out += std::string(i == 0 ? "" : ",") + "{\"command\":" + JsonString(f.command) +
               ",\"status\":\"" + camlink::ByteToHex(f.status) +
               "\",\"count\":" + std::to_string(f.count) + "}";
    }
    out += "],\"naks_sent\":" + std::to_string(s.naks_sent) +
           ",\"naks_received\":" + std::to_string(s.naks_received) +
           ",\"resends\":" + std::to_string(s.resends) +
           ",\"crc_errors\":" + std::to_string(s.crc_errors) +
           ",\"broken_frames\":" + std::to_string(s.broken_frames) +
           ",\"cut_frames\":" + std::to_string(s.cut_frames) +
           ",\"line_errors\":" + std::to_string(s.line_errors) +
           ",\"hang_ups\":" + std::to_string(s.hang_ups) +
           ",\"events_left_out\":" + std::to_string(s.events_left_out) +
           ",\"give_ups\":" + JsonList(s.give_ups) + ",\"copies\":[";
    for (std::size_t i = 0; i < s.copies.size(); ++i) {
        const TraceCopy& c = s.copies[i];
        out += std::string(i == 0 ? "" : ",") + "{\"copy\":" + JsonString(c.what) +
               ",\"file\":" + JsonString(c.file) + ",\"outcome\":" + JsonString(c.outcome) + "}";
    }
    return out + "]}\n";
}

int RunTraceCommand(const Options& options) {
    // args[0] is the command word; every argument after it is a trace file.
    const std::vector<std::string> files(options.args.begin() + 1, options.args.end());
    TraceSummer summer;
    for (const std::string& file : files) {
        const camlink::TraceContents trace = camlink::ReadTraceFile(file);
        // The reader's errors name the file and the line.
        if (!trace.error.empty() && (!trace.truncated || trace.records.empty())) {
            Error({}, trace.error);
            return kExitFileError;
        }
        // A file without records ends the command with a file error, even when other files were
        // readable.
        if (trace.records.empty()) {
            Error(file, "empty: no line trace in it");
            return kExitFileError;
        }
        // A trace whose program was killed in the middle of a line: what came before counts.
        if (trace.truncated)
            Error({}, trace.error + "; summed up to there");
        for (const camlink::TraceRecord& r : trace.records)
            summer.Add(r);
    }
    const std::string text = options.json ? TraceSummaryJson(summer.Summary(), files)
                                          : TraceSummaryText(summer.Summary());
    std::fputs(text.c_str(), stdout);
    // A failed flush of standard output is reported as a file error.
    return std::fflush(stdout) == 0 ? kExitDone : kExitFileError;
}

}  // namespace cli
