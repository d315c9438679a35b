// Feeds arbitrary camera byte streams to the receive parser. The parser must stay inside its
// frame buffer, hand back only what it may, and accept a frame only when its ETX and CRC-16
// are right, which is checked here against an independent CRC-16/ARC. The same stream then
// reaches the link supervisor on a pseudo-terminal while a command is in flight: a reply it
// takes must answer that command (a read's reply repeats the read's group and address bytes).
#include <fcntl.h>
#include <pty.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "link/control_bytes.h"
#include "link/link_data.h"
#include "link/link_ui.h"
#include "link/rx_parser.h"
#include "link/supervisor.h"
#include "serial/comm.h"
#include "transactions/command_set.h"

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

class NoTimers : public camlink::LinkTimers {
  public:
    void SetSendTimerEnabled(bool) override {}
    void SetReplyTimerEnabled(bool) override {}
    void SetDeadtimerEnabled(bool) override {}
    void CloseWindow() override {}
};

// The reads a copy and the pages send, and a write: each reply taken is checked against the
// command it was taken for, and the next command goes out at once, as a copy sends it.
class CheckingSink : public camlink::ReplySink {
  public:
    CheckingSink(camlink::LinkData& d, std::uint8_t seed) : d_(d), next_(seed) {}
    void Attach(camlink::LinkSupervisor& s) { supervisor_ = &s; }
    void Send() {
        const trans::Command commands[] = {
            trans::cmd::DspEepromRead(next_),
            trans::cmd::RamRead(static_cast<std::uint16_t>(0xEE00 + next_)),
            trans::cmd::AreaSampleRead(next_ % 0x30), trans::cmd::Menu1BlockRead(),
            trans::cmd::Brightness(3)};
        supervisor_->SrCommand(trans::Load(d_.TxFrame, commands[next_ % 5]));
        ++next_;
    }
    void Trans_init(int) override {}
    void Trans_end() override {
        Check(d_.RxFrame[0] == camlink::STX, "a short frame taken as a reply");
        if (d_.T(0) == trans::kCodeRead) {
            // Independently of the command set: the group byte and the address bytes.
            const int repeated =
                d_.T(1) == trans::kGroupDspEeprom || d_.T(1) == trans::kGroupRam ? 3 : 2;
            for (int k = 1; k <= repeated; ++k)
                Check(d_.R(k) == d_.T(k), "a reply taken that answers another read");
        }
        Send();
    }
    bool ReadSequenceRunning() const override { return false; }
    int TransStep() const override { return 0; }

  private:
    camlink::LinkData& d_;
    camlink::LinkSupervisor* supervisor_ = nullptr;
    std::uint8_t next_;
};

// One pseudo-terminal for the whole run: the supervisor's port on its slave side, the camera's
// bytes written to its master side.
struct Line {
    Line() {
        int slave = -1;
        if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0)
            std::abort();
        devices.Set(1, ttyname(slave));
        close(slave);
        fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
    }
    void Drain() const {
        char b[4096];
        while (read(master, b, sizeof b) > 0) {
        }
    }
    int master = -1;
    serial::PortDevices devices;
};

void FeedTheSupervisor(const std::vector<std::uint8_t>& stream, std::uint8_t seed) {
    static Line line;
    camlink::LinkData d;
    QuietUi ui;
    NoTimers timers;
    CheckingSink sink(d, seed);
    serial::TComm comm;
    comm.SetDevices(line.devices);
    camlink::LinkSupervisor supervisor(d, comm, ui, timers, sink, trans::AnswersCommand);
    sink.Attach(supervisor);
    comm.Open();
    d.LinkState = 1;  // connected
    sink.Send();
    constexpr std::size_t kChunk = 64;
    for (std::size_t at = 0; at < stream.size() && comm.IsOpen(); at += kChunk) {
        const std::size_t n = std::min(kChunk, stream.size() - at);
        line.Drain();
        if (write(line.master, stream.data() + at, n) != static_cast<ssize_t>(n))
            break;
        try {
            supervisor.comm_rcv(comm, static_cast<std::uint16_t>(n));
        } catch (const std::exception&) {
            break;  // a port error: the window shows it and goes on
        }
    }
    comm.Close();
    line.Drain();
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
    FeedTheSupervisor(stream, data[0]);
    return 0;
}
