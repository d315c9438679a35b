// The RAM Display page's controls, handlers and reply decoder.
#include "pages/ram_display.h"

#include <QFont>
#include <QStringList>

#include <algorithm>
#include <string>

#include "pages/hex_box.h"
#include "pages/page_send.h"
#include "transactions/command_set.h"
#include "ui/name.h"
#include "ui/readable.h"

namespace pages {

namespace {

namespace cmd = trans::cmd;

// The camera's RAM window; dumps by address and writes stay inside it.
constexpr int kRamWindowStart = 0xEE00;
// One dump row holds 16 bytes; an address is 4 hex digits and a byte 2; each spin button steps by
// 0x10, which is one row.
constexpr int kRowBytes = 16;
constexpr int kAddressLength = 4;
constexpr int kByteLength = 2;
constexpr int kStep = 0x10;

// The dump's columns line up only in a fixed-pitch face.
QFont FixedPitch(const QFont& base) {
    // The families are tried in order, and the monospace style hint leaves a fallback when neither
    // is installed.
    QFont font = base;
    font.setFamilies({QStringLiteral("DejaVu Sans Mono"), QStringLiteral("IPAGothic")});
    font.setStyleHint(QFont::Monospace);
    font.setFixedPitch(true);
    return font;
}

// Every dump pane is fixed-pitch, unwrapped and read-only, so that its columns stay under the
// Label30 header.
ui::Memo* DumpText(QWidget* parent, const QString& name, const QRect& geometry,
                   const QStringList& lines = {}) {
    auto* memo = new ui::Memo(parent, name, geometry, lines);
    memo->setFont(FixedPitch(memo->font()));
    memo->setLineWrapMode(QPlainTextEdit::NoWrap);
    memo->SetReadOnly(true);
    return memo;
}

}  // namespace

RamDisplayPage::RamDisplayPage(QWidget* sheet, trans::PageHost& host) : host_(host) {
    GroupBox_ram = new ui::GroupBox(sheet, "GroupBox_ram", {8, 4, 608, 372}, " RAM ");
    lbl_ramadr = new ui::Label(GroupBox_ram, "lbl_ramadr", {12, 24, 50, 16}, "Address");
    // Starts at EE00, the first address of the RAM window, and takes exactly four hex digits.
    ramAdr = HexBox(GroupBox_ram, "ramAdr", {64, 20, 48, 24}, "EE00", kAddressLength);
    SpinRamAdr = new ui::SpinButton(GroupBox_ram, "SpinRamAdr", {114, 20, 18, 24}, ramAdr);
    lbl_ramcount = new ui::Label(GroupBox_ram, "lbl_ramcount", {150, 24, 30, 16}, "Size");
    // Starts at 0x10, which is one row of 16 bytes.
    RamCount = HexBox(GroupBox_ram, "RamCount", {182, 20, 32, 24}, "10", kByteLength);
    spinRamcount = new ui::SpinButton(GroupBox_ram, "spinRamcount", {216, 20, 18, 24}, RamCount);
    RamRepeat = new ui::CheckBox(GroupBox_ram, "RamRepeat", {256, 22, 80, 20}, "Repeat");
    samp = new ui::Button(GroupBox_ram, "samp", {496, 18, 96, 28}, "Area samp");

    // Each offset takes three characters, the same width as a byte entry of two digits and a blank
    // in Memo1, so header and data line up.
    Label30 = new ui::Label(GroupBox_ram, "Label30", {68, 54, 400, 16},
                            "+0 +1 +2 +3 +4 +5 +6 +7 +8 +9 +A +B +C +D +E +F");
    Label30->setFont(FixedPitch(Label30->font()));
    // These offsets show until disp_ramadr replaces them with real row addresses.
    RdAdr = DumpText(GroupBox_ram, "RdAdr", {10, 72, 52, 240},
                     {" +00", " +10", " +20", " +30", " +40", " +50", " +60", " +70"});
    RdAdr->setFrameShape(QFrame::NoFrame);
    ui::SetBackground(RdAdr, QPalette::Base, QColor(0xC0, 0xC0, 0xC0));  // silver
    Memo1 = DumpText(GroupBox_ram, "Memo1", {64, 72, 400, 240});
    ui::SetShownName(RdAdr, QStringLiteral("Row addresses"));
    ui::SetShownName(Memo1, QStringLiteral("RAM dump"));

    lbl_ramadrwr = new ui::Label(GroupBox_ram, "lbl_ramadrwr", {12, 332, 50, 16}, "Address");
    ramAdrwr = HexBox(GroupBox_ram, "ramAdrwr", {64, 328, 48, 24}, "EE00", kAddressLength);
    SpinRamAdrwr = new ui::SpinButton(GroupBox_ram, "SpinRamAdrwr", {114, 328, 18, 24}, ramAdrwr);
    lbl_ram_data = new ui::Label(GroupBox_ram, "lbl_ram_data", {150, 332, 36, 16}, "Data ");
    ram_send_buff = HexBox(GroupBox_ram, "ram_send_buff", {188, 328, 32, 24}, "00", kByteLength);
    btn_ram_w = new ui::Button(GroupBox_ram, "btn_ram_w", {232, 326, 80, 28}, "Write");
    // Each label names the edit box and spin button beside it for screen readers.
    lbl_ramadr->Names(ramAdr);
    lbl_ramadr->Names(SpinRamAdr);
    lbl_ramcount->Names(RamCount);
    lbl_ramcount->Names(spinRamcount);
    lbl_ramadrwr->Names(ramAdrwr);
    lbl_ramadrwr->Names(SpinRamAdrwr);
    lbl_ram_data->Names(ram_send_buff);

    ramAdr->OnChange = [this] { ramAdrChange(); };
    RamCount->OnChange = [this] { RamCountChange(); };
    SpinRamAdr->OnUpClick = [this] { SpinRamAdrUpClick(); };
    SpinRamAdr->OnDownClick = [this] { SpinRamAdrDownClick(); };
    spinRamcount->OnUpClick = [this] { spinRamcountUpClick(); };
    spinRamcount->OnDownClick = [this] { spinRamcountDownClick(); };
    SpinRamAdrwr->OnUpClick = [this] { SpinRamAdrwrUpClick(); };
    SpinRamAdrwr->OnDownClick = [this] { SpinRamAdrwrDownClick(); };
    btn_ram_w->OnClick = [this] { btn_ram_wClick(); };
    samp->OnClick = [this] { sampClick(); };
}

// A text that is not hexadecimal counts as FFF0.
std::uint16_t RamDisplayPage::DumpBase() const {
    return static_cast<std::uint16_t>(HexValue(ramAdr) & 0xFFF0);
}

// The rows are the size divided by 16, rounded down: a size of 0x25 gives 2 rows. Addresses wrap
// at FFFF, so a base of FFF0 with two rows shows FFF0 and 0000.
void RamDisplayPage::disp_ramadr() {
    const int base = DumpBase();
    const int rows = HexValue(RamCount) / kRowBytes;  // -1 gives no row
    QStringList lines;
    for (int r = 0; r < rows; ++r)
        lines.append(WordText((base + kRowBytes * r) & 0xFFFF));
    RdAdr->SetLines(lines);
}

// Used for every read after the first one; it leaves the received count, ReplyKind and TransMode
// as StartDump set them.
void RamDisplayPage::ReadRam(std::uint16_t addr) {
    SendOrBusy(host_, cmd::RamRead(addr));
}

// Only a command that really went out resets the received count and claims the dump reply kind.
void RamDisplayPage::StartDump(std::uint16_t base) {
    // Refused while a command is in flight ("Busy"); the dump in progress goes on.
    if (!SendOrBusy(host_, cmd::RamRead(base)))
        return;
    RamReceived_ = 0;
    host_.Trans().ReplyKind = trans::kReplyRamDump;
    host_.Trans().TransMode = trans::kModeTransfer;
}

void RamDisplayPage::ramAdrChange() {
    if (ramAdr->Text().size() != kAddressLength)
        return;
    // Typing EE37 gives a base of EE30.
    const std::uint16_t base = DumpBase();
    disp_ramadr();
    // The row addresses are redrawn even below EE00, but no read is sent there.
    if (base < kRamWindowStart)
        return;
    // An unaligned address is rewritten, which starts the dump from the aligned one; this
    // call's own read then finds the line busy.
    ramAdr->SetText(WordText(base));
    StartDump(base);
}

void RamDisplayPage::RamCountChange() {
    if (ramAdr->Text().size() != kAddressLength)
        return;
    disp_ramadr();
    StartDump(DumpBase());
}

// The sum wraps to 16 bits: FFF0 stepped up gives 0000, and 0000 stepped down gives FFF0.
void RamDisplayPage::StepAddress(ui::EditBox* box, int delta) {
    box->SetText(WordText((HexValue(box) + delta) & 0xFFFF));
}

void RamDisplayPage::SpinRamAdrUpClick() {
    StepAddress(ramAdr, kStep);
}
void RamDisplayPage::SpinRamAdrDownClick() {
    StepAddress(ramAdr, -kStep);
}
// The new text fires RamCountChange, which redraws the rows and starts a new dump.
void RamDisplayPage::spinRamcountUpClick() {
    RamCount->SetText(ByteText(HexValue(RamCount) + kStep));
}
void RamDisplayPage::spinRamcountDownClick() {
    RamCount->SetText(ByteText(HexValue(RamCount) - kStep));
}
void RamDisplayPage::SpinRamAdrwrUpClick() {
    StepAddress(ramAdrwr, kStep);
}
void RamDisplayPage::SpinRamAdrwrDownClick() {
    StepAddress(ramAdrwr, -kStep);
}

// The byte goes to the address as typed, unaligned; the reply is not looked at.
void RamDisplayPage::btn_ram_wClick() {
    const int a = HexValue(ramAdrwr);
    if (host_.Trans().TransMode != trans::kModeIdle || ramAdrwr->Text().size() != kAddressLength ||
        a < kRamWindowStart || ram_send_buff->Text().size() != kByteLength)
        return;
    SendOrBusy(host_, cmd::RamWrite(static_cast<std::uint16_t>(a),
                                    static_cast<std::uint8_t>(HexValue(ram_send_buff))));
}

void RamDisplayPage::ReadSample(int index) {
    host_.Trans().TransMode = trans::kModeSingle;
    SendOrBusy(host_, cmd::AreaSampleRead(static_cast<std::uint8_t>(index)));
}

// The index and ReplyKind are set here so that SampleReply walks the samples from 0; ReplyKind is
// set after ReadSample has run.
void RamDisplayPage::sampClick() {
    if (!host_.Trans_chk())
        return;
    SampleIndex_ = 0;
    ReadSample(0);
    host_.Trans().ReplyKind = trans::kReplyAreaSample;
}

void RamDisplayPage::debug_tend() {
    const camlink::LinkData& d = host_.Link();
    // A refused command ends a dump or sample cycle silently, TransMode as it is.
    if (!trans::Done(d) || !trans::SentRead(d))
        return;
    // The second byte of the reply picks the decoder: RAM replies go to the dump and area sample
    // replies to the sample reader.
    if (d.T(1) == trans::kGroupRam)
        DumpReply();
    else if (d.T(1) == trans::kGroupAreaSample)
        SampleReply();
}

// Returns false when no transfer is running or Repeat is already unticked; otherwise unticking
// Repeat sends the next DumpReply or SampleReply to the branch that sets TransMode idle.
bool RamDisplayPage::StopRepeat() {
    if (host_.Trans().TransMode == trans::kModeIdle || !RamRepeat->Checked())
        return false;
    RamRepeat->SetChecked(false);
    return true;
}

// Reads go on while the size less two is at least what was received, so an odd size ends
// one byte short.
void RamDisplayPage::DumpReply() {
    const camlink::LinkData& d = host_.Link();
    const std::array<std::uint8_t, 2> bytes = trans::ReadRamBytes(d);
    // Bytes past the 512-byte buffer are dropped, but each still counts as received.
    for (std::uint8_t b : bytes) {
        if (RamReceived_ < static_cast<int>(RamBuffer_.size()))
            RamBuffer_[static_cast<std::size_t>(RamReceived_)] = b;
        ++RamReceived_;
    }
    // With a size of 0x10 the reads go on while 14 >= received, so the eighth reply, bringing the
    // count to 16, ends the dump.
    if (HexValue(RamCount) - 2 >= RamReceived_) {
        // The next read starts two bytes past the address of the read this reply answers.
        ReadRam(static_cast<std::uint16_t>(trans::SentAddress(d) + 2));
        return;
    }
    ShowDump();
    // A repeated dump starts again from the address box as it is now, so a changed address takes
    // effect on the next round.
    if (RamRepeat->Checked()) {
        RamReceived_ = 0;
        ReadRam(DumpBase());
    } else {
        host_.Trans().TransMode = trans::kModeIdle;
    }
}

// Rows of 16 entries, each two digits and a blank; the last row is filled up with what the
// buffer holds from earlier dumps.
void RamDisplayPage::ShowDump() {
    Memo1->SetReadOnly(true);
    // A size of 0x25 gives three rows covering buffer entries 0 to 47, of which 37 to 47 come from
    // earlier dumps.
    const int n = std::min<int>(HexValue(RamCount), static_cast<int>(RamBuffer_.size()));
    QStringList lines;
    for (int i = 0; i < n;) {
        QString line;
        for (int k = 0; k < kRowBytes; ++k, ++i)
            line += ByteText(RamBuffer_[static_cast<std::size_t>(i)]) + QLatin1Char(' ');
        lines.append(line);
    }
    Memo1->SetLines(lines);
    Memo1->SetReadOnly(false);  // what the operator types there goes nowhere
}

void RamDisplayPage::SampleReply() {
    const camlink::LinkData& d = host_.Link();
    // The word at reply offset 3 is stored under the current index, from 0 to 47.
    SampleValues_[static_cast<std::size_t>(SampleIndex_)] = trans::ReplyWord(d, 3);
    // Reads go on until index 47 has been stored, one command for each sample.
    if (SampleIndex_ < kSampleCount - 1) {
        ReadSample(++SampleIndex_);
        return;
    }
    ShowSamples();
    if (RamRepeat->Checked()) {
        SampleIndex_ = 0;
        ReadSample(0);
    } else {
        host_.Trans().TransMode = trans::kModeIdle;
    }
}

// The 48 values come out as 6 lines of 8 four-digit words, each followed by a blank.
void RamDisplayPage::ShowSamples() {
    constexpr int kPerLine = 8;
    QStringList lines;
    for (int k = 0; k < kSampleCount / kPerLine; ++k) {
        QString line;
        for (int j = 0; j < kPerLine; ++j)
            line += WordText(SampleValues_[static_cast<std::size_t>(kPerLine * k + j)]) +
                    QLatin1Char(' ');
        lines.append(line);
    }
    Memo1->SetLines(lines);
}

}  // namespace pages
