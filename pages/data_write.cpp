// The Data Write page's controls, its copy handlers and the block frame send.
#include "pages/data_write.h"

#include <algorithm>

#include "link/hex.h"
#include "transactions/command_set.h"
#include "transactions/sequencer.h"
#include "ui/focus_guard.h"
#include "ui/name.h"

namespace pages {

namespace {

// The three items of the hidden Type groups EEptype and mep_EEptype; SendBlock reads only
// EEptype's index, for both panels.
const QStringList kTypes = {QStringLiteral("7F"), QStringLiteral("FF"), QStringLiteral("1FF")};

// The progress bar's steps around the block's write, by the Type (EEptype's item).
struct ProgressSteps {
    // Added to the bar's position just before WriteBlock.
    int before_write;
    // Added to the bar's position just after WriteBlock returns.
    int after_write;
};

ProgressSteps StepsOf(int item_index) {
    // One entry per Type item; clamp sends an index below 0 (no item chosen) to the first entry
    // and one above 2 to the last. For item 1 a send adds 768, then 1280.
    static constexpr ProgressSteps kSteps[] = {{192, 320}, {768, 1280}, {768, 1280}};
    return kSteps[std::clamp(item_index, 0, 2)];
}
// Added once the image is loaded, after the bar has been set to 16.
constexpr int kLoadedStep = 64;  // file loaded
// Example: with a 2000-byte file the bar shows 1936 while the reset goes out, and 2000 only if the
// block was taken.
constexpr int kEndStep = 64;     // reply received: maximum less this until the reset is out

}  // namespace

// The Build calls must come before dsp_ and mpu_ are filled, since both copy the control pointers
// those calls create; in the other order the Sides would hold nulls.
DataWritePage::DataWritePage(QWidget* sheet, trans::PageHost& host, CopyHost& copy_host,
                             CopyEngine& engine)
    : host_(host), copy_host_(copy_host), engine_(engine) {
    Panel3 = new ui::Panel(sheet, "Panel3", {0, 0, 623, 380});
    Panel3->SetShownName(QStringLiteral("Data Write page"));
    BuildDspPanel(Panel3);
    BuildMpuPanel(Panel3);
    BuildFunctionCheck(Panel3);

    // Each Side binds one panel's controls to its EEPROM, its two reply kinds and its trace name,
    // so the shared CameraToPc, PcToCamera, SendBlock and block_copy_done serve both panels.
    dsp_ = {.direction = Label35,
            .progress = ProgressBar3,
            .file_name = Copyfname2,
            .complete = complete2,
            .same = Same,
            .eeprom = &copies::kDspEeprom,
            .from_camera_kind = trans::kReplyFromCameraDsp,
            .to_camera_kind = trans::kReplyToCameraDsp,
            .block_copy = copies::BlockCopyTo(copies::kDspEeprom)};
    mpu_ = {.direction = mep_label35,
            .progress = mep_ProgressBar,
            .file_name = mep_copyfname,
            .complete = mep_complete,
            .same = mep_same,
            .eeprom = &copies::kMpuEeprom,
            .from_camera_kind = trans::kReplyFromCameraMpu,
            .to_camera_kind = trans::kReplyToCameraMpu,
            .block_copy = copies::BlockCopyTo(copies::kMpuEeprom)};
    // Registers both panels with the engine for this page, so the per-reply step of a Camera->PC
    // copy moves the bar and "Complete" of the panel that started it.
    engine_.SetView(trans::kPageDataWrite, trans::kReplyFromCameraDsp,
                    {ProgressBar3, Copyfname2, complete2});
    engine_.SetView(trans::kPageDataWrite, trans::kReplyFromCameraMpu,
                    {mep_ProgressBar, mep_copyfname, mep_complete});

    CtopOK2->OnClick = [this] { CtopOkClick2(); };
    ptocOk2->OnClick = [this] { ptocOkClick2(); };
    mep_CtopOK->OnClick = [this] { mep_CtopOKClick(); };
    mep_PtocOK->OnClick = [this] { mep_PtocOKClick(); };
}

void DataWritePage::BuildDspPanel(QWidget* parent) {
    Panel7 = new ui::Panel(parent, "Panel7", {16, 16, 289, 233});
    CtopOK2 = new ui::Button(Panel7, "CtopOK2", {16, 16, 121, 41}, "Camera->PC");
    ptocOk2 = new ui::Button(Panel7, "ptocOk2", {152, 16, 121, 41}, "PC->Camera");
    Same = new ui::CheckBox(Panel7, "Same", {152, 64, 121, 17}, "Same File Name");
    Label35 = new ui::Label(Panel7, "Label35", {16, 96, 121, 16}, "");
    ProgressBar3 = new ui::ProgressBar(Panel7, "ProgressBar3", {16, 120, 257, 17});
    Label33 = new ui::Label(Panel7, "Label33", {16, 148, 60, 16}, "File Name");
    Copyfname2 = new ui::Panel(Panel7, "Copyfname2", {16, 168, 257, 25}, "Copyfname");
    Copyfname2->SetAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    Copyfname2->SetElideMode(Qt::ElideMiddle);
    complete2 = new ui::Label(Panel7, "complete2", {16, 204, 80, 16}, "Complete");
    complete2->SetVisible(false);
    Panel7->SetShownName(QStringLiteral("DSP EEPROM copy"));
    ui::SetShownName(ProgressBar3, QStringLiteral("Copy progress"), QStringLiteral(" progress"));
    Label35->Names(ProgressBar3);
    Label33->Names(Copyfname2);
    // Built hidden with item 1 selected, so SendBlock gets index 1 unless the index is changed.
    EEptype = new ui::RadioGroup(Panel7, "EEptype", {200, 140, 73, 25}, "Type", kTypes, 1);
    EEptype->SetVisible(false);
}

void DataWritePage::BuildMpuPanel(QWidget* parent) {
    mep_panel = new ui::Panel(parent, "mep_panel", {320, 16, 289, 233});
    mep_title = new ui::Label(mep_panel, "mep_title", {16, 2, 121, 14}, "DATA for MPU");
    mep_CtopOK = new ui::Button(mep_panel, "mep_CtopOK", {16, 16, 121, 41}, "Camera->PC");
    mep_PtocOK = new ui::Button(mep_panel, "mep_PtocOK", {152, 16, 121, 41}, "PC->Camera");
    mep_same = new ui::CheckBox(mep_panel, "mep_same", {152, 64, 121, 17}, "Same File Name");
    mep_label35 = new ui::Label(mep_panel, "mep_label35", {16, 96, 121, 16}, "");
    mep_ProgressBar = new ui::ProgressBar(mep_panel, "mep_ProgressBar", {16, 120, 257, 17});
    Label24 = new ui::Label(mep_panel, "Label24", {16, 148, 60, 16}, "File Name");
    mep_copyfname = new ui::Panel(mep_panel, "mep_copyfname", {16, 168, 257, 25}, "Copyfname");
    mep_copyfname->SetAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    mep_copyfname->SetElideMode(Qt::ElideMiddle);
    mep_complete = new ui::Label(mep_panel, "mep_complete", {16, 204, 80, 16}, "Complete");
    mep_complete->SetVisible(false);
    mep_panel->SetShownName(QStringLiteral("MPU EEPROM copy"));
    ui::SetShownName(mep_ProgressBar, QStringLiteral("Copy progress"), QStringLiteral(" progress"));
    mep_label35->Names(mep_ProgressBar);
    Label24->Names(mep_copyfname);
    // Kept with the layout; the MPU block follows EEptype like the DSP block.
    mep_EEptype =
        new ui::RadioGroup(mep_panel, "mep_EEptype", {200, 140, 73, 25}, "Type", kTypes, 0);
    mep_EEptype->SetVisible(false);
    // The whole MPU panel starts hidden; its buttons are still wired in the constructor.
    mep_panel->SetVisible(false);
}

void DataWritePage::BuildFunctionCheck(QWidget* parent) {
    GroupBox11 = new ui::GroupBox(parent, "GroupBox11", {16, 264, 289, 65}, "");
    function_chk = new ui::Button(GroupBox11, "function_chk", {8, 16, 105, 33}, "Function Check");
    fun_next = new ui::Button(GroupBox11, "fun_next", {120, 16, 73, 33}, "Next");
    fun_cancel = new ui::Button(GroupBox11, "fun_cancel", {200, 16, 73, 33}, "Cancel");
    // Next and Cancel start disabled; the group itself is hidden.
    fun_next->SetEnabled(false);
    fun_cancel->SetEnabled(false);
    GroupBox11->SetVisible(false);
}

void DataWritePage::CtopOkClick2() {
    CameraToPc(dsp_);
}

void DataWritePage::mep_CtopOKClick() {
    CameraToPc(mpu_);
}

void DataWritePage::ptocOkClick2() {
    PcToCamera(dsp_);
}

void DataWritePage::mep_PtocOKClick() {
    PcToCamera(mpu_);
}

void DataWritePage::SohCommand() {
    SendBlock(dsp_);
}

void DataWritePage::MepCommand() {
    SendBlock(mpu_);
}

// Refused outright when Trans_chk says a command is in flight.
void DataWritePage::CameraToPc(const Side& side) {
    if (!host_.Trans_chk()) {
        return;
    }
    side.direction->SetCaption(QStringLiteral("Camera->PC"));
    side.progress->SetPosition(0);
    side.progress->HideCount();
    side.complete->SetVisible(false);
    // Cleared before the dialog, so a cancelled dialog leaves the panel without a file name. A
    // later PC->Camera with Same checked then unchecks Same and asks for a file.
    side.file_name->SetCaption({});
    const QString path = engine_.ChooseOutputFile();
    if (path.isEmpty()) {
        return;
    }
    side.file_name->SetCaption(path);
    engine_.StartCameraToPc(side.eeprom->device, side.from_camera_kind, *side.progress);
    // Set after StartCameraToPc, which has already turned on the word count: the bar runs from 0
    // to the EEPROM's words_in_file.
    side.progress->SetMax(side.eeprom->words_in_file);
    side.progress->SetPosition(0);
}

void DataWritePage::PcToCamera(const Side& side) {
    // Hidden before Trans_chk, so a press refused as busy still clears "Complete".
    side.complete->SetVisible(false);
    if (!host_.Trans_chk()) {
        return;
    }
    side.direction->SetCaption(QStringLiteral("PC->Camera"));
    side.progress->SetPosition(0);
    side.progress->HideCount();

    // With Same checked and a name on the panel, the open dialog is skipped. Without a name, Same
    // is unchecked and the dialog runs.
    bool decided = false;
    if (side.same->Checked()) {
        if (!side.file_name->Caption().isEmpty()) {
            decided = true;
        } else {
            side.same->SetChecked(false);
        }
    }
    if (!decided && engine_.RunOpenDialog1().isEmpty()) {
        return;
    }
    // Either way the panel then shows the name last chosen in OpenDialog1, and that is the file
    // opened.
    side.file_name->SetCaption(engine_.OpenDialog1FileName());

    if (!engine_.OpenInput(side.file_name->Caption())) {
        return;
    }
    // The bar counts bytes of the file: 16 at the start, plus kLoadedStep, then the two steps of
    // SendBlock.
    side.progress->SetMax(static_cast<int>(engine_.Input().DatFileSize()));
    side.progress->SetPosition(16);
    side.progress->ShowPositionCount(kBytesUnit);
    // A file that set no byte of the image is refused before anything is sent.
    if (engine_.DatLoadImage() != 1) {
        return;
    }
    engine_.TraceCopy(side.block_copy, side.file_name->Caption(), copies::kCopyStarted);
    side.progress->SetPosition(side.progress->Position() + kLoadedStep);
    copy_host_.SetPageControlEnabled(true);
    ui::FocusGuard::GiveFocus(side.same);
    SendBlock(side);
    // Set after the send; the ReplyKind is what SideOf later uses to pick this panel in
    // block_copy_done.
    host_.Trans().TransMode = trans::kModeTransfer;
    host_.Trans().ReplyKind = side.to_camera_kind;
}

void DataWritePage::SendBlock(const Side& side) {
    // BeginBlock is false, with "Busy" shown, when a command is in flight; then no frame is built,
    // nothing is written and the bar does not move.
    if (!copy_host_.BeginBlock()) {
        return;
    }
    const copies::BlockWrite block =
        copies::BlockCopy(*side.eeprom, EEptype->ItemIndex(), engine_.BlockImage);
    const ProgressSteps steps = StepsOf(EEptype->ItemIndex());
    side.progress->SetPosition(side.progress->Position() + steps.before_write);
    copy_host_.WriteBlock(block.frame, block.first_write);
    side.progress->SetPosition(side.progress->Position() + steps.after_write);
}

// Only the MPU kind selects mpu_; every other value, including the DSP kind, selects dsp_.
const DataWritePage::Side& DataWritePage::SideOf(int reply_kind) const {
    return reply_kind == trans::kReplyToCameraMpu ? mpu_ : dsp_;
}

void DataWritePage::block_copy_done(int reply_kind) {
    const Side& side = SideOf(reply_kind);
    const camlink::LinkData& d = host_.Link();
    // The camera's reply says whether it took the image; the reset follows either way.
    const bool taken = trans::Done(d);
    // Read for the trace and the terminal line when the block is refused.
    const std::uint8_t status = d.R(0);
    if (taken) {
        engine_.TraceCopy(side.block_copy, side.file_name->Caption(), copies::kBlockTaken);
    } else {
        engine_.TraceCopy(side.block_copy, side.file_name->Caption(),
                          copies::CopyStopped(copies::BlockRefused(status)));
        copy_host_.Diagnostic("PC->Camera stopped: the camera refused the block for the " +
                              std::string(side.eeprom->name) + " with status " +
                              camlink::ByteToHex(status) + "; it is reset all the same");
    }
    // Set before the reset, so the bar stands short of full while it goes out; it reaches Max only
    // on success.
    side.progress->SetPosition(side.progress->Max() - kEndStep);
    // The reset is sent whether or not the camera took the block.
    copy_host_.CameraResetClick();
    if (!taken) {
        // A refused block shows the error box after the reset and leaves "Complete" hidden.
        host_.ShowMessage(trans::kErrorText, trans::kErrorTitle);
        return;
    }
    side.progress->SetPosition(side.progress->Max());
    // Checked on success, so the next PC->Camera on this panel sends the same file again without
    // the dialog.
    side.same->SetChecked(true);
    side.complete->SetVisible(true);
}

}  // namespace pages
