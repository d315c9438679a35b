// What the copies between camera and .dat file share: the table of words read, the block
// image, the open input, the two file dialogs with the names last chosen in them, the error
// messages, and the per-reply step of a Camera->PC copy, which moves the progress bar, file
// name and "Complete" label of whichever panel started it.
#pragma once

#include <QString>

#include <array>
#include <cstdint>
#include <string>

#include "copies/eeprom_copy.h"
#include "datfile/dat_format.h"
#include "pages/copy_host.h"
#include "transactions/page_host.h"
#include "ui/dialogs.h"
#include "ui/label.h"
#include "ui/panel.h"
#include "ui/progress_bar.h"

namespace pages {

// The controls a copy shows its progress on.
struct CopyView {
    ui::ProgressBar* progress = nullptr;
    ui::Panel* file_name = nullptr;
    ui::Label* complete = nullptr;
};

// A copy's unit on its progress bar: words read from the camera, bytes of a file sent.
inline const QString kWordsUnit = QStringLiteral("words");
inline const QString kBytesUnit = QStringLiteral("bytes");

class CopyEngine {
  public:
    static constexpr int kReadBackWords = copies::kReadBackWords;
    static constexpr int kWordsRead = copies::kWordsRead;

    CopyEngine(trans::PageHost& host, CopyHost& copy_host, ui::Dialogs& dialogs);
    CopyEngine(const CopyEngine&) = delete;
    CopyEngine& operator=(const CopyEngine&) = delete;

    // The panel whose controls a Camera->PC copy uses on `page` for `reply_kind`.
    void SetView(int page, std::uint8_t reply_kind, const CopyView& view);

    // Given 0, sets every ReadBackTable entry to FFFF and returns 512; any other value is
    // returned as it is.
    int ctop_adr_chk(std::uint16_t value);
    // A read of the copy has been answered with A0: store the word, then read the next
    // address or, after address 255, write the file.
    void Trans_end_ctop();
    // Sends the first read of a Camera->PC copy of `device` (TransMode 2, `reply_kind`) and
    // shows the count of words read on `progress`.
    void StartCameraToPc(std::uint8_t device, std::uint8_t reply_kind, ui::ProgressBar& progress);
    // The camera refused a command of the copy of `reply_kind`, which stops there: one line
    // for the terminal names the copy, what was refused and what became of the file.
    void CopyRefused(int reply_kind);
    // The operator asks the copy under way to stop (Escape): a Camera->PC copy stops once the
    // read under way is answered and writes no file, a line-by-line copy once the line under
    // way is answered. A block copy and the reset after it are never stopped. True when a
    // copy will stop.
    bool RequestStop();
    // At a reply of the copy of `reply_kind`: when the operator asked it to stop, the copy ends
    // here (TransMode 1, no "Complete", the terminal and the trace say where) and true is
    // returned; the reply's own step is not taken.
    bool StoppedByOperator(int reply_kind);
    // The link gave up on the camera while a copy of `reply_kind` waited for a reply (none
    // came that answered it): a Camera->PC copy writes nothing, and the terminal and the
    // trace name the address it stopped at.
    void CopyLost(int reply_kind);

    // SaveDialog1, then the overwrite question for an existing file. Empty when the operator
    // cancelled or answered No.
    QString ChooseOutputFile();
    // OpenDialog1; empty when cancelled.
    QString RunOpenDialog1();
    const QString& OpenDialog1FileName() const { return open_name_; }

    // Opens `path` as the input of a copy; on failure shows "File read Error occured".
    bool OpenInput(const QString& path);
    // The next line of the input into TxFrame's payload; 1 when a line was read.
    int DatReadLine();
    // A line-by-line copy has found no line to send: true, with the operator told which line,
    // when it stopped at an empty line that lines to be sent follow. Closes the input.
    bool StoppedBeforeTheEnd();
    // The whole input into BlockImage; 1 when loaded. A file that set no byte of the image is
    // refused with "File read Error occured" (0).
    int DatLoadImage();

    // A line in the line trace, when one is written: a copy (`what`, its file) has started or
    // ended (`how`).
    void TraceCopy(const char* what, const QString& file, const std::string& how);
    const datfile::DatInput& Input() const { return input_; }

    copies::ReadBack ReadBackTable{};
    datfile::Image BlockImage{};
    std::string DatLine;

  private:
    const CopyView* ViewFor(int page, std::uint8_t reply_kind) const;
    void WriteReadBackFile(const CopyView* view);
    // Of a Camera->PC copy that stopped: the EEPROM of the read held in TxFrame, and
    // what became of the copy's file ("the earlier file is kept", "no file was made").
    std::string EepromOfRead() const;
    // The file of the copy of `reply_kind`, as its panel shows it; empty without one.
    QString FileOf(int reply_kind) const;
    std::string FileLeft(int reply_kind) const;

    trans::PageHost& host_;
    CopyHost& copy_host_;
    ui::Dialogs& dialogs_;
    datfile::DatInput input_;
    bool stop_requested_ = false;
    QString open_name_;
    QString save_name_;
    CopyView debug_view_;
    CopyView dsp_view_;
    CopyView mpu_view_;
};

}  // namespace pages
