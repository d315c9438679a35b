/*
 * Splits each direction's bytes into control bytes, frames and runs of text, keeping one pending
 * unit per direction, and writes one trace line per finished unit. Take drives a small state per
 * direction. Between frames, a start byte opens a frame whose length FrameLength gives, a control
 * byte gets its own line, and anything else gathers as text. Inside a frame, bytes gather until
 * the length is reached, an ETX is missing, or a block code is lacking. Finished frames are
 * described against the tool's latest command or block, kept in sent_, command_ and block_, so a
 * reply's line names what it answers. Pending text is flushed before anything of the other
 * direction or an event, so the lines keep the order the bytes came in.
 */
#include "link/trace_decoder.h"

#include <algorithm>

#include "link/crc.h"
#include "link/frame.h"
#include "link/hex.h"

namespace camlink {

namespace {

// One pending unit for each TraceDirection; Event walks both by casting these indices back to the
// enum.
constexpr std::size_t kDirections = 2;
// Text outside frames is written out in pieces of this many bytes at most, so a line that
// babbles still gives lines.
constexpr std::size_t kTextPiece = 64;

// The enum's values index pending_ directly: kToCamera is 0, kFromCamera is 1.
std::size_t Index(TraceDirection dir) {
    return static_cast<std::size_t>(dir);
}

// Bytes going to the camera are the tool's frames, so their lengths and resynchronising follow the
// tool's frame rules; bytes from the camera follow the camera's.
FrameSender SenderOf(TraceDirection dir) {
    return dir == TraceDirection::kToCamera ? FrameSender::kTool : FrameSender::kCamera;
}

// Sizes the piece first, filled with spaces, then writes each byte's two digits at a stride of
// three, so the separators are already in place: 3 bytes take 8 characters, "02 21 0C", and 0
// bytes add nothing.
void AppendSpacedHex(std::string& out, const std::uint8_t* bytes, std::size_t n) {
    const std::size_t at = out.size();
    out.resize(at + (n > 0 ? n * 3 - 1 : 0), ' ');
    for (std::size_t i = 0; i < n; ++i)
        ByteToHexChars(bytes[i], &out[at + i * 3]);
}

std::string SpacedHex(const std::uint8_t* bytes, std::size_t n) {
    std::string s;
    AppendSpacedHex(s, bytes, n);
    return s;
}

// Head, spaced hex, " | ", description: the exact shape the trace reader's ParseBytes splits apart
// again.
void AppendLine(std::string& out, double ms, TraceDirection dir, const std::uint8_t* bytes,
                std::size_t n, const std::string& what) {
    AppendTraceHead(out, ms, dir == TraceDirection::kToCamera ? "to camera" : "from camera");
    AppendSpacedHex(out, bytes, n);
    out += " | ";
    out += what;
    out += '\n';
}

bool IsHexDigit(std::uint8_t b) {
    return (b >= '0' && b <= '9') || (b >= 'A' && b <= 'F') || (b >= 'a' && b <= 'f');
}

// Text as C writes it: printable ASCII as it is, everything else escaped as \xNN. A hex digit
// right after an escape would read as part of it in C: the quotes close and open again there,
// as C joins them ("\x13""7").
std::string Quoted(const std::vector<std::uint8_t>& bytes) {
    std::string s = "\"";
    // Set after every unprintable byte, since only those become \x escapes; a quote or backslash
    // is printable and leaves it clear.
    bool after_escape = false;
    for (std::uint8_t b : bytes) {
        const bool printable = b >= 0x20 && b < 0x7F;
        if (after_escape && IsHexDigit(b))
            s += "\"\"";
        after_escape = !printable;
        if (b == '"' || b == '\\') {
            s += '\\';
            s += static_cast<char>(b);
        } else if (printable) {
            s += static_cast<char>(b);
        } else {
            s += "\\x" + ByteToHex(b);
        }
    }
    return s + "\"";
}

std::string CrcVerdict(const std::vector<std::uint8_t>& frame) {
    const std::size_t n = frame.size();
    // The last two bytes carry the CRC, high byte first; the computed value covers CrcCovered(n)
    // bytes starting after the start byte. Called only from Describe with a complete frame.
    const std::uint16_t carried = static_cast<std::uint16_t>(frame[n - 2] << 8 | frame[n - 1]);
    const std::uint16_t computed = FrameCrc(frame.data() + 1, CrcCovered(n));
    if (carried == computed)
        return "CRC good";
    return "CRC bad (carries " + WordToHex(carried) + ", the bytes give " + WordToHex(computed) +
           ")";
}

std::string Status(std::uint8_t status) {
    // Any other status byte is shown in hex, so 0x15 reads "refused 15".
    return status == kStatusDone ? "done" : "refused " + ByteToHex(status);
}

}  // namespace

// Take calls this only for bytes IsControlByte accepts; any byte other than the five named cases
// is called SYN.
const char* ControlByteName(std::uint8_t b) {
    switch (b) {
        case NUL:
            return "NUL";
        case EOT:
            return "EOT";
        case ENQ:
            return "ENQ";
        case ACK:
            return "ACK";
        case NAK:
            return "NAK";
        default:
            return "SYN";
    }
}

void AppendTraceHead(std::string& out, double ms, const char* column) {
    // Written by hand: it is on every line.
    char head[40];
    char* end = head + sizeof head;
    char* p = end;
    // Rounds to the nearest thousandth: 1052.3184 ms becomes 1052318, written right to left as 8,
    // 1, 3, the point, then 2, 5, 0, 1.
    auto thousandths = static_cast<unsigned long long>(ms * 1000.0 + 0.5);
    for (int digit = 0; digit < 3; ++digit, thousandths /= 10)
        *--p = static_cast<char>('0' + thousandths % 10);
    *--p = '.';
    // A do-while, so a time under 1 ms still gets its leading 0 ("0.250"); the bound on p keeps
    // the digits inside the buffer.
    do {
        *--p = static_cast<char>('0' + thousandths % 10);
        thousandths /= 10;
    } while (thousandths > 0 && p > head + 1);
    // Pads on the left to 11, so "1052.318" (8 characters) gets three spaces; a longer time is not
    // cut.
    while (end - p < 11)
        *--p = ' ';
    out.append(p, end);
    out += "  ";
    const std::size_t at = out.size();
    out += column;
    // Pads the column word to 11: "to camera" gets two spaces, "from camera" none, and a longer
    // word none.
    out.append(at + 11 > out.size() ? at + 11 - out.size() : 0, ' ');
    out += "  ";
}

void TraceDecoder::Bytes(double ms, TraceDirection dir, const std::uint8_t* bytes, std::size_t n,
                         std::string& out) {
    // What the other direction has collected as text came before these bytes.
    FlushText(
        dir == TraceDirection::kToCamera ? TraceDirection::kFromCamera : TraceDirection::kToCamera,
        out);
    for (std::size_t i = 0; i < n; ++i)
        Take(ms, dir, bytes[i], out);
    // The tool's own bytes never continue as text in a later write.
    if (dir == TraceDirection::kToCamera)
        FlushText(dir, out);
}

void TraceDecoder::Event(double ms, const char* topic, const std::string& text, std::string& out) {
    for (std::size_t d = 0; d < kDirections; ++d)
        FlushText(static_cast<TraceDirection>(d), out);
    AppendTraceHead(out, ms, topic);
    out += text;
    out += '\n';
}

void TraceDecoder::Restart(TraceDirection dir, std::string& out) {
    Unit& u = pending_[Index(dir)];
    // No frame under way: anything pending is gathered text, written out as text rather than as a
    // cut frame.
    if (u.expected == 0) {
        FlushText(dir, out);
        return;
    }
    std::string what = kFrameCutShort + std::to_string(u.bytes.size()) + " bytes";
    // 7 bytes of a 21-byte frame read "frame cut short (7 bytes of 21)"; a block whose length is
    // still unknown gives "(7 bytes)".
    what += u.expected != kLengthUnknown ? " of " + std::to_string(u.expected) + ")" : ")";
    AppendLine(out, u.ms, dir, u.bytes.data(), u.bytes.size(), what);
    u.Reset();
}

void TraceDecoder::Take(double ms, TraceDirection dir, std::uint8_t b, std::string& out) {
    Unit& u = pending_[Index(dir)];
    // Stamped on every byte, so a unit's line carries the time of its last byte.
    u.ms = ms;
    if (u.expected == 0) {
        if (IsFrameStart(b)) {
            FlushText(dir, out);
            u.bytes.push_back(b);
            // For a block frame one byte does not fix the length: FrameLength gives kLengthUnknown
            // and the next bytes settle it.
            u.expected = FrameLength(SenderOf(dir), &b, 1);
        } else if (IsControlByte(b)) {
            FlushText(dir, out);
            AppendLine(out, ms, dir, &b, 1, ControlByteName(b));
            // Only ENQ and ACK touch the flag: ENQ to the camera opens the wait for identification
            // text, ENQ from the camera or an ACK either way closes it, and Describe closes it on
            // any tool frame.
            if (b == ENQ || b == ACK)
                enquiry_open_ = b == ENQ && dir == TraceDirection::kToCamera;
        } else {
            u.bytes.push_back(b);
            // A run of 64 text bytes is written at once, so text with no frame or control byte
            // after it still reaches the trace.
            if (u.bytes.size() == kTextPiece)
                FlushText(dir, out);
        }
        return;
    }
    u.bytes.push_back(b);
    if (u.expected == kLengthUnknown) {
        // Each further byte retries the length; 0 means the byte after SOH or DC1 is no block
        // code, so the frame is given up.
        u.expected = FrameLength(SenderOf(dir), u.bytes.data(), u.bytes.size());
        if (u.expected == 0) {
            Broken(ms, dir, kNoBlockCode + std::string(u.bytes[0] == SOH ? "SOH" : "DC1"), out);
        }
        return;
    }
    // The byte at EtxAt(expected) must be ETX; any other byte there breaks the frame at once
    // instead of waiting for the full length.
    if (u.bytes.size() == EtxAt(u.expected) + 1 && b != ETX) {
        Broken(ms, dir, kFrameBroken + ByteToHex(b) + " where ETX is due", out);
        return;
    }
    if (u.bytes.size() == u.expected)
        Complete(dir, out);
}

// The receiver of `dir` drops the bytes of a would-be frame up to where it reads on: they get
// their line, and the bytes after them are taken again as that receiver takes them.
void TraceDecoder::Broken(double ms, TraceDirection dir, const std::string& what,
                          std::string& out) {
    Unit& u = pending_[Index(dir)];
    // resume counts the leading bytes this receiver drops; the rest go through Take again, so a
    // start byte among them opens a new frame, which may in turn break and recurse.
    const std::size_t resume =
        ResumeAfterBrokenFrame(SenderOf(dir), u.bytes.data(), u.bytes.size());
    AppendLine(out, ms, dir, u.bytes.data(), resume,
               resume < u.bytes.size() ? what + "; read on from the next start byte" : what);
    const std::vector<std::uint8_t> again(u.bytes.begin() + static_cast<std::ptrdiff_t>(resume),
                                          u.bytes.end());
    // Reset before replaying, or Take would append the replayed bytes to the broken frame.
    u.Reset();
    for (std::uint8_t b : again)
        Take(ms, dir, b, out);
}

void TraceDecoder::FlushText(TraceDirection dir, std::string& out) {
    Unit& u = pending_[Index(dir)];
    // Nothing to write while a frame is under way, since its bytes are not text, or when no text
    // has gathered.
    if (u.expected != 0 || u.bytes.empty())
        return;
    // Only the answer to ENQ is the camera's identification; anything else between frames is
    // noise, another device, or the rest of a broken frame.
    const std::string what = dir == TraceDirection::kFromCamera && enquiry_open_
                                 ? kIdentificationText + Quoted(u.bytes)
                                 : "bytes outside any frame " + Quoted(u.bytes);
    AppendLine(out, u.ms, dir, u.bytes.data(), u.bytes.size(), what);
    u.Reset();
}

void TraceDecoder::Complete(TraceDirection dir, std::string& out) {
    Unit& u = pending_[Index(dir)];
    AppendLine(out, u.ms, dir, u.bytes.data(), u.bytes.size(), Describe(dir, u.bytes));
    u.Reset();
}

std::string TraceDecoder::Describe(TraceDirection dir, const std::vector<std::uint8_t>& frame) {
    const std::string crc = CrcVerdict(frame);
    if (dir == TraceDirection::kFromCamera) {
        // A camera frame that does not begin with STX is shown by the two bytes after its start
        // byte.
        if (frame[0] != STX)
            return "short frame " + SpacedHex(frame.data() + 1, 2) + ", " + crc;
        return DescribeReply(frame.data() + 1) + ", " + crc;
    }
    enquiry_open_ = false;
    if (frame[0] == STX)
        return DescribeCommand(frame.data() + 1) + ", " + crc;
    // Words follow from the size, five bytes off and two bytes a word: a 37-byte frame has 16
    // words, and its type is 15 in hex with leading zeros dropped.
    const std::size_t words = (frame.size() - 5) / 2;
    std::string type = WordToHex(static_cast<std::uint16_t>(words - 1));
    type.erase(0, type.find_first_not_of('0'));
    block_ = std::string(frame[0] == SOH ? "DSP EEPROM" : "MPU EEPROM") + " block, type " + type +
             ", " + std::to_string(words) + " words";
    // Replies are read as answers to this block until the tool's next frame.
    sent_ = Sent::kBlock;
    return "block frame: " + block_ + " (code " + ByteToHex(frame[1]) + "), " + crc;
}

std::string TraceDecoder::DescribeCommand(const std::uint8_t* payload) {
    // The command words may narrow count to the payload bytes the command uses; a value outside 1
    // to kPayloadSize, or no command words, shows the whole payload.
    int count = static_cast<int>(kPayloadSize);
    const std::string name =
        words_ != nullptr && words_->command != nullptr ? words_->command(payload, &count) : "";
    if (count < 1 || count > static_cast<int>(kPayloadSize))
        count = static_cast<int>(kPayloadSize);
    sent_ = Sent::kCommand;
    // Kept so every reply until the tool's next frame is described against this command.
    std::copy(payload, payload + kPayloadSize, command_.begin());
    return "command " + SpacedHex(payload, static_cast<std::size_t>(count)) + ": " +
           (name.empty() ? "not in the command set" : name);
}

std::string TraceDecoder::DescribeReply(const std::uint8_t* payload) {
    switch (sent_) {
        case Sent::kCommand:
            if (words_ != nullptr && words_->reply != nullptr)
                return "reply " + words_->reply(command_.data(), payload);
            // Without reply words a reply names only the command's first two bytes and its own
            // status byte; with nothing sent yet, the status alone.
            return "reply to command " + SpacedHex(command_.data(), 2) + ": " + Status(payload[0]);
        case Sent::kBlock:
            return "reply to the " + block_ + ": " + Status(payload[0]);
        case Sent::kNothing:
            break;
    }
    return "reply: " + Status(payload[0]);
}

}  // namespace camlink
