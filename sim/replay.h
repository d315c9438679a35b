// A recorded session played again: the camera's side of a line trace (the tool's --trace, or
// camsim's own --verbose) answers the tool. Each unit the tool sends (ENQ, ACK, NAK, a frame,
// bytes outside frames) that is the next one the recording has the tool sending is answered
// with exactly the bytes the recording has the camera sending after it: identification, ACKs,
// replies, NAKs, broken and cut frames, and silence where the camera sent nothing. Free of any
// I/O like the camera model: bytes go in, actions come out for the server to carry out.
//
// At the first unit that differs, one line says where the session leaves the recording; the
// camera model then answers from there on, seeded with what the recording showed of the camera
// (identification, EEPROM words, settings read and written), or, strict, nothing answers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "link/trace_decoder.h"
#include "link/trace_reader.h"
#include "sim/camera.h"

namespace sim {

struct ReplayOptions {
    // The recorded gaps between the tool's unit and each answer, else answers at once.
    bool timing = false;
    // Once the session leaves the recording, answer nothing at all.
    bool strict = false;
    // Names commands in the line that says where the session leaves the recording.
    const camlink::CommandWords* words = nullptr;
    // Where that line, and the one saying the recording has played to its end, go.
    std::function<void(const std::string&)> say;
};

class Replay {
  public:
    // One file of the recording: its name as the lines should give it, and its records.
    struct Source {
        std::string name;
        std::vector<camlink::TraceRecord> records;
    };

    Replay(const std::vector<Source>& sources, ReplayOptions options);

    // Reads the trace files in the order given (a rotated trace: FILE.1, then FILE). A single
    // file that continues a trace has the one before it found beside it and played first.
    // Null, with `error` naming the file and line, when one cannot be read.
    static std::unique_ptr<Replay> Load(std::vector<std::string> paths, ReplayOptions options,
                                        std::string& error);

    // The identification the recording's camera gave first (empty when it gave none).
    const std::string& id() const { return id_; }

    // Bytes from the tool: the answers go to `out`, from the recording while the tool follows
    // it, then from `camera`, which is seeded once the session leaves the recording.
    void Receive(const std::uint8_t* bytes, std::size_t n, Camera& camera,
                 std::vector<Action>& out);

    // The session has left the recording.
    bool Left() const { return left_; }
    // It has, and strictly: nothing is answered any more.
    bool Silent() const { return left_ && options_.strict; }

  private:
    struct Answer {
        std::vector<std::uint8_t> bytes;
        double gap_ms = 0;  // after the unit or the answer before it
        bool cut_short = false;
    };
    // One unit the tool sent and what the camera sent after it; a run's first step may have
    // no unit (the camera spoke first).
    struct Step {
        std::size_t file = 0;  // in files_
        std::size_t line = 0;
        std::vector<std::uint8_t> sent;
        std::string said;  // the recording's explanation of it
        std::vector<Answer> answers;
    };

    // The identification text a step's ENQ was answered with, if it was.
    static bool Identification(const Step& step, std::string& id);
    void Play(const Step& step, std::vector<Action>& out) const;
    // The session leaves the recording: `came` holds the tool's unit from its first byte on.
    void Leave(const std::uint8_t* came, std::size_t n, Camera& camera);
    // The camera as the recording shows it: the played steps in order over what the steps
    // after them read.
    void Seed(Camera& camera) const;

    ReplayOptions options_;
    std::vector<std::string> files_;
    std::vector<Step> steps_;
    std::string id_;
    std::size_t next_ = 0;            // the step the tool is expected to send next
    std::vector<std::uint8_t> unit_;  // the bytes of it that have come
    bool left_ = false;
};

}  // namespace sim
