/*
 * Turns received bytes one at a time into results through a state machine kept in LinkData:
 * between frames, frame body, awaiting ETX, then the high and low CRC bytes. A start byte begins a
 * frame whose length FrameLength takes from that byte alone. The frame is collected up to the ETX
 * position, ETX is checked, then the CRC over the covered bytes is compared. A wrong ETX shows a
 * message and a CRC mismatch sends NAK through send_seq; both end in ErrorStep, which shows the
 * byte on panel 0 and calls the error callback. Restart drops a frame and counts restarts.
 */
#include "link/rx_parser.h"

#include "link/crc.h"
#include "link/frame.h"
#include "link/hex.h"

namespace camlink {

namespace {
enum State : std::uint8_t { kBetween = 0, kData = 1, kEtx = 2, kCrcHigh = 3, kCrcLow = 4 };
constexpr std::size_t kCameraIdMax = 16;
}  // namespace

RxParser::RxParser(LinkData& data, LinkUi& ui, std::function<void(std::uint8_t)> send_seq)
    : d_(data), ui_(ui), send_seq_(std::move(send_seq)) {}

std::size_t RxParser::Length() const {
    return FrameLength(FrameSender::kCamera, d_.RxFrame.data(), 1);
}

int RxParser::r_data(std::uint8_t byte) {
    switch (d_.RxParseState) {
        case kBetween:
            if (IsFrameStart(byte)) {
                d_.RxFrame[0] = byte;
                d_.RxCount = 1;
                d_.RxParseState = kData;
                return -1;
            }
            if (IsControlByte(byte))
                return byte;
            // Anything else between frames is identification text; the 17th character
            // empties it and collection starts again with the next one.
            if (d_.CameraId.size() < kCameraIdMax) {
                d_.CameraId.push_back(static_cast<char>(byte));
            } else {
                d_.CameraId.clear();
            }
            return -1;

        case kData: {
            d_.RxFrame[d_.RxCount++] = byte;
            if (static_cast<std::size_t>(d_.RxCount) >= EtxAt(Length()))
                d_.RxParseState = kEtx;
            return -1;
        }

        case kEtx:
            if (byte == ETX) {
                d_.RxFrame[d_.RxCount++] = ETX;
                d_.RxEtx = ETX;
                d_.RxParseState = kCrcHigh;
                return -1;
            }
            {
                // ShowMessage may run timers that call Restart. A changed count means this frame
                // was already dropped.
                const std::uint64_t restarts = restarts_;
                ui_.ShowMessage("sr_err1", "recv_chr");
                // Dropped while the box was open (its line was closed): nothing left to report.
                if (restarts != restarts_)
                    return -1;
            }
            ErrorStep(byte);
            return -1;

        case kCrcHigh:
            // The CRC arrives high byte first.
            d_.RxCrc = static_cast<std::uint16_t>(byte << 8);
            d_.RxParseState = kCrcLow;
            return -1;

        case kCrcLow: {
            d_.RxCrc = static_cast<std::uint16_t>(d_.RxCrc | byte);
            // The state returns to between frames before the check, so a good frame and a mismatch
            // both resume there.
            d_.RxParseState = kBetween;
            if (FrameCrc(d_.RxFrame.data() + 1, CrcCovered(Length())) == d_.RxCrc)
                return d_.RxEtx;
            send_seq_(NAK);
            ErrorStep(byte);
            return -1;
        }

        default:
            // The transient error state: nothing should leave the parser here.
            ErrorStep(byte);
            return -1;
    }
}

void RxParser::Restart() {
    d_.RxParseState = kBetween;
    ++restarts_;
}

void RxParser::ErrorStep(std::uint8_t byte) {
    d_.RxParseState = kBetween;
    // On a CRC mismatch the byte shown is the CRC's low byte.
    ui_.SetStatusPanel(0, "ERROR SEQ = " + ByteToHex(byte));
    if (on_error_)
        on_error_();
}

}  // namespace camlink
