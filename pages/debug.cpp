// The Debug page's controls, handlers and read-reply decoder.
#include "pages/debug.h"

#include <QFont>
#include <QStringList>

#include <string>

#include "link/command_line.h"
#include "pages/dsp_register_items.h"
#include "pages/hex_box.h"
#include "pages/menu_command.h"
#include "pages/page_send.h"
#include "ui/focus_guard.h"
#include "ui/font.h"
#include "ui/name.h"

namespace pages {

namespace {

namespace cmd = trans::cmd;

constexpr std::uint16_t kDspEepromLimit = 0x00FF;
constexpr std::uint16_t kMpuEepromLimit = 0x007F;

// Every edit box of the page holds a 16-bit value as four hexadecimal digits.
constexpr int kHexWordLength = 4;

// The box's value as a 16-bit value: -1 is FFFF.
std::uint16_t Word(const ui::EditBox* box) {
    return static_cast<std::uint16_t>(HexValue(box));
}
bool Complete(const ui::EditBox* box) {
    return box->Text().size() == kHexWordLength;
}

// A data spin steps the value on show and writes it into the register or address chosen now,
// so it steps only a value that belongs there: read from there, or typed while it was chosen.
// Over a box that shows no value (its caption "Data" before any read, an emptied box) or that
// still shows another's (the new one's read refused or not yet answered, a read typed on the
// command line) a step would write a value nobody read, so it does nothing.
bool SpinMayStep(const ui::EditBox* data, int data_of, int chosen) {
    return chosen >= 0 && data_of == chosen && HoldsHexValue(data);
}

QStringList RegisterItems() {
    QStringList items;
    for (const char* item : kDspRegisterItems)
        items.append(QString::fromUtf8(item));
    return items;
}

}  // namespace

DebugPage::DebugPage(QWidget* sheet, trans::PageHost& host) : host_(host) {
    GroupBox_dsp = new ui::GroupBox(sheet, "GroupBox_dsp", {8, 8, 300, 114}, " DSP");
    lbl_dspadr = new ui::Label(GroupBox_dsp, "lbl_dspadr", {10, 24, 50, 16}, "Address");
    DspAdr = new ui::ComboBox(GroupBox_dsp, "DspAdr", {64, 20, 226, 24}, RegisterItems());
    QFont list_font = DspAdr->font();
    QStringList families;
    for (const char* family : ui::kJapaneseFamilies)
        families.append(QString::fromLatin1(family));
    list_font.setFamilies(families);
    list_font.setBold(true);
    DspAdr->setFont(list_font);
    lbl_dspdata = new ui::Label(GroupBox_dsp, "lbl_dspdata", {10, 56, 50, 16}, "Data");
    DspData = HexBox(GroupBox_dsp, "DspData", {64, 52, 56, 24}, "Data", kHexWordLength);
    DspDatSpin = new ui::SpinButton(GroupBox_dsp, "DspDatSpin", {122, 52, 18, 24}, DspData);
    lbl_dspradix = new ui::Label(GroupBox_dsp, "lbl_dspradix", {10, 88, 50, 16}, "Mask");
    DspRadix = HexBox(GroupBox_dsp, "DspRadix", {64, 84, 56, 24}, "FFFF", kHexWordLength);
    lbl_dspadr->Names(DspAdr);
    lbl_dspdata->Names(DspData);
    lbl_dspdata->Names(DspDatSpin);
    lbl_dspradix->Names(DspRadix);

    GroupBox_eep = new ui::GroupBox(sheet, "GroupBox_eep", {8, 128, 300, 72}, "EEPROM (DSP)");
    lbl_eepadr = new ui::Label(GroupBox_eep, "lbl_eepadr", {10, 20, 50, 16}, "Address");
    eepadr = HexBox(GroupBox_eep, "eepadr", {10, 38, 56, 24}, "0000", kHexWordLength);
    eepadrspin = new ui::SpinButton(GroupBox_eep, "eepadrspin", {68, 38, 18, 24}, eepadr);
    lbl_eepdata = new ui::Label(GroupBox_eep, "lbl_eepdata", {110, 20, 50, 16}, "Data");
    Eepdata = HexBox(GroupBox_eep, "Eepdata", {110, 38, 56, 24}, "Data", kHexWordLength);
    SpinEepdat = new ui::SpinButton(GroupBox_eep, "SpinEepdat", {168, 38, 18, 24}, Eepdata);
    lbl_eepadr->Names(eepadr);
    lbl_eepadr->Names(eepadrspin);
    lbl_eepdata->Names(Eepdata);
    lbl_eepdata->Names(SpinEepdat);

    // Nothing shows this group; its handlers are built all the same.
    GroupBox_mep = new ui::GroupBox(sheet, "GroupBox_mep", {316, 128, 300, 72}, "EEPROM (MPU)");
    lbl_mepadr = new ui::Label(GroupBox_mep, "lbl_mepadr", {10, 20, 50, 16}, "Address");
    mepadr = HexBox(GroupBox_mep, "mepadr", {10, 38, 56, 24}, "0000", kHexWordLength);
    mepadrspin = new ui::SpinButton(GroupBox_mep, "mepadrspin", {68, 38, 18, 24}, mepadr);
    lbl_mepdata = new ui::Label(GroupBox_mep, "lbl_mepdata", {110, 20, 50, 16}, "Data");
    mepdata = HexBox(GroupBox_mep, "mepdata", {110, 38, 56, 24}, "Data", kHexWordLength);
    SpinMepdat = new ui::SpinButton(GroupBox_mep, "SpinMepdat", {168, 38, 18, 24}, mepdata);
    lbl_mepadr->Names(mepadr);
    lbl_mepadr->Names(mepadrspin);
    lbl_mepdata->Names(mepdata);
    lbl_mepdata->Names(SpinMepdat);
    GroupBox_mep->SetVisible(false);

    GroupBox_push = new ui::GroupBox(sheet, "GroupBox_push", {316, 8, 300, 114}, "Push SW");
    push_up = new ui::Button(GroupBox_push, "push_up", {112, 18, 76, 28}, "Up");
    push_left = new ui::Button(GroupBox_push, "push_left", {30, 48, 76, 28}, "Left");
    push_enter = new ui::Button(GroupBox_push, "push_enter", {112, 48, 76, 28}, "Enter");
    push_right = new ui::Button(GroupBox_push, "push_right", {194, 48, 76, 28}, "Right");
    push_down = new ui::Button(GroupBox_push, "push_down", {112, 78, 76, 28}, "Down");

    GroupBox_command = new ui::GroupBox(sheet, "GroupBox_command", {316, 240, 300, 137}, "Command");
    Label5 = new ui::Label(GroupBox_command, "Label5", {12, 26, 276, 16},
                           "+0  +1  +2  +3  +4  +5  +6  +7  +8  ");
    SendBuffer = new ui::EditBox(GroupBox_command, "SendBuffer", {10, 46, 280, 26}, "SendBuffer");
    ui::SetShownName(SendBuffer, QStringLiteral("Command to send"));
    RamSend = new ui::Button(GroupBox_command, "RamSend", {190, 88, 100, 30}, "Send");

    dsp_eeprom_ = {eepadr, Eepdata, trans::kGroupDspEeprom, trans::kReplyDspEeprom,
                   kDspEepromLimit};
    mpu_eeprom_ = {mepadr, mepdata, trans::kGroupMpuEeprom, trans::kReplyMpuEeprom,
                   kMpuEepromLimit};

    DspAdr->OnChange = [this] { DspAdrChange(); };
    DspData->OnChange = [this] { DspDataChange(); };
    DspDatSpin->OnUpClick = [this] { DspDatSpinUpClick(); };
    DspDatSpin->OnDownClick = [this] { DspDatSpinDownClick(); };
    DspRadix->OnChange = [this] { DspRadixChange(); };
    eepadr->OnChange = [this] { eepadrChange(); };
    Eepdata->OnChange = [this] { EepdataChange(); };
    eepadrspin->OnUpClick = [this] { eepadrspinUpClick(); };
    eepadrspin->OnDownClick = [this] { eepadrspinDownClick(); };
    SpinEepdat->OnUpClick = [this] { SpinEepdatUpClick(); };
    SpinEepdat->OnDownClick = [this] { SpinEepdatDownClick(); };
    mepadr->OnChange = [this] { mepadrChange(); };
    mepdata->OnChange = [this] { mepdataChange(); };
    mepadrspin->OnUpClick = [this] { mepadrspinUpClick(); };
    mepadrspin->OnDownClick = [this] { mepadrspinDownClick(); };
    SpinMepdat->OnUpClick = [this] { SpinMepdatUpClick(); };
    SpinMepdat->OnDownClick = [this] { SpinMepdatDownClick(); };
    push_up->OnClick = [this] { push_upClick(); };
    push_down->OnClick = [this] { push_downClick(); };
    push_left->OnClick = [this] { push_leftClick(); };
    push_right->OnClick = [this] { push_rightClick(); };
    push_enter->OnClick = [this] { push_enterClick(); };
    RamSend->OnClick = [this] { RamSendClick(); };
}

void DebugPage::Send(const trans::Command& command, std::uint8_t reply_kind) {
    if (SendOrBusy(host_, command))
        host_.Trans().ReplyKind = reply_kind;
}

// The address is always the first two characters of the item's text.
int DebugPage::SelectedRegister() const {
    if (DspAdr->ItemIndex() < 0)
        return -1;
    const std::string item = DspAdr->Text().toStdString();
    return item.size() < 2 ? -1 : camlink::HexPairToByte(item.data());
}

// " DSP"

void DebugPage::DspAdrChange() {
    const int reg = SelectedRegister();
    if (host_.Trans().TransMode != trans::kModeIdle || reg < 0)
        return;
    Send(cmd::DspRegisterRead(static_cast<std::uint8_t>(reg)), trans::kReplyDspRegister);
}

void DebugPage::DspDataChange() {
    if (DspDataSetByReply_) {
        DspDataSetByReply_ = false;
        return;
    }
    // Typed or stepped: the value is the operator's for the register chosen now.
    const int reg = SelectedRegister();
    DspDataOf_ = reg;
    if (host_.Trans().TransMode != trans::kModeIdle || reg < 0 || !Complete(DspData))
        return;
    Send(cmd::DspRegisterWrite(static_cast<std::uint8_t>(reg), Word(DspData)),
         trans::kReplyDspRegister);
    // The operator may go on typing while the write's reply is awaited.
    host_.SetPageControlEnabled(true);
    ui::FocusGuard::GiveFocus(DspData);
}

void DebugPage::DspDataStep(bool up) {
    if (!SpinMayStep(DspData, DspDataOf_, SelectedRegister()))
        return;
    const std::uint16_t d = Word(DspData);
    const std::uint16_t m = Word(DspRadix);
    MaskStep_ = static_cast<std::uint16_t>(m & (~m + 1U));  // lowest set bit, 0 for no mask
    const auto moved = static_cast<std::uint16_t>(up ? d + MaskStep_ : d - MaskStep_);
    DspData->SetText(WordText(static_cast<std::uint16_t>((d & ~m) | (moved & m))));
}

void DebugPage::DspDatSpinUpClick() {
    DspDataStep(true);
}

void DebugPage::DspDatSpinDownClick() {
    DspDataStep(false);
}

void DebugPage::DspRadixChange() {
    if (Complete(DspRadix))
        DspRadix->SetText(WordText(Word(DspRadix)));
}

// "EEPROM (DSP)" and "EEPROM (MPU)"

void DebugPage::AddressChange(const Eeprom& e) {
    if (host_.Trans().TransMode != trans::kModeIdle || !Complete(e.adr))
        return;
    Send(cmd::EepromRead(e.device, Word(e.adr)), e.reply_kind);
}

void DebugPage::DataChange(Eeprom& e) {
    if (EepDataSetByReply_) {
        EepDataSetByReply_ = false;
        return;
    }
    e.data_of = HexValue(e.adr);  // typed or stepped: the operator's value for this address
    if (host_.Trans().TransMode != trans::kModeIdle || !Complete(e.data) || Word(e.adr) > e.limit)
        return;
    Send(cmd::EepromWrite(e.device, Word(e.adr), Word(e.data)), e.reply_kind);
}

// The address wraps within 0000..limit; a text that is not hexadecimal counts as -1 here.
void DebugPage::AddressStep(const Eeprom& e, int delta) {
    if (host_.Trans().TransMode != trans::kModeIdle)
        return;
    int a = HexValue(e.adr) + delta;
    if (a > e.limit)
        a = 0;
    else if (a < 0)
        a = e.limit;
    e.adr->SetText(WordText(static_cast<std::uint16_t>(a)));
}

void DebugPage::DataStep(const Eeprom& e, int delta) {
    if (Word(e.adr) > e.limit || !SpinMayStep(e.data, e.data_of, HexValue(e.adr)))
        return;
    e.data->SetText(WordText(static_cast<std::uint16_t>(Word(e.data) + delta)));
}

void DebugPage::eepadrChange() {
    AddressChange(dsp_eeprom_);
}
void DebugPage::EepdataChange() {
    DataChange(dsp_eeprom_);
}
void DebugPage::eepadrspinUpClick() {
    AddressStep(dsp_eeprom_, 1);
}
void DebugPage::eepadrspinDownClick() {
    AddressStep(dsp_eeprom_, -1);
}
void DebugPage::SpinEepdatUpClick() {
    DataStep(dsp_eeprom_, 1);
}
void DebugPage::SpinEepdatDownClick() {
    DataStep(dsp_eeprom_, -1);
}

void DebugPage::mepadrChange() {
    AddressChange(mpu_eeprom_);
}
void DebugPage::mepdataChange() {
    DataChange(mpu_eeprom_);
}
void DebugPage::mepadrspinUpClick() {
    AddressStep(mpu_eeprom_, 1);
}
void DebugPage::mepadrspinDownClick() {
    AddressStep(mpu_eeprom_, -1);
}
void DebugPage::SpinMepdatUpClick() {
    DataStep(mpu_eeprom_, 1);
}
void DebugPage::SpinMepdatDownClick() {
    DataStep(mpu_eeprom_, -1);
}

// "Push SW"

void DebugPage::Press(trans::PushSwitch key) {
    if (host_.Trans_chk())
        SendSingle(host_, cmd::PushSwitchPress(key));
}

void DebugPage::push_upClick() {
    Press(trans::PushSwitch::kUp);
}
void DebugPage::push_downClick() {
    Press(trans::PushSwitch::kDown);
}
void DebugPage::push_leftClick() {
    Press(trans::PushSwitch::kLeft);
}
void DebugPage::push_rightClick() {
    Press(trans::PushSwitch::kRight);
}
void DebugPage::push_enterClick() {
    Press(trans::PushSwitch::kEnter);
}

// "Command": the typed bytes go out as they stand, with ReplyKind and TransMode untouched,
// so the reply is handled as the last command's kind decides.
void DebugPage::RamSendClick() {
    const camlink::TypedCommand typed = camlink::ReadCommandLine(SendBuffer->Text().toStdString());
    if (typed.too_long) {
        host_.ShowMessage(kCommandTooLongText, kCommandTooLongTitle);
        return;
    }
    trans::Command command;
    command.bytes = typed.payload;
    command.count = static_cast<int>(typed.payload.size());
    SendOrBusy(host_, command);
}

// Reply decoding

void DebugPage::SetByReply(ui::EditBox* box, bool& flag, std::uint16_t value) {
    const QString text = WordText(value);
    if (box->Text() == text)
        return;  // an unchanged text fires no change, and the flag would stay set
    flag = true;
    box->SetText(text);
}

// The value belongs to what the answered read named, whatever the page shows chosen now.
void DebugPage::Trans_rd_dbg() {
    const camlink::LinkData& d = host_.Link();
    switch (d.T(1)) {
        case trans::kGroupDspRegister:
            DspDataOf_ = d.T(2);
            SetByReply(DspData, DspDataSetByReply_, trans::ReplyWord(d, 3));
            break;
        case trans::kGroupDspEeprom:
            dsp_eeprom_.data_of = trans::SentAddress(d);
            SetByReply(Eepdata, EepDataSetByReply_, trans::ReplyWord(d, 4));
            break;
        case trans::kGroupMpuEeprom:
            mpu_eeprom_.data_of = trans::SentAddress(d);
            SetByReply(mepdata, EepDataSetByReply_, trans::ReplyWord(d, 4));
            break;
        default:
            break;
    }
}

}  // namespace pages
