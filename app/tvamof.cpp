#include "app/tvamof.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFont>
#include <QMetaObject>
#include <QShortcut>

#include <cerrno>
#include <cstdio>
#include <utility>

#include "app/service_access.h"
#include "pages/adjust.h"
#include "pages/ccd_defect.h"
#include "pages/copy_engine.h"
#include "pages/data_copy_group.h"
#include "pages/data_write.h"
#include "pages/debug.h"
#include "pages/function_check.h"
#include "pages/menu1.h"
#include "pages/menu2.h"
#include "pages/ram_display.h"
#include "transactions/command_set.h"
#include "ui/button.h"
#include "ui/cursor.h"
#include "ui/dialogs.h"
#include "ui/edit_box.h"
#include "ui/focus_guard.h"
#include "ui/handler.h"
#include "ui/label.h"
#include "ui/name.h"
#include "ui/page_control.h"
#include "ui/panel.h"
#include "ui/radio_group.h"
#include "ui/readable.h"
#include "ui/status_bar.h"
#include "ui/timer.h"

namespace app {

namespace {

constexpr int kClientWidth = 643;
constexpr int kClientHeight = 479;

// Texts from the link layer are single-byte (the camera's identification included).
QString FromLink(const std::string& text) {
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

// The function check reads the Adjust page's Shutter and EXT SYNC use at each press.
class AdjustUseSelections : public pages::FunctionCheckSelections {
  public:
    explicit AdjustUseSelections(const pages::AdjustPage& adjust) : adjust_(adjust) {}
    int ShutterUseIndex() const override { return adjust_.shut_disp_sel->ItemIndex(); }
    int ExtSyncUseIndex() const override { return adjust_.sync_disp_sel->ItemIndex(); }

  private:
    const pages::AdjustPage& adjust_;
};

}  // namespace

Tvamof::Tvamof(int mode, ui::Dialogs& dialogs, const serial::PortDevices& devices,
               Intervals intervals, camlink::LineTrace* trace)
    : dialogs_(dialogs), event_loop_(this), comm_(&event_loop_) {
    link_.Trace = trace;
    comm_.SetDevices(devices);
    ui::SetName(this, QStringLiteral("vamof"));
    setWindowTitle(QStringLiteral(" "));
    setFixedSize(kClientWidth, kClientHeight);
    // Every control inherits it: what the operator reads stays readable while disabled.
    setPalette(ui::ReadablePalette(palette()));
    ui::SetExceptionReporter([this](const QString& message) { dialogs_.ErrorBox(message); });

    sequencer_ = std::make_unique<trans::Sequencer>(link_, trans_, *this);
    supervisor_ = std::make_unique<camlink::LinkSupervisor>(link_, comm_, *this, *this, *sequencer_,
                                                            trans::AnswersCommand);

    BuildLayout(mode);
    new ui::FocusGuard(this, PageControl1_->tabBar());
    BuildTimers(intervals);
    WirePort();

    menu1_ = std::make_unique<pages::Menu1Page>(PageControl1_->Page(trans::kPageMenu1), *this);
    menu2_ = std::make_unique<pages::Menu2Page>(PageControl1_->Page(trans::kPageMenu2), *this);
    awc_Timer_->OnTimer = [this] { menu2_->awc_TimerTimer(); };
    sequencer_->decoders.menu1_tend = [this] { menu1_->menu1_tend(); };
    sequencer_->decoders.menu2_tend = [this] { menu2_->menu2_tend(); };
    adjust_ = std::make_unique<pages::AdjustPage>(PageControl1_->Page(trans::kPageAdjust), *this);
    sequencer_->decoders.trans_end_adjust = [this] { adjust_->trans_end_adjust(); };
    sequencer_->decoders.Trans_cstm_hidden = [this] { adjust_->Trans_cstm_hidden(); };
    ccd_defect_ =
        std::make_unique<pages::CcdDefectPage>(PageControl1_->Page(trans::kPageCcdDefect), *this);
    sequencer_->decoders.trans_end_kizu = [this] { ccd_defect_->trans_end_kizu(); };
    debug_ = std::make_unique<pages::DebugPage>(PageControl1_->Page(trans::kPageDebug), *this);
    sequencer_->decoders.Trans_rd_dbg = [this] { debug_->Trans_rd_dbg(); };
    // The RAM Display tab shows only in the layout without an operating mode.
    ram_display_ =
        std::make_unique<pages::RamDisplayPage>(PageControl1_->Page(trans::kPageRamDisplay), *this);
    sequencer_->decoders.debug_tend = [this] { ram_display_->debug_tend(); };
    // A Repeat loop is stopped where it was started: its check box alone stays within reach.
    PageControl1_->KeepReachable(ram_display_->RamRepeat,
                                 [this] { return ram_display_->RamRepeat->Checked(); });

    copies_ = std::make_unique<pages::CopyEngine>(*this, *this, dialogs_);
    data_write_ = std::make_unique<pages::DataWritePage>(PageControl1_->Page(trans::kPageDataWrite),
                                                         *this, *this, *copies_);
    data_copy_ = std::make_unique<pages::DataCopyGroup>(PageControl1_->Page(trans::kPageDebug),
                                                        *this, *copies_);
    sequencer_->decoders.Trans_end_ctop = [this] { copies_->Trans_end_ctop(); };
    sequencer_->decoders.copy_refused = [this](int kind) { copies_->CopyRefused(kind); };
    sequencer_->decoders.data_copy_next = [this] { data_copy_->data_copy_next(); };
    sequencer_->decoders.block_copy_done = [this](int kind) { data_write_->block_copy_done(kind); };
    use_selections_ = std::make_unique<AdjustUseSelections>(*adjust_);
    function_check_ = std::make_unique<pages::FunctionCheck>(
        data_write_->function_chk, data_write_->fun_next, data_write_->fun_cancel,
        [this](trans::PushSwitch key) { debug_->Press(key); }, *use_selections_, *this);

    // The operator's way to stop a long copy or a loop without ending the program.
    auto* stop = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    QObject::connect(stop, &QShortcut::activated, this, [this] { EscapePress(); });

    FormCreate();
}

Tvamof::~Tvamof() {
    FormDestroy();
}

void Tvamof::BuildLayout(int mode) {
    Panelbase_ = new ui::Panel(this, "Panelbase", {0, 0, 641, 457}, "Adjust");
    // The base panel's caption lies under its controls.
    Panelbase_->SetShownName(QStringLiteral("Camera Adjust"));
    Panel1_ = new ui::Panel(Panelbase_, "Panel1", {4, 4, 213, 33});
    Panel1_->SetShownName(QStringLiteral("Title"));
    Label8_ = new ui::Label(Panel1_, "Label8", {3, 9, 207, 19}, "Camera");
    QFont title_font = Label8_->font();
    title_font.setPixelSize(15);
    Label8_->setFont(title_font);

    lblpass_ = new ui::Label(Panelbase_, "lblpass", {224, 16, 64, 16}, "Password");
    password_ = new ui::EditBox(Panelbase_, "password", {296, 8, 33, 24}, "****");
    password_->SetPasswordChar(QLatin1Char('*'));
    lblpass_->Names(password_);
    lblpass_->SetVisible(false);
    password_->SetVisible(false);

    func_sel_ = new ui::RadioGroup(Panelbase_, "func_sel", {336, 0, 89, 49}, "func_sel",
                                   {"Application", "Adjust", "Debug"}, mode);
    func_sel_->SetVisible(false);

    CameraReset_ = new ui::Button(Panelbase_, "CameraReset", {440, 7, 67, 34}, "Reset");
    CameraReset_->SetVisible(false);
    Exitbtn_ = new ui::Button(Panelbase_, "Exitbtn", {528, 7, 81, 34}, "Exit");
    // Told apart from a menu page's Exit, which has the camera store its settings first.
    ui::SetShownName(Exitbtn_, QStringLiteral("Exit: close the program"));
    Panel5_ = new ui::Panel(Panelbase_, "Panel5", {552, 48, 49, 17});
    Panel5_->SetShownName(QStringLiteral("Command end mark"));
    Panel5_->SetVisible(false);

    PageControl1_ = new ui::PageControl(Panelbase_, "PageControl1", {4, 49, 631, 408});
    PageControl1_->AddPage("TabSheet1", "Data Write");
    PageControl1_->AddPage("TabSheet2", "Adjust");
    PageControl1_->AddPage("TabSheet5", "Debug");
    PageControl1_->AddPage("TabSheet6", "CCD Defect");
    PageControl1_->AddPage("TabSheet7", "RAM Display");
    PageControl1_->AddPage("Tab_menu1", "Menu1");
    PageControl1_->AddPage("Tab_menu2", "Menu2");
    PageControl1_->SetActivePageIndex(kDesignLayout.active_page);

    StatusBar1_ = new ui::StatusBar(this, "StatusBar1", {0, 459, 643, 20}, {150, 200, 200, 40});

    service_access_ = std::make_unique<ServiceAccess>(*PageControl1_, *lblpass_, *password_);
    Label8_->OnDblClick = [this] { service_access_->Label8DblClick(); };
    password_->OnChange = [this] { service_access_->passwordChange(); };
    CameraReset_->OnClick = [this] { CameraResetClick(); };
    Exitbtn_->OnClick = [this] { ExitbtnClick(); };
    Panel5_->OnClick = [this] { Panel5Click(); };
    PageControl1_->OnChange = [this] { sequencer_->PageControl1Change(); };
}

void Tvamof::BuildTimers(const Intervals& intervals) {
    SendTimer_ = new ui::Timer(this, "SendTimer", intervals.send_timer);
    ReplyTimer_ = new ui::Timer(this, "ReplyTimer", intervals.reply_timer);
    Deadtimer_ = new ui::Timer(this, "Deadtimer", intervals.deadtimer);
    awc_Timer_ = new ui::Timer(this, "awc_Timer", intervals.awc_timer);
    SendTimer_->OnTimer = [this] { supervisor_->SendTimerTimer(); };
    ReplyTimer_->OnTimer = [this] { supervisor_->ReplyTimerTimer(); };
    Deadtimer_->OnTimer = [this] { supervisor_->DeadtimerTimer(); };
}

void Tvamof::WirePort() {
    comm_.SetEventMask({serial::evErr});
    comm_.OnCommReceive = [this](serial::TComm& sender, std::uint16_t size) {
        supervisor_->comm_rcv(sender, size);
    };
    comm_.OnCommEvent = [this](serial::TComm& sender, serial::TCommEventMask mask) {
        supervisor_->Comm1CommEvent(sender, mask);
    };
    comm_.OnCommHangUp = [this](serial::TComm& sender) { supervisor_->Comm1CommHangUp(sender); };
    comm_.OnHandlerException = [this](const std::exception& e) { ShowException(e); };
    comm_.OnDiagnostic = [this](const std::string& line) { Diagnostic(line); };
}

void Tvamof::FormCreate() {
    static constexpr const char* kShutter[16] = {
        "0FF",    "1/100",  "1/120",  "1/180",  "1/250",  "1/350",  "1/500",  "1/750",
        "1/1000", "1/1500", "1/2000", "1/3000", "1/4000", "1/6000", "1/8000", "1/12000"};
    for (int i = 0; i < 16; ++i)
        shutter_text_[static_cast<std::size_t>(i)] = kShutter[i];

    ApplyOperatingMode();

    menu2_->SetExtSyncNoUse(true);
    link_.ConnectTicks = 0;
    link_.NoAckExpected = 0;

    SetWindowSize(200, 20);
    PageControl1_->SetEnabled(false);
    Label8_->SetCaption(QStringLiteral("        Camera Adjust Tool"));
    trans_.ReplyKind = trans::kReplySequence;

    try {
        supervisor_->Trans_Create();
    } catch (const std::exception& e) {
        // The start goes on: the window shows and the connection timer keeps running.
        ShowException(e);
    }
}

void Tvamof::ApplyOperatingMode() {
    const int mode = OperatingMode();
    if (mode < kModeApplication || mode > kModeDebug)
        return;
    const ModeLayout layout = LayoutFor(mode);
    for (int page = 0; page < PageControl1_->PageCount(); ++page) {
        PageControl1_->SetTabVisible(page, layout.tabs_shown[static_cast<std::size_t>(page)]);
    }
    PageControl1_->SetActivePageIndex(layout.active_page);
    Exitbtn_->SetVisible(layout.exit_shown);
    CameraReset_->SetVisible(layout.reset_shown);
}

void Tvamof::ExitbtnClick() {
    EndProgram();
}

void Tvamof::FormDestroy() {
    comm_.Close();
}

void Tvamof::closeEvent(QCloseEvent* event) {
    EndProgram();
    QWidget::closeEvent(event);
}

// Every way out ends here, from any state: while the window is still being built (the
// connection runs inside the open-error box of COM1), inside nested boxes, or in the middle of
// a transfer. Every box still open closes, so the handlers waiting in them return; the event
// loop ends when it runs, and main does not show a window that has ended before it.
void Tvamof::EndProgram() {
    if (ended_)
        return;
    ended_ = true;
    for (ui::Timer* timer : {SendTimer_, ReplyTimer_, Deadtimer_, awc_Timer_})
        timer->SetEnabled(false);
    supervisor_->ClosePort();
    dialogs_.CloseAll();
    close();
    QCoreApplication::quit();
}

void Tvamof::CameraResetClick() {
    if (trans_.TransMode != trans::kModeIdle)
        return;
    SrCommand(trans::Load(link_.TxFrame, trans::cmd::CameraReset()));
}

// A copy stops once the command under way is answered, the RAM Display loop once the dump under
// way is shown; a block and the reset after it always run to their end, and with nothing to stop
// Escape does nothing.
void Tvamof::EscapePress() {
    if (copies_->RequestStop())
        return;
    if (ActivePage() == trans::kPageRamDisplay)
        ram_display_->StopRepeat();
}

void Tvamof::Panel5Click() {
    Panel5_->SetVisible(true);
}

void Tvamof::SetStatusPanel(int panel, const std::string& text) {
    StatusBar1_->SetPanelText(panel, FromLink(text));
}

std::string Tvamof::StatusPanelText(int panel) const {
    return StatusBar1_->PanelText(panel).toLatin1().toStdString();
}

void Tvamof::ShowMessage(const std::string& text, const std::string& title) {
    dialogs_.Message(FromLink(text), FromLink(title));
}

void Tvamof::ShowGiveUp(const std::string& text, const std::string& title,
                        const std::string& details) {
    dialogs_.GiveUpBox(FromLink(text), FromLink(title), QString::fromStdString(details));
}

void Tvamof::ShowException(const std::exception& e) {
    dialogs_.ErrorBox(QString::fromUtf8(e.what()));
}

// A handled reply gives the page control and the normal cursor back, and in a copy or a page's
// read sequence the same handler sends the next command, which takes both again. Enabling the
// page control tells every control on its pages, and the cursor is set on every window: done
// and undone on every exchange, that was most of the window's time per exchange. So both are
// given back when the event loop's turn ends, unless a command has taken them again by then;
// the operator sees the same, since nothing is drawn and no input is handled before that.
void Tvamof::BusyCursor() {
    give_back_cursor_ = false;
    ui::BusyCursor();
}
void Tvamof::NormalCursor() {
    give_back_cursor_ = true;
    GiveBackLater();
}
// A page gives the tabs back at once: it puts the focus on one of its controls next.
void Tvamof::SetPageControlEnabled(bool enabled) {
    give_back_tabs_ = false;
    PageControl1_->SetEnabled(enabled);
}
void Tvamof::GiveBackPageControl() {
    give_back_tabs_ = true;
    GiveBackLater();
}

void Tvamof::GiveBackLater() {
    if (give_back_posted_)
        return;
    give_back_posted_ = true;
    QMetaObject::invokeMethod(
        this, [this] { GiveBack(); }, Qt::QueuedConnection);
}

void Tvamof::GiveBack() {
    give_back_posted_ = false;
    if (std::exchange(give_back_tabs_, false))
        PageControl1_->SetEnabled(true);
    if (std::exchange(give_back_cursor_, false))
        ui::NormalCursor();
}

// Shown and at once hidden again: what the operator sees of it is the area under the panel drawn
// again. A hidden panel is not shown for that: showing it, once an exchange, told the focus guard
// and the accessibility tree of a control nobody ever saw, and the guard looked for the focus's
// place among all the window's controls each time.
void Tvamof::FlashPanel5() {
    if (Panel5_->Visible())
        Panel5_->SetVisible(false);
    else
        Panel5_->parentWidget()->update(Panel5_->geometry());
}

void Tvamof::SetWindowSize(int width, int height) {
    setFixedSize(width, height);
}

int Tvamof::OperatingMode() const {
    return func_sel_->ItemIndex();
}

void Tvamof::Diagnostic(const std::string& line) {
    const std::string text = std::string(program_invocation_short_name) + ": " + line + "\n";
    std::fputs(text.c_str(), stderr);
}

// "CAMSIM-01 — /dev/ttyUSB0", to which the windowing system adds " — Camera Adjust", as it
// adds the program's name to every title: the desktop's way of "what — in which program".
void Tvamof::ShowConnected(const std::string& camera_id, const std::string& device) {
    const QString where = QString::fromLocal8Bit(device);
    setWindowTitle(camera_id.empty() ? where
                                     : FromLink(camera_id) + QString::fromUtf8(" — ") + where);
}

void Tvamof::SetSendTimerEnabled(bool enabled) {
    SendTimer_->SetEnabled(enabled);
}
void Tvamof::SetReplyTimerEnabled(bool enabled) {
    ReplyTimer_->SetEnabled(enabled);
}
void Tvamof::SetDeadtimerEnabled(bool enabled) {
    Deadtimer_->SetEnabled(enabled);
}
void Tvamof::CloseWindow() {
    // The link gave up on the camera: a copy still running ends here without its file.
    if (trans_.TransMode == trans::kModeTransfer)
        copies_->CopyLost(trans_.ReplyKind);
    EndProgram();
}

int Tvamof::ActivePage() const {
    return PageControl1_->ActivePageIndex();
}
void Tvamof::SrCommand(int count) {
    supervisor_->SrCommand(count);
}
void Tvamof::SetResetVisible(bool visible) {
    CameraReset_->SetVisible(visible);
}
void Tvamof::SetExitVisible(bool visible) {
    Exitbtn_->SetVisible(visible);
}
bool Tvamof::Trans_chk() {
    return sequencer_->Trans_chk();
}
void Tvamof::StartDeadtimer() {
    Deadtimer_->SetEnabled(true);
}
void Tvamof::SetAwcTimerEnabled(bool enabled) {
    awc_Timer_->SetEnabled(enabled);
}

void Tvamof::SetActivePage(int page) {
    PageControl1_->SetActivePageIndex(page);
}
bool Tvamof::BeginBlock() {
    return supervisor_->BeginBlock();
}
void Tvamof::WriteBlock(const std::vector<std::uint8_t>& frame, std::size_t first_write) {
    supervisor_->WriteBlock(frame, first_write);
}

const std::string& Tvamof::ShutterText(int position) const {
    return shutter_text_.at(static_cast<std::size_t>(position));
}

}  // namespace app
