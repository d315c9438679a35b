// The Menu2 page: exposure, gain, white balance, shutter, mirror, back-light compensation,
// positive/negative, sync and zoom. Every change is written to the camera at once; controls
// that refine a setting are shown only while that setting is on, recomputed after each
// confirmed reply.
#pragma once

#include <QWidget>

#include "transactions/command_set.h"
#include "transactions/page_host.h"
#include "ui/button.h"
#include "ui/group_box.h"
#include "ui/label.h"
#include "ui/radio_group.h"
#include "ui/track_bar.h"

namespace pages {

class Menu2Page {
  public:
    // Builds the page's controls on the Tab_menu2 sheet; the sheet owns them.
    Menu2Page(QWidget* sheet, trans::PageHost& host);
    Menu2Page(const Menu2Page&) = delete;
    Menu2Page& operator=(const Menu2Page&) = delete;

    void iris_selClick();
    void agc_selClick();
    void wb_selClick();
    void awc_trgClick();
    void shut_selChange();
    void mirror_selClick();
    void blc_selClick();
    void Bar_blcChange();
    void posi_selClick();
    void sync_selClick();
    void Bar_phaseChange();
    void zoom_selClick();
    void Bar_zoomChange();
    void menu2_presetClick();
    void menu2_saveClick();
    // Tick of the window's awc_Timer: the AWC trigger has had its time.
    void awc_TimerTimer();

    // Decodes the reply to the page's last command; TransMode is already back from 3 to 1.
    void menu2_tend();
    // Shows the refining controls whose setting is on.
    void menu2_enabled();

    // True until the camera reports that it uses external sync; the sync controls stay
    // hidden meanwhile. The window sets it at start.
    bool ExtSyncNoUse() const { return ext_sync_no_use_; }
    void SetExtSyncNoUse(bool no_use) { ext_sync_no_use_ = no_use; }

    ui::RadioGroup* iris_sel = nullptr;
    ui::RadioGroup* agc_sel = nullptr;
    ui::RadioGroup* wb_sel = nullptr;
    ui::Button* awc_trg = nullptr;
    ui::GroupBox* GroupBox_shut = nullptr;
    ui::TrackBar* shut_sel = nullptr;
    ui::Label* sht_str = nullptr;
    ui::Label* lbl_shut_min = nullptr;
    ui::Label* lbl_shut_max = nullptr;
    ui::RadioGroup* mirror_sel = nullptr;
    ui::RadioGroup* blc_sel = nullptr;
    ui::GroupBox* GroupBox_blc = nullptr;
    ui::TrackBar* Bar_blc = nullptr;
    ui::Label* lbl_blc_min = nullptr;
    ui::Label* lbl_blc_max = nullptr;
    ui::RadioGroup* posi_sel = nullptr;
    ui::RadioGroup* sync_sel = nullptr;
    ui::GroupBox* Group_phase = nullptr;
    ui::TrackBar* Bar_phase = nullptr;
    ui::Label* lbl_phase_min = nullptr;
    ui::Label* lbl_phase_max = nullptr;
    ui::RadioGroup* zoom_sel = nullptr;
    ui::GroupBox* GroupBox_zoom = nullptr;
    ui::TrackBar* Bar_zoom = nullptr;
    ui::Label* lbl_zoom_min = nullptr;
    ui::Label* lbl_zoom_max = nullptr;
    ui::Button* menu2_preset = nullptr;
    ui::Button* menu2_save = nullptr;

  private:
    void Build(QWidget* sheet);
    void Wire();
    bool SendIfFree(const trans::Command& command);
    void ShowShutterText();
    void ApplyExtSyncUse(bool no_use);

    trans::PageHost& host_;
    bool ext_sync_no_use_ = true;
};

}  // namespace pages
