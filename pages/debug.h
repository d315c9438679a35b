// The Debug page: DSP registers by name, single words of both EEPROMs, the camera's push
// switches and any command typed in hexadecimal. Every address change reads at once, every
// complete data text writes at once; read replies come back through Trans_rd_dbg. The
// "Data Copy (DSP)" group is a module of its own; it takes the sheet's lower left corner.
#pragma once

#include <QWidget>

#include <cstdint>

#include "transactions/command_set.h"
#include "transactions/page_host.h"
#include "ui/button.h"
#include "ui/combo_box.h"
#include "ui/edit_box.h"
#include "ui/group_box.h"
#include "ui/label.h"
#include "ui/spin_button.h"

namespace pages {

// The command line's text holds more bytes than a command payload.
inline constexpr const char* kCommandTooLongText = "Command longer than 15 bytes: not sent.";
inline constexpr const char* kCommandTooLongTitle = "Send";

class DebugPage {
  public:
    // Builds the page's controls on the TabSheet5 sheet; the sheet owns them.
    DebugPage(QWidget* sheet, trans::PageHost& host);
    DebugPage(const DebugPage&) = delete;
    DebugPage& operator=(const DebugPage&) = delete;

    // " DSP"
    void DspAdrChange();
    void DspDataChange();
    void DspDatSpinUpClick();
    void DspDatSpinDownClick();
    void DspRadixChange();
    // "EEPROM (DSP)"
    void eepadrChange();
    void EepdataChange();
    void eepadrspinUpClick();
    void eepadrspinDownClick();
    void SpinEepdatUpClick();
    void SpinEepdatDownClick();
    // "EEPROM (MPU)"
    void mepadrChange();
    void mepdataChange();
    void mepadrspinUpClick();
    void mepadrspinDownClick();
    void SpinMepdatUpClick();
    void SpinMepdatDownClick();
    // "Push SW"
    void push_upClick();
    void push_downClick();
    void push_leftClick();
    void push_rightClick();
    void push_enterClick();
    // "Command"
    void RamSendClick();

    // Decodes a confirmed read reply: the value goes into the Data box of what was read.
    void Trans_rd_dbg();

    // One press of a push switch, when Trans_chk allows; TransMode 3 until the reply.
    void Press(trans::PushSwitch key);

    std::uint16_t MaskStep() const { return MaskStep_; }

    ui::GroupBox* GroupBox_dsp = nullptr;
    ui::Label* lbl_dspadr = nullptr;
    ui::ComboBox* DspAdr = nullptr;
    ui::Label* lbl_dspdata = nullptr;
    ui::EditBox* DspData = nullptr;
    ui::SpinButton* DspDatSpin = nullptr;
    ui::Label* lbl_dspradix = nullptr;
    ui::EditBox* DspRadix = nullptr;

    ui::GroupBox* GroupBox_eep = nullptr;
    ui::Label* lbl_eepadr = nullptr;
    ui::EditBox* eepadr = nullptr;
    ui::SpinButton* eepadrspin = nullptr;
    ui::Label* lbl_eepdata = nullptr;
    ui::EditBox* Eepdata = nullptr;
    ui::SpinButton* SpinEepdat = nullptr;

    ui::GroupBox* GroupBox_mep = nullptr;
    ui::Label* lbl_mepadr = nullptr;
    ui::EditBox* mepadr = nullptr;
    ui::SpinButton* mepadrspin = nullptr;
    ui::Label* lbl_mepdata = nullptr;
    ui::EditBox* mepdata = nullptr;
    ui::SpinButton* SpinMepdat = nullptr;

    ui::GroupBox* GroupBox_push = nullptr;
    ui::Button* push_up = nullptr;
    ui::Button* push_down = nullptr;
    ui::Button* push_left = nullptr;
    ui::Button* push_right = nullptr;
    ui::Button* push_enter = nullptr;

    ui::GroupBox* GroupBox_command = nullptr;
    ui::Label* Label5 = nullptr;
    ui::EditBox* SendBuffer = nullptr;
    ui::Button* RamSend = nullptr;

  private:
    // A data box's value belongs to no register or address yet: its caption, or an edit made
    // with none chosen.
    static constexpr int kNoOwner = -1;

    // One EEPROM group: its controls, device byte, reply kind and highest writable address,
    // and the address the value in its data box belongs to.
    struct Eeprom {
        ui::EditBox* adr;
        ui::EditBox* data;
        std::uint8_t device;
        std::uint8_t reply_kind;
        std::uint16_t limit;
        int data_of = kNoOwner;
    };

    void AddressChange(const Eeprom& e);
    void DataChange(Eeprom& e);
    void AddressStep(const Eeprom& e, int delta);
    void DataStep(const Eeprom& e, int delta);
    void DspDataStep(bool up);
    int SelectedRegister() const;
    void Send(const trans::Command& command, std::uint8_t reply_kind);
    void SetByReply(ui::EditBox* box, bool& flag, std::uint16_t value);

    trans::PageHost& host_;
    Eeprom dsp_eeprom_{};
    Eeprom mpu_eeprom_{};
    // The register the value in DspData was read from, or chosen when it was typed.
    int DspDataOf_ = kNoOwner;
    bool DspDataSetByReply_ = false;
    bool EepDataSetByReply_ = false;
    std::uint16_t MaskStep_ = 1;
};

}  // namespace pages
