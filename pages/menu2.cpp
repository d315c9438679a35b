// The Menu2 page's controls, handlers, reply decoder and the visibility of the refining
// controls.
#include "pages/menu2.h"

#include "pages/menu_command.h"
#include "transactions/command_set.h"
#include "ui/name.h"

namespace pages {

namespace {

namespace cmd = trans::cmd;

// A setting's refining bar: a captioned box holding the bar between its two end labels.
struct Refinement {
    ui::GroupBox* box;
    ui::TrackBar* bar;
    ui::Label* min;
    ui::Label* max;
};

// Builds the box at x 106 beside the on/off radio group of the same top, so that the two line up
// in a row; the end labels are named from key, so key "blc" gives lbl_blc_min and lbl_blc_max, and
// the bar runs from 0 to bar_max.
Refinement BuildRefinement(QWidget* sheet, int top, const QString& box_name, const QString& caption,
                           const QString& key, const QString& bar_name, int bar_max,
                           const QString& min_text, const QString& max_text) {
    auto* box = new ui::GroupBox(sheet, box_name, {106, top, 300, 68}, caption);
    auto* min = new ui::Label(box, "lbl_" + key + "_min", {8, 30, 40, 16}, min_text);
    auto* bar = new ui::TrackBar(box, bar_name, {50, 22, 188, 32}, 0, bar_max);
    // The bar is all the group holds beside its end labels: the group's caption is its own.
    ui::SetLabelName(bar, caption);
    auto* max = new ui::Label(box, "lbl_" + key + "_max", {242, 30, 54, 16}, max_text);
    return {box, bar, min, max};
}

}  // namespace

// Wire dereferences the controls Build creates, so it must come second. ApplyExtSyncUse(true) then
// hides the sync controls, and menu2_enabled sets the rest from the default indices of 0: the
// shutter bar, AWC button, BLC bar and zoom bar all start hidden.
Menu2Page::Menu2Page(QWidget* sheet, trans::PageHost& host) : host_(host) {
    Build(sheet);
    Wire();
    // Until the camera says otherwise it is taken not to use external sync.
    ApplyExtSyncUse(true);
    menu2_enabled();
}

// Two columns: on the left each on/off choice beside the box that refines it, on the right
// the plain choices and the page's buttons.
void Menu2Page::Build(QWidget* sheet) {
    // Index 0 is ELC and 1 is ALC; menu2_enabled shows the shutter controls only for a non-zero
    // index.
    iris_sel = new ui::RadioGroup(sheet, "iris_sel", {8, 4, 92, 84}, "IRIS", {"ELC", "ALC"}, 0);
    GroupBox_shut = new ui::GroupBox(sheet, "GroupBox_shut", {106, 4, 300, 84}, "Shutter Speed");
    lbl_shut_min = new ui::Label(GroupBox_shut, "lbl_shut_min", {8, 26, 40, 16}, "OFF  ");
    shut_sel = new ui::TrackBar(GroupBox_shut, "shut_sel", {50, 18, 188, 32}, 0, 15);
    ui::SetLabelName(shut_sel, GroupBox_shut->Caption());
    lbl_shut_max = new ui::Label(GroupBox_shut, "lbl_shut_max", {242, 26, 54, 16}, "1/12000");
    // Sixteen blanks hold the label's place until ShowShutterText fills it from the bar's
    // position.
    sht_str = new ui::Label(GroupBox_shut, "sht_str", {124, 58, 64, 16}, QString(16, ' '));

    blc_sel = new ui::RadioGroup(sheet, "blc_sel", {8, 94, 92, 68}, "BLC", {"OFF", "ON"}, 0);
    const Refinement blc = BuildRefinement(sheet, 94, "GroupBox_blc", "BLC Level", "blc", "Bar_blc",
                                           8, "MIN ", "MAX ");
    GroupBox_blc = blc.box;
    Bar_blc = blc.bar;
    lbl_blc_min = blc.min;
    lbl_blc_max = blc.max;

    sync_sel = new ui::RadioGroup(sheet, "sync_sel", {8, 168, 92, 68}, "SYNC", {"INT", "EXT"}, 0);
    // The maximum of 524 holds only until a PhaseMaxRead reply replaces it in menu2_tend.
    const Refinement phase = BuildRefinement(sheet, 168, "Group_phase", "Phase Level", "phase",
                                             "Bar_phase", 524, "0 ", "360 ");
    Group_phase = phase.box;
    Bar_phase = phase.bar;
    Bar_phase->SetFrequency(80);
    lbl_phase_min = phase.min;
    lbl_phase_max = phase.max;

    zoom_sel = new ui::RadioGroup(sheet, "zoom_sel", {8, 242, 92, 68}, "ZOOM", {"OFF", "ON"}, 0);
    const Refinement zoom = BuildRefinement(sheet, 242, "GroupBox_zoom", "Zoom Level", "zoom",
                                            "Bar_zoom", 8, "x1 ", "x2 ");
    GroupBox_zoom = zoom.box;
    Bar_zoom = zoom.bar;
    lbl_zoom_min = zoom.min;
    lbl_zoom_max = zoom.max;

    // The index goes out as is, so 18dB sends 0, 12dB sends 1 and OFF sends 2.
    agc_sel =
        new ui::RadioGroup(sheet, "agc_sel", {420, 4, 94, 92}, "AGC", {"18dB", "12dB", "OFF"}, 0);
    wb_sel = new ui::RadioGroup(sheet, "wb_sel", {522, 4, 94, 92}, "W/B", {"ATW", "AWC", "FIX"}, 0);
    awc_trg = new ui::Button(sheet, "awc_trg", {522, 102, 94, 28}, "AWC");
    mirror_sel =
        new ui::RadioGroup(sheet, "mirror_sel", {420, 136, 94, 68}, "MIRROR", {"OFF", "ON"}, 0);
    posi_sel =
        new ui::RadioGroup(sheet, "posi_sel", {522, 136, 94, 68}, "POSI/PEGA", {"POSI", "NEGA"}, 0);
    menu2_preset = new ui::Button(sheet, "menu2_preset", {420, 276, 94, 34}, "Preset");
    menu2_save = new ui::Button(sheet, "menu2_save", {522, 276, 94, 34}, "Exit");
    // The caption stays "Exit" while a screen reader is given the longer name.
    ui::SetShownName(menu2_save, QString::fromUtf16(kExitStoringSettings));
}

// Each handler below is reached only through these assignments, so a control added in Build sends
// nothing until it is wired here.
void Menu2Page::Wire() {
    iris_sel->OnClick = [this] { iris_selClick(); };
    agc_sel->OnClick = [this] { agc_selClick(); };
    wb_sel->OnClick = [this] { wb_selClick(); };
    awc_trg->OnClick = [this] { awc_trgClick(); };
    shut_sel->OnChange = [this] { shut_selChange(); };
    mirror_sel->OnClick = [this] { mirror_selClick(); };
    blc_sel->OnClick = [this] { blc_selClick(); };
    Bar_blc->OnChange = [this] { Bar_blcChange(); };
    posi_sel->OnClick = [this] { posi_selClick(); };
    sync_sel->OnClick = [this] { sync_selClick(); };
    Bar_phase->OnChange = [this] { Bar_phaseChange(); };
    zoom_sel->OnClick = [this] { zoom_selClick(); };
    Bar_zoom->OnChange = [this] { Bar_zoomChange(); };
    menu2_preset->OnClick = [this] { menu2_presetClick(); };
    menu2_save->OnClick = [this] { menu2_saveClick(); };
}

// Unlike the shared helper it reports whether the command went out, which shut_selChange needs
// before it updates the shutter text.
bool Menu2Page::SendIfFree(const trans::Command& command) {
    if (!host_.Trans_chk())
        return false;
    SendSingle(host_, command);
    return true;
}

void Menu2Page::ShowShutterText() {
    sht_str->SetCaption(QString::fromStdString(host_.ShutterText(shut_sel->Position())));
}

void Menu2Page::iris_selClick() {
    // The item index travels as its low byte: ALC, index 1, sends 0x01.
    SendIfFree(cmd::Iris(Low(iris_sel->ItemIndex())));
}

void Menu2Page::agc_selClick() {
    SendIfFree(cmd::Agc(Low(agc_sel->ItemIndex())));
}

void Menu2Page::wb_selClick() {
    SendIfFree(cmd::WbMode(Low(wb_sel->ItemIndex())));
}

// Trans_chk is asked here rather than through SendIfFree because the controls must be disabled,
// and the timer started, only when the trigger will really go out.
void Menu2Page::awc_trgClick() {
    if (!host_.Trans_chk())
        return;
    // The camera needs about three seconds to balance; the timer gives the controls back.
    awc_trg->SetEnabled(false);
    wb_sel->SetEnabled(false);
    host_.SetAwcTimerEnabled(true);
    SendSingle(host_, cmd::AwcTrigger());
}

// A move that Trans_chk refuses leaves the label showing the text of the last position that was
// sent.
void Menu2Page::shut_selChange() {
    if (SendIfFree(cmd::Shutter(Low(shut_sel->Position()))))
        ShowShutterText();
}

void Menu2Page::mirror_selClick() {
    SendIfFree(cmd::Mirror(Low(mirror_sel->ItemIndex())));
}

void Menu2Page::blc_selClick() {
    SendIfFree(cmd::BlcOnOff(Low(blc_sel->ItemIndex())));
}

void Menu2Page::Bar_blcChange() {
    SendIfFree(cmd::BlcLevel(Low(Bar_blc->Position())));
}

void Menu2Page::posi_selClick() {
    SendIfFree(cmd::PosiNega(Low(posi_sel->ItemIndex())));
}

void Menu2Page::sync_selClick() {
    SendIfFree(cmd::SyncIntExt(Low(sync_sel->ItemIndex())));
}

void Menu2Page::Bar_phaseChange() {
    // The phase is sent as a 16-bit value because its range passes 255; a low byte would turn a
    // position of 300 into 44.
    SendIfFree(cmd::SyncPhase(static_cast<std::uint16_t>(Bar_phase->Position())));
}

void Menu2Page::zoom_selClick() {
    SendIfFree(cmd::ZoomOnOff(Low(zoom_sel->ItemIndex())));
}

void Menu2Page::Bar_zoomChange() {
    SendIfFree(cmd::ZoomLevel(Low(Bar_zoom->Position())));
}

// The reply to this command restarts the page's read sequence in menu2_tend.
void Menu2Page::menu2_presetClick() {
    SendIfFree(cmd::Menu2Preset());
}

// The reply to this command starts the host's dead timer in menu2_tend.
void Menu2Page::menu2_saveClick() {
    SendIfFree(cmd::StoreSettings());
}

// The timer is switched off first so that it fires once per trigger; it then gives back the two
// controls that awc_trgClick disabled.
void Menu2Page::awc_TimerTimer() {
    host_.SetAwcTimerEnabled(false);
    awc_trg->SetEnabled(true);
    wb_sel->SetEnabled(true);
}

// With no_use false only the radio group and the phase box are shown; the bar and its end labels
// are left for menu2_enabled to set from sync_sel.
void Menu2Page::ApplyExtSyncUse(bool no_use) {
    ext_sync_no_use_ = no_use;
    sync_sel->SetVisible(!no_use);
    Group_phase->SetVisible(!no_use);
    if (no_use) {
        Bar_phase->SetVisible(false);
        lbl_phase_min->SetVisible(false);
        lbl_phase_max->SetVisible(false);
    }
}

// A failed reply shows the error and returns before menu2_enabled, so the visibility of the
// controls stays as it was.
void Menu2Page::menu2_tend() {
    const camlink::LinkData& d = host_.Link();
    if (!trans::Done(d)) {
        host_.ShowMessage(kErrorText, kErrorTitle);
        return;
    }
    if (trans::Sent(d, cmd::Menu2Preset())) {
        // The camera has restored its presets: read the whole page again from its first step.
        host_.Trans().TransMode = trans::kModeReadSequence;
        host_.Trans().TransStep = -1;
    } else if (trans::Sent(d, cmd::StoreSettings())) {
        host_.StartDeadtimer();
    } else if (trans::ExtSyncUseReply(d)) {
        // A read value of 1 hides the sync controls; any other value shows them.
        ApplyExtSyncUse(trans::ReadValue(d) == 1);
    } else if (trans::Sent(d, cmd::PhaseMaxRead())) {
        // The camera's reported maximum replaces the 524 given to the bar at build time.
        Bar_phase->SetMax(trans::ReadValue(d));
    } else if (trans::Sent(d, cmd::Menu2BlockRead())) {
        // Each control fires its handler; TransMode 0 keeps those from sending, so the
        // shutter text is set here.
        const trans::Menu2Block block = trans::ReadMenu2Block(d);
        shut_sel->SetPosition(block.shutter);
        ShowShutterText();
        agc_sel->SetItemIndex(block.agc);
        wb_sel->SetItemIndex(block.wb);
        Bar_blc->SetPosition(block.blc_level);
        Bar_zoom->SetPosition(block.zoom_level());
        iris_sel->SetItemIndex(block.iris());
        mirror_sel->SetItemIndex(block.mirror());
        blc_sel->SetItemIndex(block.blc());
        posi_sel->SetItemIndex(block.posi_nega());
        sync_sel->SetItemIndex(block.sync());
        zoom_sel->SetItemIndex(block.zoom());
        Bar_phase->SetPosition(block.phase);
    }
    // Runs after every reply that passed the check, whichever branch above was taken, so that
    // visibility follows the values just decoded.
    menu2_enabled();
}

void Menu2Page::menu2_enabled() {
    const bool alc = iris_sel->ItemIndex() != 0;
    shut_sel->SetVisible(alc);
    sht_str->SetVisible(alc);
    lbl_shut_min->SetVisible(alc);
    lbl_shut_max->SetVisible(alc);

    // Only AWC, index 1, shows the trigger; ATW (0) and FIX (2) hide it.
    awc_trg->SetVisible(wb_sel->ItemIndex() == 1);

    const bool blc_on = blc_sel->ItemIndex() != 0;
    Bar_blc->SetVisible(blc_on);
    lbl_blc_min->SetVisible(blc_on);
    lbl_blc_max->SetVisible(blc_on);

    // While the camera reports no external sync the phase controls are left alone, so the hiding
    // done by ApplyExtSyncUse stands.
    if (!ext_sync_no_use_) {
        const bool ext = sync_sel->ItemIndex() != 0;
        Bar_phase->SetVisible(ext);
        lbl_phase_min->SetVisible(ext);
        lbl_phase_max->SetVisible(ext);
    }

    // Zoom OFF is index 0; any other index shows the zoom bar and its end labels.
    const bool zoom_on = zoom_sel->ItemIndex() != 0;
    Bar_zoom->SetVisible(zoom_on);
    lbl_zoom_min->SetVisible(zoom_on);
    lbl_zoom_max->SetVisible(zoom_on);
}

}  // namespace pages
