// The "Data Copy (DSP)" group's controls and handlers.
#include "pages/data_copy_group.h"

#include "transactions/command_set.h"
#include "transactions/sequencer.h"
#include "ui/name.h"

namespace pages {

namespace {
constexpr int kLineCount = 15;
}  // namespace

DataCopyGroup::DataCopyGroup(QWidget* sheet, trans::PageHost& host, CopyEngine& engine)
    : host_(host), engine_(engine) {
    GroupBox2 = new ui::GroupBox(sheet, "GroupBox2", {8, 240, 297, 137}, "Data Copy (DSP)");
    CtopOk = new ui::Button(GroupBox2, "CtopOk", {8, 20, 97, 29}, "Camera->PC");
    ptocOk = new ui::Button(GroupBox2, "ptocOk", {112, 20, 97, 29}, "PC->Camera");
    Label22 = new ui::Label(GroupBox2, "Label22", {216, 28, 73, 16}, "");
    ProgressBar1 = new ui::ProgressBar(GroupBox2, "ProgressBar1", {8, 56, 281, 17});
    Label9 = new ui::Label(GroupBox2, "Label9", {8, 80, 60, 16}, "File Name");
    Copyfname = new ui::Panel(GroupBox2, "Copyfname", {8, 98, 217, 25}, "Copyfname");
    Copyfname->SetAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    Copyfname->SetElideMode(Qt::ElideMiddle);
    complete = new ui::Label(GroupBox2, "complete", {232, 102, 57, 16}, "Complete");
    complete->SetVisible(false);
    // The progress bar is named by the direction beside it ("Camera->PC progress"), the file
    // panel while it is empty by its caption label; a long path keeps its file name in view.
    ui::SetShownName(ProgressBar1, QStringLiteral("Copy progress"), QStringLiteral(" progress"));
    Label22->Names(ProgressBar1);
    Label9->Names(Copyfname);

    engine_.SetView(trans::kPageDebug, trans::kReplyFromCameraDsp,
                    {ProgressBar1, Copyfname, complete});
    CtopOk->OnClick = [this] { CtopOkClick(); };
    ptocOk->OnClick = [this] { ptocOkClick(); };
}

void DataCopyGroup::Begin(const QString& direction) {
    Label22->SetCaption(direction);
    ProgressBar1->SetPosition(0);
    ProgressBar1->HideCount();
    complete->SetVisible(false);
    Copyfname->SetCaption({});
}

// The copy buttons do not ask Trans_chk: the page control is disabled while a command is in
// flight. Right after a DSP register write it is enabled again before the reply is in; a
// copy started then would take that reply for its own, so the press is ignored.
void DataCopyGroup::CtopOkClick() {
    if (host_.Link().CommandBusy) {
        return;
    }
    Begin(QStringLiteral("Camera->PC"));
    const QString path = engine_.ChooseOutputFile();
    if (path.isEmpty()) {
        return;
    }
    Copyfname->SetCaption(path);
    engine_.StartCameraToPc(trans::kGroupDspEeprom, trans::kReplyFromCameraDsp, *ProgressBar1);
    ProgressBar1->SetMax(CopyEngine::kWordsRead);
    ProgressBar1->SetPosition(0);
}

void DataCopyGroup::ptocOkClick() {
    if (host_.Link().CommandBusy) {
        return;
    }
    Begin(QStringLiteral("PC->Camera"));
    const QString path = engine_.RunOpenDialog1();
    if (path.isEmpty()) {
        return;
    }
    Copyfname->SetCaption(path);
    if (!engine_.OpenInput(Copyfname->Caption())) {
        return;
    }
    ProgressBar1->SetMax(static_cast<int>(engine_.Input().DatFileSize()));
    ProgressBar1->ShowPositionCount(kBytesUnit);
    if (engine_.DatReadLine() == 1) {
        engine_.TraceCopy(copies::kLineByLineCopy, Copyfname->Caption(), copies::kCopyStarted);
        host_.SrCommand(kLineCount);
        host_.Trans().TransMode = trans::kModeTransfer;
        host_.Trans().ReplyKind = trans::kReplyToCameraDsp;
    } else {
        engine_.StoppedBeforeTheEnd();
    }
}

void DataCopyGroup::data_copy_next() {
    if (engine_.StoppedByOperator(trans::kReplyToCameraDsp))
        return;
    if (engine_.DatReadLine() == 1) {
        host_.SrCommand(kLineCount);
        ProgressBar1->SetPosition(static_cast<int>(engine_.Input().DatBytesRead));
        return;
    }
    // An empty line ends the copy as the end of the file does; if lines follow it, the copy
    // is not complete and the operator is told where it stopped.
    const bool stopped = engine_.StoppedBeforeTheEnd();
    complete->SetVisible(!stopped);
    engine_.TraceCopy(copies::kLineByLineCopy, Copyfname->Caption(),
                      stopped ? copies::kStoppedAtEmptyLine : copies::kEveryLineWritten);
    host_.Trans().TransMode = trans::kModeIdle;
}

}  // namespace pages
