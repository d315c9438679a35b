// The copy engine shared by the Debug page's copy group and the Data Write page.
#include "pages/copy_engine.h"

#include <QFile>
#include <QFileInfo>

#include <utility>

#include "datfile/dat_io.h"
#include "link/frame.h"
#include "link/hex.h"
#include "link/line_trace.h"
#include "transactions/command_set.h"
#include "transactions/sequencer.h"

namespace pages {

namespace {

// Each pair of shown name and pattern is split by '|'. Both the open and the save dialog use this
// filter.
constexpr char16_t kFilter[] = u"データ(*.dat)|*.dat|すべてのファイル|*.*";
// Both remembered file names start from this pattern until a dialog returns a path.
constexpr char kStartName[] = "*.dat";
constexpr char kFileErrorTitle[] = "File.ERR";
constexpr char kReadError[] = "File read Error occured";
constexpr char kWriteError[] = "File write Error occured";

const char* CameraToPcOf(bool mpu) {
    return copies::CameraToPcCopy(mpu ? copies::kMpuEeprom : copies::kDspEeprom);
}

// The name is converted to the local 8-bit file name encoding, for the std::string paths taken by
// datfile and by the line trace.
std::string LocalPath(const QString& path) {
    return QFile::encodeName(path).toStdString();
}

}  // namespace

CopyEngine::CopyEngine(trans::PageHost& host, CopyHost& copy_host, ui::Dialogs& dialogs)
    : host_(host),
      copy_host_(copy_host),
      dialogs_(dialogs),
      open_name_(QString::fromLatin1(kStartName)),
      save_name_(QString::fromLatin1(kStartName)) {}

// The Debug page keeps one view for both EEPROMs. Every other page is keyed by reply kind: the MPU
// kind selects mpu_view_, and any other kind selects dsp_view_.
void CopyEngine::SetView(int page, std::uint8_t reply_kind, const CopyView& view) {
    if (page == trans::kPageDebug) {
        debug_view_ = view;
    } else if (reply_kind == trans::kReplyFromCameraMpu) {
        mpu_view_ = view;
    } else {
        dsp_view_ = view;
    }
}

// This is null on any page but Debug and Data Write, and every caller in this file checks for null
// before use.
const CopyView* CopyEngine::ViewFor(int page, std::uint8_t reply_kind) const {
    if (page == trans::kPageDebug) {
        return &debug_view_;
    }
    if (page == trans::kPageDataWrite) {
        return reply_kind == trans::kReplyFromCameraMpu ? &mpu_view_ : &dsp_view_;
    }
    return nullptr;
}

// A nonzero value comes back unchanged. Zero fills the whole table with FFFF and returns
// kReadBackWords, so a word that is never read stays FFFF in the file.
int CopyEngine::ctop_adr_chk(std::uint16_t value) {
    if (value != 0) {
        return value;
    }
    ReadBackTable.fill(0xFFFF);
    return kReadBackWords;
}

void CopyEngine::StartCameraToPc(std::uint8_t device, std::uint8_t reply_kind,
                                 ui::ProgressBar& progress) {
    // The counter starts at 0 of kWordsRead before the first reply moves it.
    progress.ShowCount(0, kWordsRead, kWordsUnit);
    // A stop flag left over from an earlier copy must not end this one at its first reply.
    stop_requested_ = false;
    const CopyView* view = ViewFor(copy_host_.ActivePage(), reply_kind);
    if (view != nullptr && view->file_name != nullptr)
        TraceCopy(CameraToPcOf(reply_kind == trans::kReplyFromCameraMpu),
                  view->file_name->Caption(), copies::kCopyStarted);
    ctop_adr_chk(0);
    // The first read is of address 0. Each later read is issued by Trans_end_ctop as the replies
    // come in.
    host_.SrCommand(trans::Load(host_.Link().TxFrame, trans::cmd::EepromRead(device, 0)));
    // Trans_end_ctop reads ReplyKind to choose the view and the EEPROM, so both must be set for
    // the copy before its reply is handled.
    host_.Trans().TransMode = trans::kModeTransfer;
    host_.Trans().ReplyKind = reply_kind;
}

void CopyEngine::Trans_end_ctop() {
    camlink::LinkData& d = host_.Link();
    const std::uint16_t address = trans::SentAddress(d);
    const CopyView* view = ViewFor(copy_host_.ActivePage(), host_.Trans().ReplyKind);
    if (view != nullptr && view->progress != nullptr) {
        // The bar shows the address just answered, and the count is one more. For example, address
        // 001F shows 32 of kWordsRead.
        view->progress->SetPosition(address);
        view->progress->ShowCount(address + 1, kWordsRead, kWordsUnit);
    }
    // Before the held read moves on, so the stop names the read answered; also after the last
    // read: the operator who stops a copy keeps the earlier file.
    if (StoppedByOperator(host_.Trans().ReplyKind))
        return;
    // True means another read follows, and it is sent at once. False means the last word is in,
    // and the file is written.
    if (copies::StoreAndStepRead(d, ReadBackTable)) {
        host_.SrCommand(4);
        return;
    }
    WriteReadBackFile(view);
}

void CopyEngine::WriteReadBackFile(const CopyView* view) {
    const bool mpu = host_.Trans().ReplyKind == trans::kReplyFromCameraMpu;
    const std::string text =
        copies::ReadBackText(mpu ? copies::kMpuEeprom : copies::kDspEeprom, ReadBackTable);
    // This reason stands when there is no view or file name; WriteFileReplacing overwrites it when
    // the write itself fails.
    std::string why = "no file name for the copy";
    const bool written =
        view != nullptr && view->file_name != nullptr &&
        datfile::WriteFileReplacing(LocalPath(view->file_name->Caption()), text, &why);
    // The link goes back to idle whether the write worked or not, so a failed write does not leave
    // the page stuck in transfer mode.
    host_.Trans().TransMode = trans::kModeIdle;
    if (view != nullptr && view->file_name != nullptr)
        TraceCopy(CameraToPcOf(mpu), view->file_name->Caption(),
                  written ? std::string(copies::kFileWritten) : copies::FileNotWritten(why));
    if (!written) {
        copy_host_.Diagnostic("Camera->PC: " + why);
        host_.ShowMessage(kWriteError, kFileErrorTitle);
        return;
    }
    // The completion label is shown only after a successful write; a failure leaves it as it was.
    if (view->complete != nullptr) {
        view->complete->SetVisible(true);
    }
}

// This only raises a flag. The copy ends when its next reply is handled, through
// StoppedByOperator. It returns false and changes nothing when no transfer is running, no command
// is in flight, or the copy kind cannot be stopped.
bool CopyEngine::RequestStop() {
    const trans::TransData& t = host_.Trans();
    const bool camera_to_pc =
        t.ReplyKind == trans::kReplyFromCameraDsp || t.ReplyKind == trans::kReplyFromCameraMpu;
    // ReplyKind 5 on the Data Write page is a block, whose reset must follow it.
    const bool line_by_line =
        t.ReplyKind == trans::kReplyToCameraDsp && copy_host_.ActivePage() == trans::kPageDebug;
    if (t.TransMode != trans::kModeTransfer || !host_.Link().CommandBusy ||
        !(camera_to_pc || line_by_line))
        return false;
    stop_requested_ = true;
    return true;
}

bool CopyEngine::StoppedByOperator(int reply_kind) {
    // std::exchange clears the flag as it reads it, so one request stops exactly one copy.
    if (!std::exchange(stop_requested_, false))
        return false;
    host_.Trans().TransMode = trans::kModeIdle;
    const std::string address = camlink::WordToHex(trans::SentAddress(host_.Link()));
    if (reply_kind == trans::kReplyToCameraDsp) {
        // Only the line-by-line copy has an input file open; a read-back has nothing to close.
        input_.Close();
        TraceCopy(copies::kLineByLineCopy, FileOf(reply_kind), copies::kStoppedByOperator);
        copy_host_.Diagnostic("PC->Camera stopped by the operator after the line for address " +
                              address +
                              "; it and the lines before it are in the camera, the rest of the "
                              "file was not sent");
        return true;
    }
    TraceCopy(CameraToPcOf(reply_kind == trans::kReplyFromCameraMpu), FileOf(reply_kind),
              copies::kStoppedByOperator);
    copy_host_.Diagnostic("Camera->PC stopped by the operator after the read of " + EepromOfRead() +
                          " address " + address + "; nothing written; " + FileLeft(reply_kind));
    return true;
}

void CopyEngine::CopyRefused(int reply_kind) {
    // The flag is cleared so that a stop pressed during the refused step does not end the next
    // copy.
    stop_requested_ = false;
    const camlink::LinkData& d = host_.Link();
    const std::string address = camlink::WordToHex(trans::SentAddress(d));
    const QString path = FileOf(reply_kind);
    if (reply_kind == trans::kReplyToCameraDsp) {  // the Debug page's line-by-line copy
        TraceCopy(copies::kLineByLineCopy, path, copies::CopyStopped(copies::CameraRefused(d)));
        // The diagnostic shows six bytes of the refused frame, starting at its second byte, with
        // the camera's status byte.
        copy_host_.Diagnostic("PC->Camera stopped: the camera refused the line for address " +
                              address + " (" + camlink::BytesToHex(d.TxFrame.data() + 1, 6) +
                              "...) with status " + camlink::ByteToHex(d.R(0)) +
                              "; the lines before it are in the camera, the rest of the file "
                              "was not sent");
        return;
    }
    TraceCopy(CameraToPcOf(reply_kind == trans::kReplyFromCameraMpu), path,
              copies::FileNotWritten(copies::CameraRefused(d)));
    copy_host_.Diagnostic("Camera->PC stopped: the camera refused the read of " + EepromOfRead() +
                          " address " + address + " with status " + camlink::ByteToHex(d.R(0)) +
                          "; nothing written; " + FileLeft(reply_kind));
}

void CopyEngine::CopyLost(int reply_kind) {
    // Only read-backs are reported here; any other kind returns without a trace or a diagnostic.
    if (reply_kind != trans::kReplyFromCameraDsp && reply_kind != trans::kReplyFromCameraMpu)
        return;
    const std::string address = camlink::WordToHex(trans::SentAddress(host_.Link()));
    TraceCopy(CameraToPcOf(reply_kind == trans::kReplyFromCameraMpu), FileOf(reply_kind),
              copies::FileNotWritten("no reply to the read of address " + address));
    copy_host_.Diagnostic("Camera->PC stopped: no reply came to the read of " + EepromOfRead() +
                          " address " + address + "; nothing written; " + FileLeft(reply_kind));
}

std::string CopyEngine::EepromOfRead() const {
    // The EEPROM is taken from byte 1 of the frame sent. Any group but the MPU one names the DSP
    // EEPROM.
    return (host_.Link().T(1) == trans::kGroupMpuEeprom ? copies::kMpuEeprom : copies::kDspEeprom)
        .name;
}

QString CopyEngine::FileOf(int reply_kind) const {
    const CopyView* view = ViewFor(copy_host_.ActivePage(), static_cast<std::uint8_t>(reply_kind));
    return view != nullptr && view->file_name != nullptr ? view->file_name->Caption() : QString();
}

// The disk is checked when the message is made. Nothing was written, so a file found there is the
// earlier one.
std::string CopyEngine::FileLeft(int reply_kind) const {
    return QFileInfo::exists(FileOf(reply_kind)) ? "the earlier file is kept" : "no file was made";
}

QString CopyEngine::ChooseOutputFile() {
    const QString path = dialogs_.SaveFile(QString::fromUtf16(kFilter), save_name_);
    // Cancelling the dialog returns empty and keeps the name remembered before.
    if (path.isEmpty()) {
        return {};
    }
    // The name is remembered even if the overwrite question below is answered no.
    save_name_ = path;
    // The question names the file the save really replaces: behind a symbolic link, that is
    // the file the link leads to, with its folder.
    const QFileInfo chosen(path);
    // Without a link, only the bare file name is shown; behind a link, the full target path is
    // shown.
    const QString replaced = chosen.isSymLink() ? chosen.canonicalFilePath() : chosen.fileName();
    // The question is asked only for a file that exists. Answering no returns empty, as a cancel
    // does.
    if (chosen.exists() && !dialogs_.Confirm(QStringLiteral("Do you really want to over write ") +
                                                 replaced + QStringLiteral("?"),
                                             QStringLiteral("Confirm"))) {
        return {};
    }
    return path;
}

QString CopyEngine::RunOpenDialog1() {
    const QString path = dialogs_.OpenFile(QString::fromUtf16(kFilter), open_name_);
    // A cancelled dialog leaves the remembered name as it was.
    if (!path.isEmpty()) {
        open_name_ = path;
    }
    return path;
}

bool CopyEngine::OpenInput(const QString& path) {
    // Opening the file starts a PC to Camera copy, so a stale stop flag is cleared first.
    stop_requested_ = false;
    std::string why;
    if (datfile::OpenDatInput(LocalPath(path), input_, &why)) {
        return true;
    }
    copy_host_.Diagnostic("PC->Camera: " + why);
    host_.ShowMessage(kReadError, kFileErrorTitle);
    return false;
}

int CopyEngine::DatReadLine() {
    // DatLine receives the line read, and TxFrame receives the frame built from it. The return
    // value is whatever ReadLineIntoFrame reports.
    return copies::ReadLineIntoFrame(input_, DatLine, host_.Link().TxFrame);
}

bool CopyEngine::StoppedBeforeTheEnd() {
    const bool stopped = input_.open && datfile::LinesFollow(input_);
    // The line number is taken before Close, which the message below still needs.
    const std::size_t line = datfile::LineNumber(input_);
    // The input is closed in both cases, stopped or not.
    input_.Close();
    if (stopped) {
        host_.ShowMessage("Copy stopped at empty line " + std::to_string(line) +
                              "; the lines after it were not sent",
                          kFileErrorTitle);
    }
    return stopped;
}

void CopyEngine::TraceCopy(const char* what, const QString& file, const std::string& how) {
    // Without a trace on the link, nothing is recorded.
    if (camlink::LineTrace* trace = host_.Link().Trace)
        trace->Copy(what, LocalPath(file), how);
}

int CopyEngine::DatLoadImage() {
    // Only the result 1 counts as success. Any other result gives 0, with the diagnostic and the
    // read error message.
    if (datfile::DatLoadImage(input_, DatLine, BlockImage) == 1) {
        return 1;
    }
    copy_host_.Diagnostic("PC->Camera: no line of the file writes a word of the image");
    host_.ShowMessage(kReadError, kFileErrorTitle);
    return 0;
}

}  // namespace pages
