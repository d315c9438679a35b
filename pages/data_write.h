// The Data Write page: whole EEPROM images between camera and .dat file. The DSP panel
// (Panel7) and the MPU panel (mep_panel, hidden) each read the EEPROM word by word into a
// file (Camera->PC) and send a file to the camera as one block frame followed by a reset
// (PC->Camera); "Same File Name" repeats the last file on camera after camera. The page also
// carries the function check's group (GroupBox11, hidden), whose behaviour lives elsewhere.
#pragma once

#include <QWidget>

#include <cstdint>

#include "pages/copy_engine.h"
#include "pages/copy_host.h"
#include "transactions/page_host.h"
#include "ui/button.h"
#include "ui/check_box.h"
#include "ui/group_box.h"
#include "ui/label.h"
#include "ui/panel.h"
#include "ui/progress_bar.h"
#include "ui/radio_group.h"

namespace pages {

class DataWritePage {
  public:
    // Builds the page's controls on the TabSheet1 sheet; the sheet owns them.
    DataWritePage(QWidget* sheet, trans::PageHost& host, CopyHost& copy_host, CopyEngine& engine);
    DataWritePage(const DataWritePage&) = delete;
    DataWritePage& operator=(const DataWritePage&) = delete;

    void CtopOkClick2();
    void ptocOkClick2();
    void mep_CtopOKClick();
    void mep_PtocOKClick();
    // Build and send the block frame of the DSP / MPU panel.
    void SohCommand();
    void MepCommand();
    // The camera has answered the block (ReplyKind 5 or 11): reset it and finish the copy.
    void block_copy_done(int reply_kind);

    ui::Panel* Panel3 = nullptr;

    ui::Panel* Panel7 = nullptr;
    ui::Button* CtopOK2 = nullptr;
    ui::Button* ptocOk2 = nullptr;
    ui::CheckBox* Same = nullptr;
    ui::ProgressBar* ProgressBar3 = nullptr;
    ui::Panel* Copyfname2 = nullptr;
    ui::Label* Label35 = nullptr;
    ui::Label* complete2 = nullptr;
    ui::Label* Label33 = nullptr;
    ui::RadioGroup* EEptype = nullptr;

    ui::Panel* mep_panel = nullptr;
    ui::Label* mep_title = nullptr;
    ui::Button* mep_CtopOK = nullptr;
    ui::Button* mep_PtocOK = nullptr;
    ui::CheckBox* mep_same = nullptr;
    ui::ProgressBar* mep_ProgressBar = nullptr;
    ui::Panel* mep_copyfname = nullptr;
    ui::Label* mep_label35 = nullptr;
    ui::Label* mep_complete = nullptr;
    ui::Label* Label24 = nullptr;
    ui::RadioGroup* mep_EEptype = nullptr;

    // The function check: built here, given its behaviour by the Debug page's module.
    ui::GroupBox* GroupBox11 = nullptr;
    ui::Button* function_chk = nullptr;
    ui::Button* fun_next = nullptr;
    ui::Button* fun_cancel = nullptr;

  private:
    // One EEPROM panel: its controls and what tells the two apart on the line.
    struct Side {
        ui::Label* direction;
        ui::ProgressBar* progress;
        ui::Panel* file_name;
        ui::Label* complete;
        ui::CheckBox* same;
        const copies::Eeprom* eeprom;
        std::uint8_t from_camera_kind;
        std::uint8_t to_camera_kind;
        const char* block_copy;  // the copy as the line trace names it
    };

    void BuildDspPanel(QWidget* parent);
    void BuildMpuPanel(QWidget* parent);
    void BuildFunctionCheck(QWidget* parent);
    void CameraToPc(const Side& side);
    void PcToCamera(const Side& side);
    void SendBlock(const Side& side);
    const Side& SideOf(int reply_kind) const;

    trans::PageHost& host_;
    CopyHost& copy_host_;
    CopyEngine& engine_;
    Side dsp_{};
    Side mpu_{};
};

}  // namespace pages
