// The Menu1 page: the camera's picture settings (brightness, chroma, tint, sharpness) as
// track bars, with Preset and Exit. Every bar movement is written to the camera at once; the
// page's block read fills the bars.
#pragma once

#include <QWidget>

#include "transactions/command_set.h"
#include "transactions/page_host.h"
#include "ui/button.h"
#include "ui/group_box.h"
#include "ui/label.h"
#include "ui/track_bar.h"

namespace pages {

class Menu1Page {
  public:
    // Builds the page's controls on the Tab_menu1 sheet; the sheet owns them.
    Menu1Page(QWidget* sheet, trans::PageHost& host);
    Menu1Page(const Menu1Page&) = delete;
    Menu1Page& operator=(const Menu1Page&) = delete;

    void Bar_brightChange();
    void Bar_colorChange();
    void Bar_tintChange();
    void Bar_sharpChange();
    void menu1_presetClick();
    void menu1_saveClick();

    // Decodes the reply to the page's last command; TransMode is already back from 3 to 1.
    void menu1_tend();

    ui::GroupBox* GroupBox_bright = nullptr;
    ui::TrackBar* Bar_bright = nullptr;
    ui::Label* lbl_bright_min = nullptr;
    ui::Label* lbl_bright_max = nullptr;
    ui::GroupBox* GroupBox_color = nullptr;
    ui::TrackBar* Bar_color = nullptr;
    ui::Label* lbl_color_min = nullptr;
    ui::Label* lbl_color_max = nullptr;
    ui::GroupBox* GroupBox_tint = nullptr;
    ui::TrackBar* Bar_tint = nullptr;
    ui::Label* lbl_tint_min = nullptr;
    ui::Label* lbl_tint_max = nullptr;
    ui::GroupBox* GroupBox_sharp = nullptr;
    ui::TrackBar* Bar_sharp = nullptr;
    ui::Label* lbl_sharp_min = nullptr;
    ui::Label* lbl_sharp_max = nullptr;
    ui::Button* menu1_preset = nullptr;
    ui::Button* menu1_save = nullptr;

  private:
    void SendIfFree(const trans::Command& command);

    trans::PageHost& host_;
};

}  // namespace pages
