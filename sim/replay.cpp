/*
 * Turns trace records into steps, each a unit the tool sent plus the camera's answers with their
 * gaps, and then answers the tool from them. Receive matches the tool's bytes one at a time
 * against the next step's unit, keeping a partial unit in unit_ across calls, and queues that
 * step's answers once the unit is whole. At the first byte that differs, Leave reports the spot
 * and sets left_. Unless strict, Seed then rebuilds the camera model's state from the steps, and
 * every later byte goes straight to that model.
 */
#include "sim/replay.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <utility>

#include "link/control_bytes.h"
#include "link/crc.h"
#include "link/frame.h"
#include "link/hex.h"
#include "sim/command_set.h"

namespace sim {

namespace {

using camlink::TraceDirection;
using camlink::TraceRecord;
using camlink::TraceRecordKind;
using Bytes = std::vector<std::uint8_t>;

// The full length of a command frame and its reply; also the cap on a tool frame whose length
// FrameLength cannot tell.
constexpr std::size_t kCommandFrame = 19;
// Bytes outside frames that one line names at most.
constexpr std::size_t kTextPiece = 64;

std::string SpacedHex(const std::uint8_t* bytes, std::size_t n) {
    std::string s;
    for (std::size_t i = 0; i < n; ++i) {
        if (i > 0)
            s += ' ';
        s += camlink::ByteToHex(bytes[i]);
    }
    return s;
}

// A whole frame as `from` sends it, with its CRC good.
bool GoodFrame(camlink::FrameSender from, const Bytes& b) {
    if (b.empty() || !camlink::IsFrameStart(b[0]) ||
        camlink::FrameLength(from, b.data(), b.size()) != b.size() ||
        b[camlink::EtxAt(b.size())] != camlink::ETX)
        return false;
    // The CRC is carried high byte first in the last two bytes and covers the bytes after the
    // start byte.
    const std::uint16_t carried = static_cast<std::uint16_t>(b[b.size() - 2] << 8 | b.back());
    return camlink::FrameCrc(b.data() + 1, camlink::CrcCovered(b.size())) == carried;
}

// Copies the payload after the start byte; callers pass only frames GoodFrame accepted, so enough
// bytes follow.
Payload PayloadOf(const Bytes& frame) {
    Payload p{};
    std::copy_n(frame.begin() + 1, p.size(), p.begin());
    return p;
}

// How many of the tool's bytes from `b` on make one unit as the trace gives it a line: a frame,
// a control byte, or text up to the next of either.
std::size_t UnitLength(const Bytes& b) {
    if (b.empty())
        return 0;
    if (camlink::IsFrameStart(b[0])) {
        const std::size_t length =
            camlink::FrameLength(camlink::FrameSender::kTool, b.data(), b.size());
        // A frame whose length cannot be told counts as at most 19 bytes, and a known length is
        // cut to what has come.
        return length == 0 || length == camlink::kLengthUnknown ? std::min(b.size(), kCommandFrame)
                                                                : std::min(b.size(), length);
    }
    if (camlink::IsControlByte(b[0]))
        return 1;
    // Text runs to the next frame start or control byte and stops at 64 bytes, so 100 plain bytes
    // give a unit of 64.
    std::size_t n = 1;
    while (n < b.size() && n < kTextPiece && !camlink::IsFrameStart(b[n]) &&
           !camlink::IsControlByte(b[n]))
        ++n;
    return n;
}

// "05 (ENQ)": the bytes, and what the line trace says they are.
std::string Named(const Bytes& bytes, const std::string& what) {
    return SpacedHex(bytes.data(), bytes.size()) + " (" + what + ")";
}

// A fresh decoder reads the bytes as sent to the camera, and Restart flushes its pending line. The
// explanation after " | " on the first line names the bytes; without that shape only hex is shown.
std::string Described(const Bytes& bytes, const camlink::CommandWords* words) {
    camlink::TraceDecoder decoder(words);
    std::string out;
    decoder.Bytes(0, TraceDirection::kToCamera, bytes.data(), bytes.size(), out);
    decoder.Restart(TraceDirection::kToCamera, out);
    const std::size_t bar = out.find(" | ");
    const std::size_t end = out.find('\n');
    if (bar == std::string::npos || end == std::string::npos || end < bar)
        return SpacedHex(bytes.data(), bytes.size());
    return Named(bytes, out.substr(bar + 3, end - bar - 3));
}

bool StartsWith(const std::string& s, const char* prefix) {
    return s.rfind(prefix, 0) == 0;
}

}  // namespace

Replay::Replay(const std::vector<Source>& sources, ReplayOptions options)
    : options_(std::move(options)) {
    files_.reserve(sources.size());
    for (const Source& source : sources) {
        files_.push_back(source.name);
        const std::size_t file = files_.size() - 1;
        // A run begins at each header; a file that continues a trace goes on with its run.
        bool in_step = !steps_.empty();
        double last_ms = 0;
        for (const TraceRecord& r : source.records) {
            switch (r.kind) {
                case TraceRecordKind::kHeader:
                    if (!r.header.continued)
                        in_step = false;
                    break;
                case TraceRecordKind::kToCamera:
                    steps_.push_back({file, r.line, r.bytes, r.text, {}});
                    in_step = true;
                    last_ms = r.ms;
                    break;
                case TraceRecordKind::kFromCamera:
                    if (!in_step) {
                        // The camera spoke before any tool unit in this run, so the step gets an
                        // empty unit.
                        steps_.push_back({file, r.line, {}, {}, {}});
                        in_step = true;
                        last_ms = r.ms;
                    }
                    // The gap is counted from the tool's unit or from the answer before. A record
                    // stamped earlier than the one before it gives 0 rather than a negative wait.
                    steps_.back().answers.push_back({r.bytes, std::max(0.0, r.ms - last_ms),
                                                     StartsWith(r.text, "frame cut short")});
                    last_ms = r.ms;
                    break;
                default:
                    break;
            }
        }
    }
    // The first identification the camera gave: the text it answered an ENQ with.
    for (const Step& step : steps_) {
        if (Identification(step, id_))
            break;
    }
}

bool Replay::Identification(const Step& step, std::string& id) {
    // Only a lone ENQ counts, and its first answer must not start with a control byte, so an ACK
    // or NAK is never taken as the identification.
    if (step.sent != Bytes{camlink::ENQ} || step.answers.empty() || step.answers[0].bytes.empty() ||
        camlink::IsControlByte(step.answers[0].bytes[0]))
        return false;
    id.assign(step.answers[0].bytes.begin(), step.answers[0].bytes.end());
    return true;
}

std::unique_ptr<Replay> Replay::Load(std::vector<std::string> paths, ReplayOptions options,
                                     std::string& error) {
    std::vector<Source> sources;
    for (std::size_t i = 0; i < paths.size(); ++i) {
        camlink::TraceContents contents = camlink::ReadTraceFile(paths[i]);
        if (!contents.error.empty()) {
            error = contents.error;
            return nullptr;
        }
        // A file alone that continues a trace: the lines before are in the file its header
        // names, looked for beside it.
        if (paths.size() == 1 && !contents.records.empty() &&
            contents.records[0].kind == TraceRecordKind::kHeader &&
            contents.records[0].header.continued) {
            namespace fs = std::filesystem;
            // Only the file name from the header is used, looked for in this file's folder. The
            // reload with two paths does not search again, so at most one earlier file is added.
            // When it is not found, this file plays alone.
            const fs::path before = fs::path(paths[0]).parent_path() /
                                    fs::path(contents.records[0].header.previous_file).filename();
            std::error_code ec;
            if (fs::is_regular_file(before, ec)) {
                paths.insert(paths.begin(), before.string());
                return Load(std::move(paths), std::move(options), error);
            }
        }
        sources.push_back({paths[i], std::move(contents.records)});
    }
    return std::make_unique<Replay>(sources, std::move(options));
}

void Replay::Receive(const std::uint8_t* bytes, std::size_t n, Camera& camera,
                     std::vector<Action>& out) {
    for (std::size_t i = 0; i < n; ++i) {
        // Once left, the rest of the buffer goes to the camera model, or nowhere when strict.
        if (left_) {
            if (!options_.strict)
                camera.Receive(bytes + i, n - i, out);
            return;
        }
        // What the camera sent before the tool's first unit of a run.
        while (unit_.empty() && next_ < steps_.size() && steps_[next_].sent.empty())
            Play(steps_[next_++], out);
        // The partial unit from earlier calls is put in front of the rest of this buffer, so both
        // Leave and the camera model see the unit from its first byte.
        if (next_ >= steps_.size() || steps_[next_].sent[unit_.size()] != bytes[i]) {
            Bytes came = std::move(unit_);
            unit_.clear();
            came.insert(came.end(), bytes + i, bytes + n);
            Leave(came.data(), came.size(), camera);
            if (!options_.strict)
                camera.Receive(came.data(), came.size(), out);
            return;
        }
        unit_.push_back(bytes[i]);
        if (unit_.size() < steps_[next_].sent.size())
            continue;
        unit_.clear();
        Play(steps_[next_++], out);
        // This line is said once, when the last step plays. The next byte from the tool then
        // leaves the recording as going past its end.
        if (next_ == steps_.size() && options_.say) {
            options_.say("the recording has played to its end (line " +
                         std::to_string(steps_.back().line) + " of " + files_[steps_.back().file] +
                         ")");
        }
    }
}

void Replay::Play(const Step& step, std::vector<Action>& out) const {
    for (const Answer& a : step.answers) {
        // The gap is rounded to whole milliseconds; a gap under 0.5 ms sends at once even with
        // timing on.
        const auto gap = std::chrono::milliseconds(std::lround(a.gap_ms));
        if (options_.timing && gap.count() > 0)
            out.push_back({Action::Kind::kWait, {}, gap});
        out.push_back({Action::Kind::kSend, a.bytes, {}, a.cut_short});
    }
}

void Replay::Leave(const std::uint8_t* came, std::size_t n, Camera& camera) {
    left_ = true;
    const Bytes all(came, came + n);
    // Only the first unit of what came is named in the line, even when more bytes came with it.
    const Bytes unit(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(UnitLength(all)));
    std::string line;
    if (next_ < steps_.size()) {
        const Step& step = steps_[next_];
        line = "the session leaves the recording at line " + std::to_string(step.line) + " of " +
               files_[step.file] + ": the recording has the tool send " +
               Named(step.sent, step.said) + ", it sent " + Described(unit, options_.words);
    } else {
        line = "the session goes on past the end of the recording";
        if (!steps_.empty()) {
            line += " (line " + std::to_string(steps_.back().line) + " of " +
                    files_[steps_.back().file] + ")";
        }
        line += ": the tool sent " + Described(unit, options_.words);
    }
    if (options_.strict) {
        line += "; nothing is answered any more (--replay-strict)";
    } else {
        Seed(camera);
        line += "; the virtual camera answers from here on";
    }
    if (options_.say)
        options_.say(line);
}

void Replay::Seed(Camera& camera) const {
    CameraState& state = camera.state();
    std::string id = id_;
    // What the step's frame was answered with: its reply, or the reply sent again after a NAK.
    const auto reply_to = [this](std::size_t k) -> const Bytes* {
        for (std::size_t j = k; j < steps_.size(); ++j) {
            // The search goes on through the following ENQ, ACK or NAK steps, since a reply sent
            // again after a NAK is an answer to them. It stops at the next frame or at a run that
            // starts with the camera.
            if (j > k && (steps_[j].sent.empty() || camlink::IsFrameStart(steps_[j].sent[0])))
                break;
            for (const Answer& a : steps_[j].answers) {
                if (GoodFrame(camlink::FrameSender::kCamera, a.bytes) &&
                    a.bytes.size() == kCommandFrame && a.bytes[0] == camlink::STX)
                    return &a.bytes;
            }
        }
        return nullptr;
    };
    const auto take = [&](std::size_t k, bool played) {
        const Step& step = steps_[k];
        if (!GoodFrame(camlink::FrameSender::kTool, step.sent))
            return;
        const Bytes* reply = reply_to(k);
        // Only a tool frame answered by a good 19-byte reply whose status byte is kStatusDone is
        // learned from.
        if (reply == nullptr || (*reply)[1] != camlink::kStatusDone)
            return;
        if (step.sent[0] != camlink::STX) {
            if (played) {
                // The block's image is the frame without its first two bytes and its last three.
                const Bytes image(step.sent.begin() + 2, step.sent.end() - 3);
                StoreBlock({step.sent[0], step.sent[1], image}, state);
            }
            return;
        }
        const Payload command = PayloadOf(step.sent);
        // A read is learned from whether or not it was played, because later reads still show the
        // camera's contents. Writes and blocks count only once played.
        if (command[0] == kReadCode)
            LearnFromReply(command, PayloadOf(*reply), state);
        else if (played && command[0] == kWriteCode)
            Execute(command, state);
    };
    // Steps after the leaving point go first, then the played steps in order, so a played write
    // overrides a value that a later read showed. The identification ends as the last one given
    // before leaving, or id_ when none was.
    for (std::size_t k = next_; k < steps_.size(); ++k)
        take(k, false);
    for (std::size_t k = 0; k < next_ && k < steps_.size(); ++k) {
        take(k, true);
        Identification(steps_[k], id);
    }
    if (!id.empty())
        camera.set_id(id);
}

}  // namespace sim
