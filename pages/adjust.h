// The Adjust page: the factory adjustments of the camera. The DC-lens offset, the white-balance
// presets and the EXT SYNC use go to the camera with each click; a hidden group carries the
// four CCD timing pulses. Entering the page reads the offset, the white-balance mode and the
// EXT SYNC use into it.
#pragma once

#include <QWidget>

#include "transactions/command_set.h"
#include "transactions/page_host.h"
#include "ui/button.h"
#include "ui/check_box.h"
#include "ui/edit_box.h"
#include "ui/group_box.h"
#include "ui/label.h"
#include "ui/panel.h"
#include "ui/radio_group.h"
#include "ui/spin_button.h"

namespace pages {

class AdjustPage {
  public:
    // Builds the page's controls on the TabSheet2 sheet; the sheet owns them.
    AdjustPage(QWidget* sheet, trans::PageHost& host);
    AdjustPage(const AdjustPage&) = delete;
    AdjustPage& operator=(const AdjustPage&) = delete;

    // CCD timing pulses (hidden group).
    void rg_delayUpClick();
    void rg_delayDownClick();
    void rg_widthUpClick();
    void rg_widthDownClick();
    void shp_delayUpClick();
    void shp_delayDownClick();
    void shd_delayDwonClick();  // the up arrow of SpinButton4, named so in the layout
    void shd_delayDownClick();
    void hs_pulse_dlychange();

    // DC-lens offset.
    void pwmspinUpClick();
    void pwmspinDowmClick();
    void pwm_refChange();

    // White balance.
    void pre_32Click();
    void pre_56Click();
    void adj_wb_selClick();
    void atw_chkClick();
    void wb_pre_selClick();
    void btn_awcClick();

    void shut_disp_selClick();
    // Starts the EXT SYNC chain: read EEPROM cell 0086, write it back, write the selection.
    void sync_disp_selClick();
    void adj_saveClick();

    // Decodes every reply that arrives while the page is on show; TransMode is 3 meanwhile.
    void trans_end_adjust();
    // After every reply: the preset buttons can be pressed only while ATW is on.
    void Trans_cstm_hidden();

    ui::Panel* Panel8 = nullptr;
    ui::GroupBox* GroupBox6 = nullptr;
    ui::EditBox* rg_delay = nullptr;
    ui::EditBox* rg_width = nullptr;
    ui::EditBox* shp_delay = nullptr;
    ui::EditBox* shd_delay = nullptr;
    ui::SpinButton* SpinButton1 = nullptr;
    ui::SpinButton* SpinButton2 = nullptr;
    ui::SpinButton* SpinButton3 = nullptr;
    ui::SpinButton* SpinButton4 = nullptr;
    ui::GroupBox* GroupBox10 = nullptr;
    ui::EditBox* pwm_ref = nullptr;
    ui::SpinButton* pwmspin = nullptr;
    ui::GroupBox* GroupBox8 = nullptr;
    ui::RadioGroup* adj_wb_sel = nullptr;
    ui::RadioGroup* wb_pre_sel = nullptr;
    ui::Button* pre_32 = nullptr;
    ui::Button* pre_56 = nullptr;
    ui::Button* btn_awc = nullptr;
    ui::CheckBox* atw_chk = nullptr;
    ui::RadioGroup* sync_disp_sel = nullptr;
    ui::RadioGroup* shut_disp_sel = nullptr;
    ui::Button* adj_save = nullptr;

  private:
    void Build(QWidget* sheet);
    void Wire();

    trans::PageHost& host_;
};

}  // namespace pages
