// The byte-wise receive parser: turns the camera's byte stream into control bytes, verified
// reply and short frames, and the identification text collected between frames.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <utility>

#include "link/link_data.h"
#include "link/link_ui.h"

namespace camlink {

class RxParser {
  public:
    // send_seq sends one control byte to the camera (NAK after a CRC mismatch).
    RxParser(LinkData& data, LinkUi& ui, std::function<void(std::uint8_t)> send_seq);

    // Feeds one received byte. Returns -1 when the byte was taken into a frame, into the
    // identification text or was part of an error; the byte itself for a control byte
    // between frames; ETX (3) when it completed a frame whose CRC matched.
    int r_data(std::uint8_t byte);

    // Drops a frame begun and not finished: the next byte is taken as one between frames.
    void Restart();

    // Called after each frame dropped as damaged (a wrong byte where ETX was due, or a CRC
    // mismatch), once its box has been closed and its NAK sent.
    void SetOnReceiveError(std::function<void()> on_error) { on_error_ = std::move(on_error); }

  private:
    void ErrorStep(std::uint8_t byte);
    // The length of the frame begun in RxFrame, by its start byte.
    std::size_t Length() const;

    LinkData& d_;
    LinkUi& ui_;
    std::function<void(std::uint8_t)> send_seq_;
    std::function<void()> on_error_;
    std::uint64_t restarts_ = 0;
};

}  // namespace camlink
