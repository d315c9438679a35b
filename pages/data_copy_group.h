// The Debug page's group "Data Copy (DSP)": the DSP EEPROM copied word by word into a .dat
// file (Camera->PC) and a .dat file sent back line by line, one command per line, each after
// the camera has answered the one before (PC->Camera).
#pragma once

#include <QWidget>

#include "pages/copy_engine.h"
#include "transactions/page_host.h"
#include "ui/button.h"
#include "ui/group_box.h"
#include "ui/label.h"
#include "ui/panel.h"
#include "ui/progress_bar.h"

namespace pages {

class DataCopyGroup {
  public:
    // Builds GroupBox2 on the Debug page's sheet; the sheet owns the controls.
    DataCopyGroup(QWidget* sheet, trans::PageHost& host, CopyEngine& engine);
    DataCopyGroup(const DataCopyGroup&) = delete;
    DataCopyGroup& operator=(const DataCopyGroup&) = delete;

    void CtopOkClick();
    void ptocOkClick();
    // The camera has carried out the last line sent (ReplyKind 5): send the next one, or end.
    void data_copy_next();

    ui::GroupBox* GroupBox2 = nullptr;
    ui::Button* CtopOk = nullptr;
    ui::Button* ptocOk = nullptr;
    ui::ProgressBar* ProgressBar1 = nullptr;
    ui::Panel* Copyfname = nullptr;
    ui::Label* Label22 = nullptr;
    ui::Label* complete = nullptr;
    ui::Label* Label9 = nullptr;

  private:
    // Step 1 of both copies: the direction shown, progress and file name cleared.
    void Begin(const QString& direction);

    trans::PageHost& host_;
    CopyEngine& engine_;
};

}  // namespace pages
