// The main window: the composition root. It builds the layout of its operating mode, owns the
// port, the timers and the shared frames and state, and wires every control to its handler.
// The link supervisor, the sequencer and the page modules do the work.
#pragma once

#include <QWidget>

#include <array>
#include <memory>
#include <string>

#include "app/layout.h"
#include "link/link_data.h"
#include "link/link_ui.h"
#include "link/supervisor.h"
#include "pages/copy_host.h"
#include "serial/comm.h"
#include "serial/qt_event_loop_poster.h"
#include "transactions/page_host.h"
#include "transactions/sequencer.h"
#include "transactions/trans_data.h"

namespace ui {
class Button;
class Dialogs;
class EditBox;
class Label;
class PageControl;
class Panel;
class RadioGroup;
class StatusBar;
class Timer;
}  // namespace ui

namespace pages {
class CopyEngine;
class DataCopyGroup;
class DataWritePage;
class DebugPage;
class FunctionCheck;
class FunctionCheckSelections;
class Menu1Page;
class Menu2Page;
class AdjustPage;
class CcdDefectPage;
class RamDisplayPage;
}  // namespace pages

namespace app {

class ServiceAccess;

// Timer intervals in milliseconds. The programs use these; tests may shorten them.
struct Intervals {
    int send_timer = camlink::LinkSupervisor::kTickMs;
    int reply_timer = camlink::LinkSupervisor::kTickMs;
    int deadtimer = 1;
    int awc_timer = 3100;
};

class Tvamof : public QWidget,
               public camlink::LinkUi,
               public camlink::LinkTimers,
               public trans::SequencerHost,
               public trans::PageHost,
               public pages::CopyHost {
  public:
    // Builds the window for `mode` (the layout's func_sel item index) and starts connecting on
    // the devices COM1 and COM2 stand for. `trace`, when given, records the line from the first
    // byte; it must outlive the window.
    Tvamof(int mode, ui::Dialogs& dialogs, const serial::PortDevices& devices,
           Intervals intervals = {}, camlink::LineTrace* trace = nullptr);
    ~Tvamof() override;

    // Handlers of the window's own controls.
    void ExitbtnClick();
    void CameraResetClick() override;
    void Panel5Click();
    // Escape: stops a copy word by word or line by line, or the RAM Display's Repeat loop.
    void EscapePress();
    void FormDestroy();

    // True once the program has ended (Exit, the close box, the deferred shutdown or the
    // connection give-up), even before the window was first shown.
    bool Ended() const { return ended_; }

    // The shared state and the parts, for the page modules and for tests.
    camlink::LinkData& Link() override { return link_; }
    trans::TransData& Trans() override { return trans_; }
    serial::TComm& Comm1() { return comm_; }
    camlink::LinkSupervisor& Supervisor() { return *supervisor_; }
    trans::Sequencer& Sequencer() { return *sequencer_; }
    pages::Menu1Page& Menu1() { return *menu1_; }
    pages::Menu2Page& Menu2() { return *menu2_; }
    pages::AdjustPage& Adjust() { return *adjust_; }
    pages::CcdDefectPage& CcdDefect() { return *ccd_defect_; }
    pages::DataWritePage& DataWrite() { return *data_write_; }
    pages::FunctionCheck& FunctionCheck() { return *function_check_; }
    pages::DataCopyGroup& DataCopy() { return *data_copy_; }
    pages::CopyEngine& Copies() { return *copies_; }
    pages::DebugPage& Debug() { return *debug_; }
    pages::RamDisplayPage& RamDisplay() { return *ram_display_; }
    ui::PageControl& PageControl1() { return *PageControl1_; }
    ui::StatusBar& StatusBar1() { return *StatusBar1_; }

    // camlink::LinkUi
    void SetStatusPanel(int panel, const std::string& text) override;
    std::string StatusPanelText(int panel) const override;
    void ShowMessage(const std::string& text, const std::string& title) override;
    void ShowGiveUp(const std::string& text, const std::string& title,
                    const std::string& details) override;
    void ShowException(const std::exception& e) override;
    void BusyCursor() override;
    void NormalCursor() override;
    void SetPageControlEnabled(bool enabled) override;
    void GiveBackPageControl() override;
    void FlashPanel5() override;
    void SetWindowSize(int width, int height) override;
    int OperatingMode() const override;
    // Standard error, one line each, prefixed with the program's name.
    void Diagnostic(const std::string& line) override;
    // The title names the camera and its device; the platform adds the program's name.
    void ShowConnected(const std::string& camera_id, const std::string& device) override;

    // camlink::LinkTimers
    void SetSendTimerEnabled(bool enabled) override;
    void SetReplyTimerEnabled(bool enabled) override;
    void SetDeadtimerEnabled(bool enabled) override;
    void CloseWindow() override;

    // trans::SequencerHost and trans::PageHost
    int ActivePage() const override;
    void SrCommand(int count) override;
    void SetResetVisible(bool visible) override;
    void SetExitVisible(bool visible) override;
    bool Trans_chk() override;
    void StartDeadtimer() override;
    void SetAwcTimerEnabled(bool enabled) override;
    const std::string& ShutterText(int position) const override;
    void SetActivePage(int page) override;

    // pages::CopyHost
    bool BeginBlock() override;
    void WriteBlock(const std::vector<std::uint8_t>& frame, std::size_t first_write) override;

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    void BuildLayout(int mode);
    void BuildTimers(const Intervals& intervals);
    void WirePort();
    void FormCreate();
    void ApplyOperatingMode();
    void EndProgram();
    void GiveBackLater();
    void GiveBack();

    ui::Dialogs& dialogs_;
    bool ended_ = false;
    // What a handled reply gives back (the page control, the normal cursor) waits for the end
    // of the event loop's turn, in case the next command takes it again at once.
    bool give_back_tabs_ = false;
    bool give_back_cursor_ = false;
    bool give_back_posted_ = false;
    camlink::LinkData link_;
    trans::TransData trans_;
    std::array<std::string, 16> shutter_text_;
    serial::QtEventLoopPoster event_loop_;
    serial::TComm comm_;
    std::unique_ptr<camlink::LinkSupervisor> supervisor_;
    std::unique_ptr<trans::Sequencer> sequencer_;

    ui::Panel* Panelbase_ = nullptr;
    ui::Panel* Panel1_ = nullptr;
    ui::Label* Label8_ = nullptr;
    ui::Label* lblpass_ = nullptr;
    ui::EditBox* password_ = nullptr;
    ui::RadioGroup* func_sel_ = nullptr;
    ui::Button* CameraReset_ = nullptr;
    ui::Button* Exitbtn_ = nullptr;
    ui::Panel* Panel5_ = nullptr;
    ui::PageControl* PageControl1_ = nullptr;
    ui::StatusBar* StatusBar1_ = nullptr;
    ui::Timer* SendTimer_ = nullptr;
    ui::Timer* ReplyTimer_ = nullptr;
    ui::Timer* Deadtimer_ = nullptr;
    ui::Timer* awc_Timer_ = nullptr;

    std::unique_ptr<ServiceAccess> service_access_;
    std::unique_ptr<pages::Menu1Page> menu1_;
    std::unique_ptr<pages::Menu2Page> menu2_;
    std::unique_ptr<pages::AdjustPage> adjust_;
    std::unique_ptr<pages::CcdDefectPage> ccd_defect_;
    std::unique_ptr<pages::CopyEngine> copies_;
    std::unique_ptr<pages::DataWritePage> data_write_;
    std::unique_ptr<pages::FunctionCheckSelections> use_selections_;
    std::unique_ptr<pages::FunctionCheck> function_check_;
    std::unique_ptr<pages::DataCopyGroup> data_copy_;
    std::unique_ptr<pages::DebugPage> debug_;
    std::unique_ptr<pages::RamDisplayPage> ram_display_;
};

}  // namespace app
