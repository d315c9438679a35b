// The CCD Defect page's controls, handlers and reply decoder.
#include "pages/ccd_defect.h"

#include <array>

#include "pages/hex_text.h"
#include "pages/menu_command.h"

namespace pages {

namespace {

namespace cmd = trans::cmd;

// Cursor steps by the item index of cur_step; any other index, none selected included, is 50.
int CursorStep(int item_index) {
    // Items 0 to 4 of cur_step map through this table; the sixth item, "50" (index 5), is served
    // by the fallback and not by the table. For example, index 3 gives 10, and index 5 or -1 gives
    // 50.
    static constexpr std::array<int, 5> kSteps = {1, 2, 5, 10, 20};
    return item_index >= 0 && item_index < static_cast<int>(kSteps.size())
               ? kSteps[static_cast<std::size_t>(item_index)]
               : 50;
}

// A read-only display of the defect record: grey and out of the operator's reach.
ui::EditBox* Display(QWidget* parent, const QString& name, int left, int top) {
    // The box starts at "0000" and holds four characters, the same width trans_end_kizu writes
    // with HexDigits(..., 4).
    auto* box = new ui::EditBox(parent, name, {left, top, 56, 24}, "0000");
    box->SetMaxLength(4);
    box->SetReadOnly(true);
    box->SetEnabled(false);
    return box;
}

}  // namespace

// Build must run before Wire: Wire dereferences every control pointer that Build sets, and they
// are all null until then.
CcdDefectPage::CcdDefectPage(QWidget* sheet, trans::PageHost& host) : host_(host) {
    Build(sheet);
    Wire();
}

// Left: the picture settings; middle: the defect record as the camera reports it; right: the
// cursor and the correction.
void CcdDefectPage::Build(QWidget* sheet) {
    // Every control of the page hangs below this one group box, so the sheet owns them through it.
    GroupBox13 = new ui::GroupBox(sheet, "GroupBox13", {4, 2, 615, 374}, "");

    // The item order fixes the index that kizu_agc_selClick sends: 18dB is 0, 12dB is 1 and OFF is
    // 2.
    kizu_agc_sel = new ui::RadioGroup(GroupBox13, "kizu_agc_sel", {8, 12, 100, 92}, "AGC",
                                      {"18dB", "12dB", "OFF"});
    kizu_lns_sel = new ui::RadioGroup(GroupBox13, "kizu_lns_sel", {8, 112, 100, 70}, "Lens",
                                      {"Open", "Close"});
    // OFF is index 0 and ON is index 1, which is the value h_revClick passes to Mirror.
    h_rev = new ui::RadioGroup(GroupBox13, "h_rev", {8, 190, 100, 70}, "MIRROR", {"OFF", "ON"});

    GroupBox1 = new ui::GroupBox(GroupBox13, "GroupBox1", {116, 12, 214, 196}, "CCD Defect");
    auto* odd = new ui::Label(GroupBox1, "lbl_odd", {72, 24, 48, 16}, "Odd ");
    auto* even = new ui::Label(GroupBox1, "lbl_even", {140, 24, 48, 16}, "Even ");
    auto* x = new ui::Label(GroupBox1, "lbl_read_x", {12, 48, 48, 16}, "X");
    auto* y = new ui::Label(GroupBox1, "lbl_read_y", {12, 78, 48, 16}, "Y");
    auto* peek = new ui::Label(GroupBox1, "lbl_peek", {12, 108, 48, 16}, "Peek ");
    // Each read-out is named by its row and its column: "X Odd" ... "Peek Even".
    const auto display = [this](ui::Label* row, ui::Label* column, const QString& name, int left,
                                int top) {
        ui::EditBox* box = Display(GroupBox1, name, left, top);
        ui::SetLabelName(box, row->Caption().trimmed() + ' ' + column->Caption().trimmed());
        return box;
    };
    read_x_odd = display(x, odd, "read_x_odd", 68, 44);
    read_y_odd = display(y, odd, "read_y_odd", 68, 74);
    kizu_peek_odd = display(peek, odd, "kizu_peek_odd", 68, 104);
    read_x_evn = display(x, even, "read_x_evn", 136, 44);
    read_y_evn = display(y, even, "read_y_evn", 136, 74);
    kizu_peek_evn = display(peek, even, "kizu_peek_evn", 136, 104);
    // Read sends DefectRead, and its reply fills the six boxes above in trans_end_kizu.
    kizu_read = new ui::Button(GroupBox1, "kizu_read", {12, 148, 88, 32}, "Read");
    xy_set = new ui::Button(GroupBox1, "xy_set", {112, 148, 88, 32}, "X,Y Set");

    fine_adj = new ui::GroupBox(GroupBox13, "fine_adj", {338, 12, 268, 354}, "Adjust");
    kizu_sel =
        new ui::RadioGroup(fine_adj, "kizu_sel", {8, 20, 120, 70}, "Cursor Display", {"OFF", "ON"});
    // The items are in the order of CursorStep's table, so each index steps by the amount its
    // caption shows.
    cur_step = new ui::RadioGroup(fine_adj, "cur_step", {140, 20, 120, 160}, "cursor step",
                                  {"1", "2", "5", "10", "20", "50"}, 0);
    kizu_up = new ui::Button(fine_adj, "kizu_up", {44, 96, 56, 26}, "Up");
    kizu_left = new ui::Button(fine_adj, "kizu_left", {8, 124, 56, 26}, "Left");
    kizu_right = new ui::Button(fine_adj, "kizu_right", {72, 124, 56, 26}, "Right");
    kizu_down = new ui::Button(fine_adj, "kizu_down", {44, 152, 56, 26}, "Down");
    kizu_on = new ui::RadioGroup(fine_adj, "kizu_on", {8, 188, 120, 70}, "Defect", {"OFF", "ON"});
    kf_fix = new ui::CheckBox(fine_adj, "kf_fix", {140, 196, 110, 22}, "KF_FIX");
    kf_rev = new ui::CheckBox(fine_adj, "kf_rev", {140, 224, 110, 22}, "KF_REV");
    new ui::Label(fine_adj, "lbl_ax", {12, 274, 16, 16}, "X");
    // A change handler sends only while both this box and kizu_ay hold all four characters.
    kizu_ax = new ui::EditBox(fine_adj, "kizu_ax", {30, 270, 60, 24}, "0000");
    kizu_ax->SetMaxLength(4);
    new ui::Label(fine_adj, "lbl_ay", {108, 274, 16, 16}, "Y");
    kizu_ay = new ui::EditBox(fine_adj, "kizu_ay", {126, 270, 60, 24}, "0000");
    kizu_ay->SetMaxLength(4);
    // The boxes hold the cursor's position; "X" and "Y" alone would not say of what.
    ui::SetLabelName(kizu_ax, QStringLiteral("Cursor X"));
    ui::SetLabelName(kizu_ay, QStringLiteral("Cursor Y"));
    kizu_save = new ui::Button(fine_adj, "kizu_save", {8, 310, 120, 32}, "Save");
    kizu_cancel = new ui::Button(fine_adj, "kizu_cancel", {140, 310, 120, 32}, "Cancel");
}

void CcdDefectPage::Wire() {
    kizu_agc_sel->OnClick = [this] { kizu_agc_selClick(); };
    kizu_lns_sel->OnClick = [this] { kizu_lns_selClick(); };
    h_rev->OnClick = [this] { h_revClick(); };
    kizu_read->OnClick = [this] { kizu_readClick(); };
    xy_set->OnClick = [this] { xy_setClick(); };
    kizu_sel->OnClick = [this] { kizu_selClick(); };
    kizu_up->OnClick = [this] { kizu_upClick(); };
    kizu_left->OnClick = [this] { kizu_leftClick(); };
    kizu_right->OnClick = [this] { kizu_rightClick(); };
    kizu_down->OnClick = [this] { kizu_downClick(); };
    kizu_on->OnClick = [this] { kizu_onClick(); };
    kf_fix->OnClick = [this] { kf_fixClick(); };
    kf_rev->OnClick = [this] { kf_revClick(); };
    // Both edits share one handler, so a change to either checks the lengths of both.
    kizu_ax->OnChange = [this] { kizu_a_xyChange(); };
    kizu_ay->OnChange = [this] { kizu_a_xyChange(); };
    kizu_save->OnClick = [this] { kizu_saveClick(); };
    kizu_cancel->OnClick = [this] { kizu_cancelClick(); };
}

// Both axes go out in one command, so a move along X also resends the current Y. A text that is
// not hex reads as FFFF. Every caller in this file runs Trans_chk before it.
void CcdDefectPage::SendPosition() {
    SendSingle(host_, cmd::DefectCursorMove(HexValue(kizu_ax->Text()), HexValue(kizu_ay->Text())));
}

// The item index goes out as its low byte, so no selection (-1) is sent as FF.
void CcdDefectPage::kizu_agc_selClick() {
    SendIfFree(host_, cmd::Agc(Low(kizu_agc_sel->ItemIndex())));
}

void CcdDefectPage::kizu_lns_selClick() {
    SendIfFree(host_, cmd::DefectLens(Low(kizu_lns_sel->ItemIndex())));
}

void CcdDefectPage::h_revClick() {
    SendIfFree(host_, cmd::Mirror(Low(h_rev->ItemIndex())));
}

void CcdDefectPage::kizu_readClick() {
    SendIfFree(host_, cmd::DefectRead());
}

// The Odd pair of the read-out becomes the cursor position; the Even pair is never copied.
void CcdDefectPage::xy_setClick() {
    // If Trans_chk fails, the edits are left as they are and nothing is sent.
    if (!host_.Trans_chk())
        return;
    // TransMode 3 first keeps the edits' change handler silent while they are written.
    host_.Trans().TransMode = trans::kModeSingle;
    // The read-out text is copied as it stands, so "0000" is copied before any Read.
    kizu_ax->SetText(read_x_odd->Text());
    kizu_ay->SetText(read_y_odd->Text());
    SendPosition();
}

void CcdDefectPage::kizu_selClick() {
    SendIfFree(host_, cmd::DefectCursorDisplay(Low(kizu_sel->ItemIndex())));
}

// The position wraps modulo 10000 hex; one click sends exactly one position command.
void CcdDefectPage::MoveCursor(int dx, int dy) {
    if (!host_.Trans_chk())
        return;
    // The step is read on every click, so changing cur_step between clicks takes effect on the
    // next one.
    const int step = CursorStep(cur_step->ItemIndex());
    // Only one of dx and dy is nonzero, so dx alone picks the edit to change.
    ui::EditBox* edit = dx != 0 ? kizu_ax : kizu_ay;
    // dx + dy is -1 or +1. For example, "0005" with step 10 moved Left gives 5 - 10 = -5, which as
    // uint16 is FFFB.
    const auto moved = static_cast<std::uint16_t>(HexValue(edit->Text()) + (dx + dy) * step);
    // This is set before SetText for the same reason as in xy_setClick: written after it, the
    // edit's change handler would send a second position.
    host_.Trans().TransMode = trans::kModeSingle;
    edit->SetText(HexDigits(moved, 4));
    SendPosition();
}

// Up lowers Y and Down raises it.
void CcdDefectPage::kizu_upClick() {
    MoveCursor(0, -1);
}
void CcdDefectPage::kizu_leftClick() {
    MoveCursor(-1, 0);
}
void CcdDefectPage::kizu_rightClick() {
    MoveCursor(1, 0);
}
void CcdDefectPage::kizu_downClick() {
    MoveCursor(0, 1);
}

void CcdDefectPage::kizu_onClick() {
    SendIfFree(host_, cmd::DefectCorrection(Low(kizu_on->ItemIndex())));
}

void CcdDefectPage::kf_fixClick() {
    SendIfFree(host_, cmd::KfFix(kf_fix->Checked()));
}

void CcdDefectPage::kf_revClick() {
    SendIfFree(host_, cmd::KfRev(kf_rev->Checked()));
}

// A change that leaves both edits at their four digits sends the position; three digits
// send nothing.
void CcdDefectPage::kizu_a_xyChange() {
    // Three digits in either edit stop here. A Trans_chk that fails drops the change with no
    // retry, so the typed position stays unsent until the next change.
    if (kizu_ax->Text().size() != kizu_ax->MaxLength() ||
        kizu_ay->Text().size() != kizu_ay->MaxLength())
        return;
    if (host_.Trans_chk())
        SendPosition();
}

void CcdDefectPage::kizu_saveClick() {
    SendIfFree(host_, cmd::DefectSave());
}

void CcdDefectPage::kizu_cancelClick() {
    SendIfFree(host_, cmd::DefectCancel());
}

void CcdDefectPage::trans_end_kizu() {
    const camlink::LinkData& d = host_.Link();
    // A refused command shows the error and leaves every read-out as it was.
    if (!trans::Done(d)) {
        host_.ShowMessage(kErrorText, kErrorTitle);
        return;
    }
    // Replies to the page's other commands (AGC, cursor, save and so on) leave the page unchanged.
    if (!trans::Sent(d, cmd::DefectRead()))
        return;
    const trans::DefectRecord r = trans::ReadDefectRecord(d);
    // Each field is written as four hex digits, the width the read-out boxes accept.
    read_x_odd->SetText(HexDigits(r.x_odd, 4));
    read_y_odd->SetText(HexDigits(r.y_odd, 4));
    kizu_peek_odd->SetText(HexDigits(r.peek_odd, 4));
    read_x_evn->SetText(HexDigits(r.x_even, 4));
    read_y_evn->SetText(HexDigits(r.y_even, 4));
    kizu_peek_evn->SetText(HexDigits(r.peek_even, 4));
}

}  // namespace pages
