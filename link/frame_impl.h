/*
 * Appends ETX before computing the CRC, so the CRC taken over every byte after the start byte
 * includes it; the CRC then goes on high byte first.
 */
#pragma once

#include "link/crc.h"

namespace camlink {

template <typename Container>
void AppendEtxAndCrc(Container& frame) {
    frame.push_back(ETX);
    const std::uint16_t crc = FrameCrc(frame.data() + 1, frame.size() - 1);
    frame.push_back(static_cast<std::uint8_t>(crc >> 8));
    frame.push_back(static_cast<std::uint8_t>(crc & 0xFF));
}

}  // namespace camlink
