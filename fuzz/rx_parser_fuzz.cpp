// Feeds arbitrary camera byte streams to the receive parser. The parser must stay inside its
// frame buffer, hand back only what it may, and accept a frame only when its ETX and CRC-16
// are right, which is checked here against an independent CRC-16/ARC.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "link/control_bytes.h"
#include "link/link_data.h"
#include "link/link_ui.h"
#include "link/rx_parser.h"

namespace {

class QuietUi : public camlink::LinkUi {
  public:
    void SetStatusPanel(int, const std::string&) override {}
    void ShowMessage(const std::string&, const std::string&) override {}
    void ShowException(const std::exception&) override {}
    void BusyCursor() override {}
    void NormalCursor() override {}
    void SetPageControlEnabled(bool) override {}
    void FlashPanel5() override {}
    void SetWindowSize(int, int) override {}
    int OperatingMode() const override { return 2; }
};

void Check(bool ok, const char* what) {
    if (ok)
        return;
    std::fprintf(stderr, "receive parser: %s\n", what);
    std::abort();
}

std::uint16_t Arc(const std::uint8_t* p, std::size_t n) {
    std::uint16_t crc = 0;
    for (std::size_t i = 0; i < n; ++i) {
        crc ^= p[i];
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) ? (crc >> 1) ^ 0xA001 : crc >> 1;
    }
    return crc;
}

// Builds a stream of mostly well-formed frames so that the fuzzer reaches the accepting
// paths: each chunk of the input gives a start byte, payload bytes and an optional flaw.
std::vector<std::uint8_t> Frames(const std::uint8_t* data, std::size_t size) {
    std::vector<std::uint8_t> out;
    std::size_t i = 0;
    while (i < size) {
        const std::uint8_t head = data[i++];
        const std::uint8_t start = (head & 3) == 0   ? camlink::SOH
                                   : (head & 3) == 1 ? camlink::DC1
                                                     : camlink::STX;
        const std::size_t n = start == camlink::STX ? camlink::kPayloadSize : 2;
        std::vector<std::uint8_t> f = {start};
        for (std::size_t k = 0; k < n; ++k)
            f.push_back(i < size ? data[i++] : 0);
        f.push_back(camlink::ETX);
        const std::uint16_t crc = Arc(f.data() + 1, f.size() - 1);
        f.push_back(static_cast<std::uint8_t>(crc >> 8));
        f.push_back(static_cast<std::uint8_t>(crc));
        switch ((head >> 2) & 7) {
            case 1:  // a damaged byte somewhere in the frame
                if (i < size)
                    f[data[i++] % f.size()] ^= 0x5A;
                break;
            case 2:  // cut short: the next frame or a stray byte follows at once
                f.resize(f.size() - 1 - (head >> 5) % f.size());
                break;
            case 3:  // a control byte or identification text between frames
                f.insert(f.begin(), i < size ? data[i++] : camlink::ACK);
                break;
            case 4:  // a CRC from the input rather than the right one
                for (std::size_t k = f.size() - 2; k < f.size() && i < size; ++k)
                    f[k] = data[i++];
                break;
            default:
                break;
        }
        out.insert(out.end(), f.begin(), f.end());
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    const std::vector<std::uint8_t> stream = (data[0] & 1)
                                                 ? std::vector<std::uint8_t>(data + 1, data + size)
                                                 : Frames(data + 1, size - 1);

    camlink::LinkData d;
    QuietUi ui;
    int naks = 0;
    int other_sends = 0;
    camlink::RxParser parser(d, ui,
                             [&](std::uint8_t b) { b == camlink::NAK ? ++naks : ++other_sends; });

    for (std::size_t i = 0; i < stream.size(); ++i) {
        const std::uint8_t byte = stream[i];
        const int naks_before = naks;
        const int r = parser.r_data(byte);

        Check(d.RxCount >= 0 && static_cast<std::size_t>(d.RxCount) <= d.RxFrame.size(),
              "RxCount left the frame buffer");
        Check(d.CameraId.size() <= 16, "identification text grew past 16 characters");
        Check(other_sends == 0, "sent something other than NAK");
        Check(naks - naks_before <= 1, "more than one NAK for one byte");
        if (naks != naks_before)
            Check(r == -1, "NAK with an accepted frame");

        if (r == -1)
            continue;
        if (r != camlink::ETX) {
            Check(r == byte && camlink::IsControlByte(byte),
                  "returned a byte that is no control byte");
            continue;
        }
        // A frame was accepted: the bytes just fed must be one whole frame with a good CRC.
        const std::uint8_t start = d.RxFrame[0];
        Check(start == camlink::STX || start == camlink::SOH || start == camlink::DC1,
              "accepted a frame without a start byte");
        const std::size_t covered = start == camlink::STX ? camlink::kPayloadSize + 1 : 3;
        const std::size_t length = covered + 3;
        Check(i + 1 >= length, "accepted a frame shorter than a frame");
        const std::uint8_t* f = stream.data() + (i + 1 - length);
        Check(f[0] == start && f[covered] == camlink::ETX, "accepted a frame without ETX");
        const std::uint16_t crc = Arc(f + 1, covered);
        Check(f[covered + 1] == (crc >> 8) && f[covered + 2] == (crc & 0xFF),
              "accepted a frame with a wrong CRC");
        for (std::size_t k = 0; k <= covered; ++k) {
            Check(d.RxFrame[k] == f[k], "frame buffer differs from the bytes received");
        }
    }
    return 0;
}
