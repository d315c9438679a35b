// The CCD Defect page: reads the defect positions the camera reports, moves the camera's
// defect cursor, switches the defect correction, and tells the camera to save or drop the
// adjusted position; also the camera's AGC, lens and mirror. Nothing is read on entry; every
// action sends one command at once.
#pragma once

#include <QWidget>

#include "transactions/command_set.h"
#include "transactions/page_host.h"
#include "ui/button.h"
#include "ui/check_box.h"
#include "ui/edit_box.h"
#include "ui/group_box.h"
#include "ui/label.h"
#include "ui/radio_group.h"

namespace pages {

class CcdDefectPage {
  public:
    // Builds the page's controls on the TabSheet6 sheet; the sheet owns them.
    CcdDefectPage(QWidget* sheet, trans::PageHost& host);
    CcdDefectPage(const CcdDefectPage&) = delete;
    CcdDefectPage& operator=(const CcdDefectPage&) = delete;

    void kizu_agc_selClick();
    void kizu_lns_selClick();
    void h_revClick();
    void kizu_readClick();
    void xy_setClick();
    void kizu_selClick();
    void kizu_upClick();
    void kizu_leftClick();
    void kizu_rightClick();
    void kizu_downClick();
    void kizu_onClick();
    void kf_fixClick();
    void kf_revClick();
    // The change handler of both kizu_ax and kizu_ay.
    void kizu_a_xyChange();
    void kizu_saveClick();
    void kizu_cancelClick();

    // Decodes the reply to the page's command (ReplyKind 9).
    void trans_end_kizu();

    ui::GroupBox* GroupBox13 = nullptr;
    ui::RadioGroup* kizu_agc_sel = nullptr;
    ui::RadioGroup* kizu_lns_sel = nullptr;
    ui::RadioGroup* h_rev = nullptr;
    ui::GroupBox* GroupBox1 = nullptr;
    ui::Button* kizu_read = nullptr;
    ui::EditBox* read_x_odd = nullptr;
    ui::EditBox* read_y_odd = nullptr;
    ui::EditBox* kizu_peek_odd = nullptr;
    ui::EditBox* read_x_evn = nullptr;
    ui::EditBox* read_y_evn = nullptr;
    ui::EditBox* kizu_peek_evn = nullptr;
    ui::Button* xy_set = nullptr;
    ui::GroupBox* fine_adj = nullptr;
    ui::RadioGroup* kizu_sel = nullptr;
    ui::Button* kizu_up = nullptr;
    ui::Button* kizu_left = nullptr;
    ui::Button* kizu_right = nullptr;
    ui::Button* kizu_down = nullptr;
    ui::RadioGroup* cur_step = nullptr;
    ui::RadioGroup* kizu_on = nullptr;
    ui::CheckBox* kf_fix = nullptr;
    ui::CheckBox* kf_rev = nullptr;
    ui::EditBox* kizu_ax = nullptr;
    ui::EditBox* kizu_ay = nullptr;
    ui::Button* kizu_save = nullptr;
    ui::Button* kizu_cancel = nullptr;

  private:
    void Build(QWidget* sheet);
    void Wire();
    // Moves the cursor by the chosen step along one axis (dx, dy are -1, 0 or 1).
    void MoveCursor(int dx, int dy);
    void SendPosition();

    trans::PageHost& host_;
};

}  // namespace pages
