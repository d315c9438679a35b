// Frame recognition on the camera side. Everything received and not yet understood stays in
// one buffer that always begins with a start byte, so a frame split across reads completes
// when its last byte arrives, and a start byte that turns out to be noise costs only itself.
#include "sim/frame_receiver.h"

#include <algorithm>

#include "link/control_bytes.h"
#include "link/crc.h"

namespace sim {

namespace {

bool IsStartByte(std::uint8_t b) {
    return b == camlink::STX || b == camlink::SOH || b == camlink::DC1;
}

std::uint16_t CrcAt(const std::vector<std::uint8_t>& b, std::size_t at) {
    return static_cast<std::uint16_t>((b[at] << 8) | b[at + 1]);
}

}  // namespace

void FrameReceiver::Feed(const std::uint8_t* bytes, std::size_t n, std::vector<RxEvent>& events) {
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint8_t b = bytes[i];
        if (buffer_.empty()) {
            if (IsStartByte(b)) {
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
        const std::uint8_t start = buffer_[0];
        std::size_t covered = 0;  // bytes between the start byte and the CRC, ETX included
        if (start == camlink::STX) {
            covered = camlink::kPayloadSize + 1;
        } else {
            if (buffer_.size() < 2)
                return;
            const std::size_t image = BlockImageSize(start, buffer_[1]);
            if (image == 0) {
                Resync();
                continue;
            }
            covered = 1 + image + 1;
        }
        const std::size_t etx_at = covered;
        if (buffer_.size() <= etx_at)
            return;
        if (buffer_[etx_at] != camlink::ETX) {
            Resync();
            continue;
        }
        const std::size_t length = covered + 3;
        if (buffer_.size() < length)
            return;

        RxEvent e{RxEvent::Kind::kBadCrc, 0, {}, {}};
        if (camlink::FrameCrc(buffer_.data() + 1, covered) == CrcAt(buffer_, etx_at + 1)) {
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

void FrameReceiver::Resync() {
    const auto next = std::find_if(buffer_.begin() + 1, buffer_.end(), IsStartByte);
    buffer_.erase(buffer_.begin(), next);
}

void FrameReceiver::Abandon(std::vector<RxEvent>& events) {
    if (buffer_.empty())
        return;
    const std::vector<std::uint8_t> rest(buffer_.begin() + 1, buffer_.end());
    buffer_.clear();
    Feed(rest.data(), rest.size(), events);
}

}  // namespace sim
