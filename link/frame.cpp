/*
 * Builds frames to send and measures frames read off the line. A command frame is padded and
 * sealed in place, and a block frame wraps an image whose size BlockImageSize derives from the
 * start byte and code. FrameLength and ResumeAfterBrokenFrame let a reader cut a byte stream into
 * frames.
 */
#include "link/frame.h"

#include "link/crc.h"

namespace camlink {

void FinishCommandFrame(CommandFrame& frame, int count) {
    frame[0] = STX;
    // A negative count pads the whole payload with zeros.
    for (int k = count < 0 ? 0 : count; k < static_cast<int>(kPayloadSize); ++k) {
        Payload(frame, k) = 0;
    }
    frame[16] = ETX;
    // The CRC covers the payload and ETX, never the STX.
    const std::uint16_t crc = FrameCrc(frame.data() + 1, 16);
    frame[17] = static_cast<std::uint8_t>(crc >> 8);
    frame[18] = static_cast<std::uint8_t>(crc & 0xFF);
}

std::vector<std::uint8_t> BlockFrame(std::uint8_t start, std::uint8_t code,
                                     const std::uint8_t* image, std::size_t n) {
    std::vector<std::uint8_t> frame;
    frame.reserve(n + 5);
    frame.push_back(start);
    frame.push_back(code);
    frame.insert(frame.end(), image, image + n);
    AppendEtxAndCrc(frame);
    return frame;
}

std::size_t BlockImageSize(std::uint8_t start, std::uint8_t code) {
    // Example: DC1 with code 0x82 gives base 0x80, offset 2, so 512 bytes.
    const std::uint8_t base = start == SOH ? 0x70 : start == DC1 ? 0x80 : 0;
    if (base == 0)
        return 0;
    switch (code - base) {
        case 1:
            return 256;
        case 2:
            return 512;
        case 3:
            return 1024;
        default:
            return 0;
    }
}

std::size_t FrameLength(FrameSender from, const std::uint8_t* head, std::size_t n) {
    if (n == 0 || !IsFrameStart(head[0]))
        return 0;
    if (head[0] == STX)
        return kCommandFrameSize;
    if (from == FrameSender::kCamera)
        return kShortFrameSize;
    // Only a block frame's length needs its code byte as well.
    if (n < 2)
        return kLengthUnknown;
    const std::size_t image = BlockImageSize(head[0], head[1]);
    // Example: SOH then 0x71 gives 2 + 256 + 3 = 261.
    return image == 0 ? 0 : 2 + image + 3;
}

std::size_t ResumeAfterBrokenFrame(FrameSender from, const std::uint8_t* bytes, std::size_t n) {
    // Bytes from the camera are dropped whole; otherwise the scan starts just after the broken
    // start byte.
    if (from == FrameSender::kCamera)
        return n;
    std::size_t at = 1;
    while (at < n && !IsFrameStart(bytes[at]))
        ++at;
    return at;
}

}  // namespace camlink
