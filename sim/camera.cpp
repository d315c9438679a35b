// The camera's half of the acknowledgement procedure: ENQ is answered with the identification
// and ACK, a command with ACK and a reply frame (the reset with ACK alone), a NAK with the last
// frame again and a damaged frame with NAK. The fault knobs bend these answers on request.
#include "sim/camera.h"

#include <algorithm>

#include "link/control_bytes.h"
#include "link/frame.h"
#include "sim/command_set.h"
#include "sim/record.h"

namespace sim {

namespace {

Action Send(std::vector<std::uint8_t> bytes) {
    return {Action::Kind::kSend, std::move(bytes), {}};
}

bool Matches(const StatusFault& f, const Payload& p) {
    return f.times != 0 && f.prefix.size() <= p.size() &&
           std::equal(f.prefix.begin(), f.prefix.end(), p.begin());
}

}  // namespace

std::vector<std::uint8_t> ReplyFrame(const Payload& reply) {
    std::vector<std::uint8_t> frame(1 + reply.size());
    frame[0] = camlink::STX;
    std::copy(reply.begin(), reply.end(), frame.begin() + 1);
    camlink::AppendEtxAndCrc(frame);
    return frame;
}

Camera::Camera(std::string id) : id_(std::move(id)) {}

void Camera::Receive(const std::uint8_t* bytes, std::size_t n, std::vector<Action>& out) {
    std::vector<RxEvent> events;
    if (faults_.hangup_in_block && !hung_up_) {
        // The line closes as soon as a block frame has begun, whether the block comes whole in
        // one read or in pieces: bytes are taken one at a time until then, and nothing after
        // that point reaches the camera.
        for (std::size_t i = 0; i < n && !receiver_.BlockPending(); ++i)
            receiver_.Feed(bytes + i, 1, events);
    } else {
        receiver_.Feed(bytes, n, events);
    }
    for (const RxEvent& e : events)
        Handle(e, out);
    if (faults_.hangup_in_block && !hung_up_ && receiver_.BlockPending())
        HangUp(out);
}

void Camera::HangUp(std::vector<Action>& out) {
    hung_up_ = true;
    // Questions asked before do not count towards the tool being done with it.
    enquiries_since_command_ = 0;
    out.push_back({Action::Kind::kHangUp, {}, {}});
}

void Camera::FallSilent() {
    faults_.silent = true;
    enquiries_since_command_ = 0;
}

void Camera::AbandonFrame(std::vector<Action>& out) {
    std::vector<RxEvent> events;
    receiver_.Abandon(events);
    for (const RxEvent& e : events)
        Handle(e, out);
}

void Camera::ClearRecords() {
    commands_.clear();
    blocks_.clear();
}

void Camera::Handle(const RxEvent& e, std::vector<Action>& out) {
    if (e.kind == RxEvent::Kind::kCommand)
        AppendKeepingNewest(commands_, e.payload, kRecordedCommands);
    if (e.kind == RxEvent::Kind::kBlock)
        AppendKeepingNewest(blocks_, e.block, kRecordedBlocks);
    if (faults_.silent_after >= 0 && frames_answered_ >= faults_.silent_after && !faults_.silent)
        FallSilent();
    if (e.kind == RxEvent::Kind::kCommand || e.kind == RxEvent::Kind::kBlock) {
        commanded_ = true;
        enquiries_since_command_ = 0;
    } else if (e.kind == RxEvent::Kind::kControl && e.byte == camlink::ENQ) {
        ++enquiries_since_command_;
    }
    if (hung_up_ || faults_.silent)
        return;

    switch (e.kind) {
        case RxEvent::Kind::kControl:
            if (e.byte == camlink::ENQ && !babbling_) {
                std::vector<std::uint8_t> answer(id_.begin(), id_.end());
                answer.push_back(camlink::ACK);
                out.push_back(Send(std::move(answer)));
            } else if (e.byte == camlink::NAK && !last_frame_.empty()) {
                SendFrame(last_frame_, out);
            }
            // An ACK closes the tool's side of an exchange; nothing is due from the camera.
            break;
        case RxEvent::Kind::kBadCrc:
            out.push_back(Send({camlink::NAK}));
            break;
        case RxEvent::Kind::kCommand: {
            if (!BeginAnswer(out))
                return;
            const Payload& c = e.payload;
            if (c[0] == kResetCode) {
                ++state_.resets;
                out.push_back(Send({camlink::ACK}));
                if (TakeTurn(faults_.double_ack))
                    out.push_back(Send({camlink::ACK}));
                return;
            }
            std::uint8_t status = 0;
            const Payload reply =
                TakeStatusFault(c, status) ? Refusal(c, status) : Execute(c, state_);
            Answer(reply, out, c[0] == kReadCode ? &c : nullptr);
            break;
        }
        case RxEvent::Kind::kBlock: {
            if (!BeginAnswer(out))
                return;
            std::uint8_t status = 0;
            Payload reply{};
            if (TakeStatusFault(Payload{e.block.code}, status)) {
                reply[0] = status;
                reply[1] = e.block.code;
            } else {
                reply = StoreBlock(e.block, state_);
            }
            Answer(reply, out, nullptr);
            break;
        }
    }
}

bool Camera::TakeStatusFault(const Payload& p, std::uint8_t& status) {
    const auto rule = std::find_if(faults_.status.begin(), faults_.status.end(),
                                   [&](const StatusFault& f) { return Matches(f, p); });
    if (rule == faults_.status.end())
        return false;
    status = rule->status;
    if (rule->times > 0 && --rule->times == 0)
        faults_.status.erase(rule);
    return true;
}

bool Camera::BeginAnswer(std::vector<Action>& out) {
    last_frame_.clear();
    if (faults_.hangup_after >= 0 && frames_answered_ >= faults_.hangup_after) {
        HangUp(out);
        return false;
    }
    if (faults_.babble_after >= 0 && frames_answered_ >= faults_.babble_after) {
        // Each frame is still acknowledged, so the tool waits for a reply amid the noise.
        babbling_ = true;
        out.push_back(Send({camlink::ACK}));
        return false;
    }
    ++frames_answered_;
    return true;
}

void Camera::Answer(const Payload& reply, std::vector<Action>& out, const Payload* read) {
    out.push_back(Send({camlink::ACK}));
    if (TakeTurn(faults_.double_ack))
        out.push_back(Send({camlink::ACK}));
    if (TakeTurn(faults_.no_reply))
        return;
    if (faults_.delay.count() > 0 && TakeTurn(faults_.delay_times)) {
        out.push_back({Action::Kind::kWait, {}, faults_.delay});
    }
    // Frames that are not this command's reply, before it.
    if (!last_reply_.empty() && TakeTurn(faults_.repeat_reply))
        out.push_back(Send(last_reply_));
    if (read != nullptr && TakeTurn(faults_.stray_reply))
        out.push_back(Send(ReplyFrame(ReplyForAnotherAddress(*read, reply))));
    last_frame_ = ReplyFrame(reply);
    last_reply_ = last_frame_;
    SendFrame(last_frame_, out);
}

void Camera::Babble(std::vector<Action>& out) {
    Payload noise{};
    noise[0] = camlink::kStatusDone;
    noise[1] = 0x0C;
    noise[2] = 0xFF;
    noise[3] = 0xFF;
    noise[4] = 0x5A;
    noise[5] = 0x5A;
    std::vector<std::uint8_t> damaged = ReplyFrame(noise);
    damaged[damaged.size() - 3] = 0x55;
    out.push_back(Send(std::move(damaged)));
    out.push_back(Send(ReplyFrame(noise)));
}

void Camera::SendFrame(const std::vector<std::uint8_t>& frame, std::vector<Action>& out) {
    std::vector<std::uint8_t> wire = frame;
    if (TakeTurn(faults_.corrupt_crc))
        wire.back() ^= 0xFF;
    if (TakeTurn(faults_.bad_etx))
        wire[wire.size() - 3] = 0x55;
    const bool cut_short = TakeTurn(faults_.truncate);
    if (cut_short)
        wire.resize(wire.size() / 2);
    out.push_back(Send(std::move(wire)));
    out.back().cut_short = cut_short;
}

}  // namespace sim
