// The RAM Display page: a hexadecimal dump of up to 255 bytes of the camera's RAM window
// EE00..FFFF, once or repeated without end, single-byte writes, and the 48 area sample values.
// A dump reads two bytes a command; its decoder, debug_tend, sends the next read itself.
#pragma once

#include <QWidget>

#include <array>
#include <cstdint>

#include "transactions/page_host.h"
#include "ui/button.h"
#include "ui/check_box.h"
#include "ui/edit_box.h"
#include "ui/group_box.h"
#include "ui/label.h"
#include "ui/memo.h"
#include "ui/spin_button.h"

namespace pages {

class RamDisplayPage {
  public:
    static constexpr int kSampleCount = 48;

    // Builds the page's controls on the TabSheet7 sheet; the sheet owns them.
    RamDisplayPage(QWidget* sheet, trans::PageHost& host);
    RamDisplayPage(const RamDisplayPage&) = delete;
    RamDisplayPage& operator=(const RamDisplayPage&) = delete;

    void ramAdrChange();
    void RamCountChange();
    void SpinRamAdrUpClick();
    void SpinRamAdrDownClick();
    void spinRamcountUpClick();
    void spinRamcountDownClick();
    void SpinRamAdrwrUpClick();
    void SpinRamAdrwrDownClick();
    void btn_ram_wClick();
    void sampClick();

    // Redraws the row addresses of the dump.
    void disp_ramadr();
    // Decodes every reply while the page is on show; TransMode is left to it.
    void debug_tend();
    // The operator stops a Repeat loop under way (Escape): Repeat is unticked, so the loop ends
    // once the dump or sample read under way is shown. True when a loop was running.
    bool StopRepeat();

    ui::GroupBox* GroupBox_ram = nullptr;
    ui::Label* lbl_ramadr = nullptr;
    ui::EditBox* ramAdr = nullptr;
    ui::SpinButton* SpinRamAdr = nullptr;
    ui::Label* lbl_ramcount = nullptr;
    ui::EditBox* RamCount = nullptr;
    ui::SpinButton* spinRamcount = nullptr;
    ui::CheckBox* RamRepeat = nullptr;
    ui::Label* Label30 = nullptr;
    ui::Memo* RdAdr = nullptr;
    ui::Memo* Memo1 = nullptr;
    ui::Label* lbl_ramadrwr = nullptr;
    ui::EditBox* ramAdrwr = nullptr;
    ui::SpinButton* SpinRamAdrwr = nullptr;
    ui::Label* lbl_ram_data = nullptr;
    ui::EditBox* ram_send_buff = nullptr;
    ui::Button* btn_ram_w = nullptr;
    ui::Button* samp = nullptr;

  private:
    void StartDump(std::uint16_t base);
    void ReadRam(std::uint16_t addr);
    void DumpReply();
    void ShowDump();
    void SampleReply();
    void ReadSample(int index);
    void ShowSamples();
    static void StepAddress(ui::EditBox* box, int delta);
    std::uint16_t DumpBase() const;

    trans::PageHost& host_;
    std::array<std::uint8_t, 512> RamBuffer_{};
    int RamReceived_ = 0;
    int SampleIndex_ = 0;
    std::array<std::uint16_t, kSampleCount> SampleValues_{};
};

}  // namespace pages
