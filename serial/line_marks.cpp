// Stripping the driver's line-error marks (see line_marks.h).
#include "serial/line_marks.h"

namespace serial {

namespace {
constexpr std::uint8_t kMarkByte = 0xFF;
}  // namespace

LineMarkDecoder::Decoded LineMarkDecoder::Strip(std::uint8_t* bytes, std::size_t n) {
    Decoded out;
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint8_t b = bytes[i];
        switch (state_) {
            case State::kData:
                if (b == kMarkByte) {
                    state_ = State::kMark;
                } else {
                    bytes[out.data++] = b;
                }
                break;
            case State::kMark:
                if (b == kMarkByte) {
                    bytes[out.data++] = kMarkByte;  // a data byte 0xFF
                    state_ = State::kData;
                } else if (b == 0x00) {
                    state_ = State::kMarkedByte;
                } else {
                    // Not a mark the driver writes: the stream is damaged, keep the byte.
                    bytes[out.data++] = b;
                    ++out.line_errors;
                    state_ = State::kData;
                }
                break;
            case State::kMarkedByte:
                ++out.line_errors;  // the byte as received is not the byte sent
                state_ = State::kData;
                break;
        }
    }
    return out;
}

}  // namespace serial
