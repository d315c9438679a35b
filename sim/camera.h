// The virtual camera's protocol engine, free of any I/O: bytes from the tool go in, the
// camera's answers come out as a list of actions (bytes to send, pauses, hang-up) that the
// server carries out on the line.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "sim/camera_state.h"
#include "sim/faults.h"
#include "sim/frame_receiver.h"

namespace sim {

inline constexpr const char* kDefaultId = "CAMSIM-01";

struct Action {
    enum class Kind { kSend, kWait, kHangUp };
    Kind kind = Kind::kSend;
    std::vector<std::uint8_t> bytes;
    std::chrono::milliseconds wait{0};
    // A frame of which only these first bytes go out (--truncate): the rest never follows.
    bool cut_short = false;
};

class Camera {
  public:
    explicit Camera(std::string id = kDefaultId);

    // Handles bytes received from the tool and appends the camera's answers to `out`.
    void Receive(const std::uint8_t* bytes, std::size_t n, std::vector<Action>& out);

    // True while a frame has begun and waits for more bytes.
    bool FramePending() const { return receiver_.Pending(); }
    // The line went quiet in the middle of a frame: give up on it (see FrameReceiver).
    void AbandonFrame(std::vector<Action>& out);
    // True once the camera babbles (Faults::babble_after): Babble then gives one period's
    // noise, a frame with a wrong ETX and a good reply frame.
    bool Babbling() const { return babbling_; }
    void Babble(std::vector<Action>& out);

    // Whether the tool is done with the camera: since its last command or block it has only
    // been asked, twice, whether it is there (a station waiting for it to go, or for the
    // next); a camera that has stopped answering is done when asked twice since it stopped,
    // whatever came before.
    bool ToolDone() const {
        return enquiries_since_command_ >= 2 && (commanded_ || hung_up_ || faults_.silent);
    }

    const std::string& id() const { return id_; }
    void set_id(std::string id) { id_ = std::move(id); }
    CameraState& state() { return state_; }
    const CameraState& state() const { return state_; }
    Faults& faults() { return faults_; }
    const Faults& faults() const { return faults_; }

    // Frames received with a matching CRC, in order, whether or not they were answered: at
    // least the newest kRecordedCommands commands and kRecordedBlocks blocks.
    static constexpr std::size_t kRecordedCommands = 4096;
    static constexpr std::size_t kRecordedBlocks = 64;
    const std::vector<Payload>& commands() const { return commands_; }
    const std::vector<Block>& blocks() const { return blocks_; }
    void ClearRecords();

  private:
    void Handle(const RxEvent& e, std::vector<Action>& out);
    // Common start of every answered frame; false when the camera does not answer it.
    bool BeginAnswer(std::vector<Action>& out);
    // The reply frame after the ACK; `read`, when the command was a read, for the stray reply.
    void Answer(const Payload& reply, std::vector<Action>& out, const Payload* read);
    // A status fault for payload `p` (a block by its code), used up once: its status.
    bool TakeStatusFault(const Payload& p, std::uint8_t& status);
    void SendFrame(const std::vector<std::uint8_t>& frame, std::vector<Action>& out);
    // The camera stops answering for good: its line closes, or it falls silent. What the tool
    // asked before counts no longer towards its being done with the camera.
    void HangUp(std::vector<Action>& out);
    void FallSilent();

    std::string id_;
    CameraState state_;
    Faults faults_;
    FrameReceiver receiver_;
    std::vector<std::uint8_t> last_frame_;  // sent again when the tool answers NAK
    std::vector<std::uint8_t> last_reply_;  // the latest reply frame, for repeat_reply
    int frames_answered_ = 0;
    bool hung_up_ = false;
    bool babbling_ = false;
    bool commanded_ = false;  // a command or block has come
    int enquiries_since_command_ = 0;
    std::vector<Payload> commands_;
    std::vector<Block> blocks_;
};

// The 19-byte reply frame around a reply payload.
std::vector<std::uint8_t> ReplyFrame(const Payload& reply);

}  // namespace sim
