// The Menu1 page's controls, handlers and reply decoder.
#include "pages/menu1.h"

#include "pages/menu_command.h"
#include "transactions/command_set.h"
#include "ui/name.h"

namespace pages {

namespace {

namespace cmd = trans::cmd;

// One picture setting: a captioned box holding a 0..8 bar between its two end labels.
struct Setting {
    // Carries the four controls that BuildSetting creates back to the constructor, which copies
    // them into the page's named members.
    ui::GroupBox* box;
    ui::TrackBar* bar;
    ui::Label* min;
    ui::Label* max;
};

Setting BuildSetting(QWidget* sheet, int row, const QString& key, const QString& caption,
                     const QString& min_text, const QString& max_text) {
    // Rows stack 76 pixels apart starting at 12, so row 3 (sharpness) tops at 240. Each box is 66
    // high, which leaves a 10-pixel gap between rows.
    constexpr int kTop = 12;
    constexpr int kRowPitch = 76;
    auto* box =
        new ui::GroupBox(sheet, "GroupBox_" + key, {16, kTop + row * kRowPitch, 440, 66}, caption);
    auto* min = new ui::Label(box, "lbl_" + key + "_min", {12, 30, 44, 16}, min_text);
    // The range is 0..8, which fits the one-byte value that each bar handler casts Position to.
    auto* bar = new ui::TrackBar(box, "Bar_" + key, {60, 22, 316, 34}, 0, 8);
    // The bar is all the group holds beside its end labels: the group's caption is its own.
    ui::SetLabelName(bar, caption);
    // Paging moves the bar by one position, the same as a single step.
    bar->SetPageSize(1);
    bar->SetFrequency(1);
    auto* max = new ui::Label(box, "lbl_" + key + "_max", {384, 30, 48, 16}, max_text);
    return {box, bar, min, max};
}

}  // namespace

Menu1Page::Menu1Page(QWidget* sheet, trans::PageHost& host) : host_(host) {
    const Setting bright = BuildSetting(sheet, 0, "bright", "BRIGHTNESS", "MIN ", "MAX ");
    const Setting color = BuildSetting(sheet, 1, "color", "CHROMA", "MIN ", "MAX ");
    const Setting tint = BuildSetting(sheet, 2, "tint", "TINT", "BLUE", "RED");
    const Setting sharp = BuildSetting(sheet, 3, "sharp", "SHARPNESS", "MIN ", "MAX ");
    GroupBox_bright = bright.box;
    Bar_bright = bright.bar;
    lbl_bright_min = bright.min;
    lbl_bright_max = bright.max;
    GroupBox_color = color.box;
    Bar_color = color.bar;
    lbl_color_min = color.min;
    lbl_color_max = color.max;
    GroupBox_tint = tint.box;
    Bar_tint = tint.bar;
    lbl_tint_min = tint.min;
    lbl_tint_max = tint.max;
    GroupBox_sharp = sharp.box;
    Bar_sharp = sharp.bar;
    lbl_sharp_min = sharp.min;
    lbl_sharp_max = sharp.max;

    menu1_preset = new ui::Button(sheet, "menu1_preset", {480, 242, 120, 34}, "Preset");
    // The visible caption is Exit, but the shown name set next describes storing, because a click
    // sends StoreSettings.
    menu1_save = new ui::Button(sheet, "menu1_save", {480, 296, 120, 34}, "Exit");
    ui::SetShownName(menu1_save, QString::fromUtf16(kExitStoringSettings));

    Bar_bright->OnChange = [this] { Bar_brightChange(); };
    Bar_color->OnChange = [this] { Bar_colorChange(); };
    Bar_tint->OnChange = [this] { Bar_tintChange(); };
    Bar_sharp->OnChange = [this] { Bar_sharpChange(); };
    menu1_preset->OnClick = [this] { menu1_presetClick(); };
    menu1_save->OnClick = [this] { menu1_saveClick(); };
}

void Menu1Page::SendIfFree(const trans::Command& command) {
    // When Trans_chk refuses, the change is dropped and not retried: the bar keeps its new
    // position although the camera was not told.
    if (!host_.Trans_chk())
        return;
    SendSingle(host_, command);
}

void Menu1Page::Bar_brightChange() {
    // Every move of the bar sends the new position, 0..8, as a one-byte value.
    SendIfFree(cmd::Brightness(static_cast<std::uint8_t>(Bar_bright->Position())));
}

void Menu1Page::Bar_colorChange() {
    SendIfFree(cmd::Chroma(static_cast<std::uint8_t>(Bar_color->Position())));
}

void Menu1Page::Bar_tintChange() {
    SendIfFree(cmd::Tint(static_cast<std::uint8_t>(Bar_tint->Position())));
}

void Menu1Page::Bar_sharpChange() {
    SendIfFree(cmd::Sharpness(static_cast<std::uint8_t>(Bar_sharp->Position())));
}

void Menu1Page::menu1_presetClick() {
    SendIfFree(cmd::Menu1Preset());
}

void Menu1Page::menu1_saveClick() {
    SendIfFree(cmd::StoreSettings());
}

void Menu1Page::menu1_tend() {
    const camlink::LinkData& d = host_.Link();
    // A reply that does not confirm the command shows the error message and stops here; no mode or
    // step is changed.
    if (!trans::Done(d)) {
        host_.ShowMessage(kErrorText, kErrorTitle);
        return;
    }
    // The command that was sent decides the branch. Replies to the bar commands match none of
    // these branches and end here after the Done check.
    if (trans::Sent(d, cmd::Menu1Preset())) {
        // The camera has restored its presets: read the whole page again from its first step.
        host_.Trans().TransMode = trans::kModeReadSequence;
        host_.Trans().TransStep = -1;
    } else if (trans::Sent(d, cmd::StoreSettings())) {
        // Storing the settings starts the host's dead timer, and the page does nothing more.
        host_.StartDeadtimer();
    } else if (trans::Sent(d, cmd::Menu1BlockRead())) {
        // Each bar fires its handler; TransMode 0 keeps those from sending.
        const trans::Menu1Block block = trans::ReadMenu1Block(d);
        // Each bar takes its own field of the decoded block, so the display follows the camera's
        // values.
        Bar_bright->SetPosition(block.brightness);
        Bar_color->SetPosition(block.chroma);
        Bar_tint->SetPosition(block.tint);
        Bar_sharp->SetPosition(block.sharpness);
    }
}

}  // namespace pages
