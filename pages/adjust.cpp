// The Adjust page's controls, handlers, reply decoder and the EXT SYNC chain.
#include "pages/adjust.h"

#include <initializer_list>

#include "link/hex.h"
#include "pages/hex_text.h"
#include "pages/menu_command.h"
#include "transactions/sequencer.h"

namespace pages {

namespace {

namespace cmd = trans::cmd;

// The DC-lens offset moves in steps of 2 between 50 and B0.
constexpr std::uint16_t kOffsetStep = 2;
constexpr std::uint16_t kOffsetMin = 0x50;
constexpr std::uint16_t kOffsetMax = 0xB0;

// A CCD timing field: one hex digit that stops at 0 and F. A text that is not hex reads as
// FFFF, so up leaves it and down shows E.
void StepTimingField(ui::EditBox* field, bool up) {
    const std::uint16_t v = HexValue(field->Text());
    if (up ? v >= 0xF : v == 0)
        return;
    field->SetText(HexDigits(static_cast<std::uint16_t>(up ? v + 1 : v - 1), 1));
}

}  // namespace

AdjustPage::AdjustPage(QWidget* sheet, trans::PageHost& host) : host_(host) {
    Build(sheet);
    Wire();
}

// Left: the DC lens above the hidden timing group; middle: white balance; right: EXT SYNC,
// the hidden shutter use and Save.
void AdjustPage::Build(QWidget* sheet) {
    Panel8 = new ui::Panel(sheet, "Panel8", {0, 0, 623, 380});
    Panel8->SetShownName(QStringLiteral("Adjust page"));

    GroupBox6 = new ui::GroupBox(Panel8, "GroupBox6", {16, 96, 180, 150}, "");
    const auto timing_field = [this](int row, const QString& label, const QString& name,
                                     const QString& spin, ui::SpinButton*& spin_out) {
        const int top = 24 + row * 30;
        auto* caption = new ui::Label(GroupBox6, "lbl_" + name, {12, top + 4, 80, 16}, label);
        auto* edit = new ui::EditBox(GroupBox6, name, {100, top, 28, 24}, "0");
        edit->SetMaxLength(1);
        spin_out = new ui::SpinButton(GroupBox6, spin, {130, top, 18, 24}, edit);
        caption->Names(edit);
        caption->Names(spin_out);
        return edit;
    };
    rg_delay = timing_field(0, "RG Delay", "rg_delay", "SpinButton1", SpinButton1);
    rg_width = timing_field(1, "RG Width", "rg_width", "SpinButton2", SpinButton2);
    shp_delay = timing_field(2, "SHP Delay", "shp_delay", "SpinButton3", SpinButton3);
    shd_delay = timing_field(3, "SHD Delay", "shd_delay", "SpinButton4", SpinButton4);
    GroupBox6->SetVisible(false);

    GroupBox10 = new ui::GroupBox(Panel8, "GroupBox10", {16, 12, 180, 70}, "DC Lens ");
    auto* offset = new ui::Label(GroupBox10, "lbl_offset", {12, 32, 60, 16}, "Offset ");
    pwm_ref = new ui::EditBox(GroupBox10, "pwm_ref", {80, 28, 36, 24}, "00");
    pwm_ref->SetMaxLength(2);
    pwmspin = new ui::SpinButton(GroupBox10, "pwmspin", {118, 28, 18, 24}, pwm_ref);
    offset->Names(pwm_ref);
    offset->Names(pwmspin);

    GroupBox8 = new ui::GroupBox(Panel8, "GroupBox8", {212, 12, 260, 234}, "W/B Preset");
    atw_chk = new ui::CheckBox(GroupBox8, "atw_chk", {16, 28, 100, 22}, "ATW");
    pre_32 = new ui::Button(GroupBox8, "pre_32", {16, 60, 160, 32}, "ATW->FIX  Preset");
    pre_56 = new ui::Button(GroupBox8, "pre_56", {16, 98, 160, 32}, "ATW->5600K Preset");
    btn_awc = new ui::Button(GroupBox8, "btn_awc", {184, 60, 64, 32}, "AWC");
    adj_wb_sel = new ui::RadioGroup(GroupBox8, "adj_wb_sel", {16, 136, 112, 90}, "W/B Select",
                                    {"ATW", "AWC", "Manual"});
    wb_pre_sel = new ui::RadioGroup(GroupBox8, "wb_pre_sel", {136, 136, 112, 90}, "WB Preset",
                                    {"3200K", "5600K", "Off(User)"});
    for (QWidget* hidden : std::initializer_list<QWidget*>{pre_56, btn_awc, adj_wb_sel, wb_pre_sel})
        hidden->setVisible(false);

    sync_disp_sel = new ui::RadioGroup(Panel8, "sync_disp_sel", {488, 12, 116, 72}, "EXT SYNC",
                                       {"Use", "No use"});
    shut_disp_sel = new ui::RadioGroup(Panel8, "shut_disp_sel", {488, 92, 116, 72}, "Shutter",
                                       {"Use", "No use"});
    shut_disp_sel->SetVisible(false);
    adj_save = new ui::Button(Panel8, "adj_save", {488, 300, 116, 34}, "Save");
}

void AdjustPage::Wire() {
    SpinButton1->OnUpClick = [this] { rg_delayUpClick(); };
    SpinButton1->OnDownClick = [this] { rg_delayDownClick(); };
    SpinButton2->OnUpClick = [this] { rg_widthUpClick(); };
    SpinButton2->OnDownClick = [this] { rg_widthDownClick(); };
    SpinButton3->OnUpClick = [this] { shp_delayUpClick(); };
    SpinButton3->OnDownClick = [this] { shp_delayDownClick(); };
    SpinButton4->OnUpClick = [this] { shd_delayDwonClick(); };
    SpinButton4->OnDownClick = [this] { shd_delayDownClick(); };
    for (ui::EditBox* field : {rg_delay, rg_width, shp_delay, shd_delay})
        field->OnChange = [this] { hs_pulse_dlychange(); };
    pwmspin->OnUpClick = [this] { pwmspinUpClick(); };
    pwmspin->OnDownClick = [this] { pwmspinDowmClick(); };
    pwm_ref->OnChange = [this] { pwm_refChange(); };
    pre_32->OnClick = [this] { pre_32Click(); };
    pre_56->OnClick = [this] { pre_56Click(); };
    adj_wb_sel->OnClick = [this] { adj_wb_selClick(); };
    atw_chk->OnClick = [this] { atw_chkClick(); };
    wb_pre_sel->OnClick = [this] { wb_pre_selClick(); };
    btn_awc->OnClick = [this] { btn_awcClick(); };
    shut_disp_sel->OnClick = [this] { shut_disp_selClick(); };
    sync_disp_sel->OnClick = [this] { sync_disp_selClick(); };
    adj_save->OnClick = [this] { adj_saveClick(); };
}

void AdjustPage::rg_delayUpClick() {
    StepTimingField(rg_delay, true);
}
void AdjustPage::rg_delayDownClick() {
    StepTimingField(rg_delay, false);
}
void AdjustPage::rg_widthUpClick() {
    StepTimingField(rg_width, true);
}
void AdjustPage::rg_widthDownClick() {
    StepTimingField(rg_width, false);
}
void AdjustPage::shp_delayUpClick() {
    StepTimingField(shp_delay, true);
}
void AdjustPage::shp_delayDownClick() {
    StepTimingField(shp_delay, false);
}
void AdjustPage::shd_delayDwonClick() {
    StepTimingField(shd_delay, true);
}
void AdjustPage::shd_delayDownClick() {
    StepTimingField(shd_delay, false);
}

// Sends the whole CCD timing word once every field holds its one digit. It leaves TransMode
// and ReplyKind alone; a command already in flight makes SrCommand refuse with "Busy".
void AdjustPage::hs_pulse_dlychange() {
    if (host_.Trans().TransMode != trans::kModeIdle)
        return;
    for (const ui::EditBox* field : {rg_delay, rg_width, shp_delay, shd_delay}) {
        if (field->Text().size() != field->MaxLength())
            return;
    }
    // A field that is not hex counts as all ones in these sums.
    const unsigned high = (HexValue(rg_width->Text()) * 16U + HexValue(shd_delay->Text())) & 0xFF;
    const unsigned low = (HexValue(shp_delay->Text()) * 16U + HexValue(rg_delay->Text())) & 0xFF;
    const auto word = static_cast<std::uint16_t>(high << 8 | low);
    host_.SrCommand(trans::Load(host_.Link().TxFrame, cmd::HsPulseDelay(word)));
}

void AdjustPage::pwmspinUpClick() {
    auto v = static_cast<std::uint16_t>(HexValue(pwm_ref->Text()) + kOffsetStep);
    if (v > kOffsetMax)
        v = kOffsetMax;
    pwm_ref->SetText(HexDigits(v, 2));
}

void AdjustPage::pwmspinDowmClick() {
    const std::uint16_t v = HexValue(pwm_ref->Text());
    pwm_ref->SetText(HexDigits(
        v < kOffsetMin + kOffsetStep ? kOffsetMin : static_cast<std::uint16_t>(v - kOffsetStep),
        2));
}

// Typing one digit sends nothing; the second sends the offset. Like hs_pulse_dlychange it
// leaves TransMode and ReplyKind alone.
void AdjustPage::pwm_refChange() {
    if (host_.Trans().TransMode != trans::kModeIdle ||
        pwm_ref->Text().size() != pwm_ref->MaxLength())
        return;
    host_.SrCommand(
        trans::Load(host_.Link().TxFrame, cmd::PwmRefWrite(Low(HexValue(pwm_ref->Text())))));
}

void AdjustPage::pre_32Click() {
    SendIfFree(host_, cmd::AtwFixPreset());
}

void AdjustPage::pre_56Click() {
    SendIfFree(host_, cmd::Atw5600kPreset());
}

void AdjustPage::adj_wb_selClick() {
    SendIfFree(host_, cmd::WbMode(Low(adj_wb_sel->ItemIndex())));
}

// Clearing ATW puts the camera in Manual (02), not AWC.
void AdjustPage::atw_chkClick() {
    SendIfFree(host_, cmd::WbMode(atw_chk->Checked() ? 0x00 : 0x02));
}

void AdjustPage::wb_pre_selClick() {
    SendIfFree(host_, cmd::WbPreset(Low(wb_pre_sel->ItemIndex())));
}

void AdjustPage::btn_awcClick() {
    SendIfFree(host_, cmd::AwcTrigger());
}

void AdjustPage::shut_disp_selClick() {
    SendIfFree(host_, cmd::ShutterUse(Low(shut_disp_sel->ItemIndex())));
}

void AdjustPage::sync_disp_selClick() {
    SendIfFree(host_, cmd::ExtSyncCellRead());
}

// Data Write comes to the front as it is: no page-change check, no read sequence.
void AdjustPage::adj_saveClick() {
    host_.SetActivePage(trans::kPageDataWrite);
}

void AdjustPage::trans_end_adjust() {
    const camlink::LinkData& d = host_.Link();
    if (!trans::Done(d)) {
        // A refused step also ends the EXT SYNC chain: its next command is not sent.
        host_.ShowMessage(kErrorText, kErrorTitle);
        return;
    }
    // Each control written here fires its handler, which sends nothing: TransMode is 0 or 3.
    if (trans::Sent(d, cmd::PwmRefRead())) {
        pwm_ref->SetText(QString::fromLatin1(camlink::ByteToHex(d.R(3))));
    } else if (trans::Sent(d, cmd::WbModeRead())) {
        atw_chk->SetChecked(d.R(3) == 0);
        adj_wb_sel->SetItemIndex(d.R(3));
    } else if (trans::Sent(d, cmd::ExtSyncUseRead())) {
        sync_disp_sel->SetItemIndex(d.R(3));
    } else if (trans::Sent(d, cmd::ExtSyncCellRead())) {
        // EXT SYNC step 2: the cell goes back with bit 1 of its high byte cleared.
        const auto cell = static_cast<std::uint16_t>((d.R(4) & 0xFD) << 8 | d.R(5));
        host_.SrCommand(trans::Load(host_.Link().TxFrame, cmd::ExtSyncCellWrite(cell)));
        host_.Trans().ReplyKind = trans::kReplySingle;
    } else if (trans::Sent(d, cmd::ExtSyncCellWrite(0))) {
        // EXT SYNC step 3: the selection as it is now.
        SendSingle(host_, cmd::ExtSyncUseWrite(Low(sync_disp_sel->ItemIndex())));
    }
}

void AdjustPage::Trans_cstm_hidden() {
    const bool atw = atw_chk->Checked();
    pre_32->SetEnabled(atw);
    pre_56->SetEnabled(atw);
}

}  // namespace pages
