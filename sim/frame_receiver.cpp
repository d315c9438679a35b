// Frame recognition on the camera side. Everything received and not yet understood stays in
// one buffer that always begins with a start byte, so a frame split across reads completes
// when its last byte arrives, and a start byte that turns out to be noise costs only itself.
#include "sim/frame_receiver.h"

#include <algorithm>

#include "link/control_bytes.h"
#include "link/crc.h"

namespace sim {

namespace {

using camlink::FrameSender;

std::uint16_t CrcAt(const std::vector<std::uint8_t>& b, std::size_t at) {
    return static_cast<std::uint16_t>((b[at] << 8) | b[at + 1]);
}

}  // namespace

void FrameReceiver::Feed(const std::uint8_t* bytes, std::size_t n, std::vector<RxEvent>& events) {
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint8_t b = bytes[i];
        if (buffer_.empty()) {
            if (camlink::IsFrameStart(b)) {
                buffer_.push_back(b);
            } else if (camlink::IsControlByte(b)) {
                events.push_back({RxEvent::Kind::kControl, b, {}, {}});
            }
            // Any other byte between frames is noise.
            continue;
        }
        buffer_.push_back(b);
        Scan(events);
    }
}

void FrameReceiver::Scan(std::vector<RxEvent>& events) {
    while (!buffer_.empty()) {
        const std::size_t length =
            camlink::FrameLength(FrameSender::kTool, buffer_.data(), buffer_.size());
        if (length == camlink::kLengthUnknown)
            return;
        if (length == 0) {
            Resync();
            continue;
        }
        const std::size_t etx_at = camlink::EtxAt(length);
        if (buffer_.size() <= etx_at)
            return;
        if (buffer_[etx_at] != camlink::ETX) {
            Resync();
            continue;
        }
        if (buffer_.size() < length)
            return;

        const std::uint8_t start = buffer_[0];
        RxEvent e{RxEvent::Kind::kBadCrc, 0, {}, {}};
        if (camlink::FrameCrc(buffer_.data() + 1, camlink::CrcCovered(length)) ==
            CrcAt(buffer_, etx_at + 1)) {
            if (start == camlink::STX) {
                e.kind = RxEvent::Kind::kCommand;
                std::copy_n(buffer_.begin() + 1, e.payload.size(), e.payload.begin());
            } else {
                e.kind = RxEvent::Kind::kBlock;
                e.block.start = start;
                e.block.code = buffer_[1];
                e.block.image.assign(buffer_.begin() + 2, buffer_.begin() + etx_at);
            }
        }
        events.push_back(std::move(e));
        const std::vector<std::uint8_t> rest(buffer_.begin() + length, buffer_.end());
        buffer_.clear();
        Feed(rest.data(), rest.size(), events);
        return;
    }
}

// The bytes up to the next start byte are dropped, as every reader of the line drops them.
void FrameReceiver::Resync() {
    const std::size_t at =
        camlink::ResumeAfterBrokenFrame(FrameSender::kTool, buffer_.data(), buffer_.size());
    buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(at));
}

void FrameReceiver::Abandon(std::vector<RxEvent>& events) {
    if (buffer_.empty())
        return;
    const std::vector<std::uint8_t> rest(buffer_.begin() + 1, buffer_.end());
    buffer_.clear();
    Feed(rest.data(), rest.size(), events);
}

}  // namespace sim
