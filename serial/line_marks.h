// Line errors in the received bytes. Linux can only say which byte arrived with a framing or
// parity error by marking it in the input (PARMRK): 0xFF 0x00 and the byte as received, a
// break as 0xFF 0x00 0x00, and a data byte 0xFF doubled. Without the marks it hands the
// errored byte on as 0x00, which the camera link cannot tell from a NUL the camera sent.
#pragma once

#include <cstddef>
#include <cstdint>

namespace serial {

class LineMarkDecoder {
  public:
    struct Decoded {
        std::size_t data = 0;         // data bytes, now at the front of the buffer
        std::size_t line_errors = 0;  // bytes received with an error or breaks, dropped
    };

    // Strips the marks from `n` bytes read from the driver, in place. A mark cut off at the
    // end of one read is completed by the next.
    Decoded Strip(std::uint8_t* bytes, std::size_t n);
    // Forgets a mark begun on a line that has been closed.
    void Reset() { state_ = State::kData; }

  private:
    enum class State { kData, kMark, kMarkedByte };
    State state_ = State::kData;
};

}  // namespace serial
