// The Data Write page and the Debug page's copy group on a fake window: the block frames to
// the byte, the progress steps of a block copy, and the refusals around the copies.
#include <QProgressBar>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "datfile/dat_format.h"
#include "pages/copy_engine.h"
#include "pages/data_copy_group.h"
#include "pages/data_write.h"
#include "tests/pages/fake_page_host.h"
#include "transactions/sequencer.h"
#include "ui/scripted_dialogs.h"

namespace {

using testsupport::FakePageHost;

// The window's side of a copy: the page on show, the block frames written with the progress
// bar's position at the moment of writing, and the resets with the position then.
class FakeCopyHost : public pages::CopyHost {
  public:
    explicit FakeCopyHost(FakePageHost& host) : host_(host) {}

    int ActivePage() const override { return page; }
    void SetPageControlEnabled(bool enabled) override { page_control_enabled = enabled; }
    void CameraResetClick() override {
        resets_at.push_back(watched != nullptr ? watched->Position() : -1);
        host_.SrCommand(trans::Load(host_.link.TxFrame, trans::cmd::CameraReset()));
    }
    bool BeginBlock() override {
        if (host_.link.CommandBusy)
            return false;
        host_.link.CommandBusy = 1;
        return true;
    }
    void WriteBlock(const std::vector<std::uint8_t>& frame, std::size_t first_write) override {
        frames.push_back(frame);
        first_writes.push_back(first_write);
        written_at.push_back(watched != nullptr ? watched->Position() : -1);
    }

    int page = trans::kPageDataWrite;
    bool page_control_enabled = false;
    ui::ProgressBar* watched = nullptr;
    std::vector<std::vector<std::uint8_t>> frames;
    std::vector<std::size_t> first_writes;
    std::vector<int> written_at;
    std::vector<int> resets_at;

  private:
    FakePageHost& host_;
};

class DataWriteTest : public ::testing::Test {
  protected:
    DataWriteTest()
        : copy_host(host),
          engine(host, copy_host, dialogs),
          page(&sheet, host, copy_host, engine),
          group(&debug_sheet, host, engine) {}

    std::string File(const char* name, const std::string& text) {
        const std::string path = dir.filePath(QString::fromLatin1(name)).toStdString();
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
    // The camera answers the command in flight with status A0.
    void Done() { host.Reply({0xA0}); }

    QWidget sheet;
    QWidget debug_sheet;
    QTemporaryDir dir;
    FakePageHost host;
    ui::ScriptedDialogs dialogs;
    FakeCopyHost copy_host;
    pages::CopyEngine engine;
    pages::DataWritePage page;
    pages::DataCopyGroup group;
};

TEST_F(DataWriteTest, BlockFramesOfEachTypeAndPanelEndWithTheirCrc) {
    struct Case {
        int type;
        bool mpu;
        std::size_t length;
        std::uint8_t start, code, crc_high, crc_low;
        std::size_t first_write;
    };
    const Case cases[] = {
        {0, false, 261, 0x01, 0x71, 0xFB, 0x1A, 261},
        {1, false, 517, 0x01, 0x72, 0x98, 0xF8, 517},
        {2, false, 1029, 0x01, 0x73, 0x5D, 0xA0, 769},
        {1, true, 517, 0x11, 0x82, 0x5B, 0xCE, 517},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        host.link.CommandBusy = 0;
        copy_host.frames.clear();
        copy_host.first_writes.clear();
        page.EEptype->SetItemIndex(c.type);
        c.mpu ? page.MepCommand() : page.SohCommand();
        ASSERT_EQ(copy_host.frames.size(), 1u);
        const auto& f = copy_host.frames[0];
        ASSERT_EQ(f.size(), c.length);
        EXPECT_EQ(f[0], c.start);
        EXPECT_EQ(f[1], c.code);
        EXPECT_EQ(f[f.size() - 3], 0x03);
        EXPECT_EQ(f[f.size() - 2], c.crc_high);
        EXPECT_EQ(f[f.size() - 1], c.crc_low);
        EXPECT_EQ(copy_host.first_writes[0], c.first_write);
    }
}

TEST_F(DataWriteTest, ABlockCopyMovesTheProgressInItsStepsAndEndsWithAReset) {
    // An 8192-byte file holding the word ABCD at 0012.
    std::string text = datfile::DatText(0x0C, std::vector<std::uint16_t>(256, 0));
    text.replace(0x12 * 32, 32, datfile::DatLine(0x0C, 0x0012, 0xABCD));
    dialogs.QueueFileName(QString::fromStdString(File("abcd.dat", text)));
    copy_host.watched = page.ProgressBar3;
    std::vector<int> seen = {page.ProgressBar3->Position()};
    page.ProgressBar3->OnChange = [&] { seen.push_back(page.ProgressBar3->Position()); };

    page.ptocOkClick2();
    ASSERT_EQ(copy_host.frames.size(), 1u);
    const auto& frame = copy_host.frames[0];
    EXPECT_EQ(frame[2 + 0x24], 0xCD);
    EXPECT_EQ(frame[2 + 0x25], 0xAB);
    EXPECT_EQ(page.ProgressBar3->Max(), 8192);
    EXPECT_EQ(copy_host.written_at[0], 848);  // the first step is shown before the write
    EXPECT_EQ(host.trans.TransMode, trans::kModeTransfer);
    EXPECT_EQ(host.trans.ReplyKind, trans::kReplyToCameraDsp);
    EXPECT_TRUE(copy_host.page_control_enabled);

    Done();
    host.trans.TransMode = trans::kModeIdle;  // as the sequencer does for kind 5
    page.block_copy_done(trans::kReplyToCameraDsp);
    EXPECT_EQ(copy_host.resets_at.at(0), 8128);  // the reset goes out before the last step
    EXPECT_EQ(seen, (std::vector<int>{0, 16, 80, 848, 2128, 8128, 8192}));
    EXPECT_EQ(host.LastSent(), std::vector<std::uint8_t>{0xF1});
    EXPECT_TRUE(page.Same->Checked());
    EXPECT_TRUE(page.complete2->Visible());
}

TEST_F(DataWriteTest, ButtonsDoNothingWhileACommandIsInFlight) {
    host.link.CommandBusy = 1;
    page.complete2->SetVisible(true);
    page.CtopOkClick2();
    page.ptocOkClick2();
    EXPECT_FALSE(page.complete2->Visible());  // PC->Camera hides it before asking
    // The Debug group's buttons, pressed while a register write's reply is awaited.
    group.CtopOkClick();
    group.ptocOkClick();
    EXPECT_TRUE(dialogs.Calls().isEmpty());
    EXPECT_TRUE(host.sent.empty());
    EXPECT_EQ(host.trans.TransMode, trans::kModeIdle);
}

TEST_F(DataWriteTest, ReadBackTableIsClearedOnlyByZero) {
    engine.ReadBackTable.fill(0x1234);
    EXPECT_EQ(engine.ctop_adr_chk(7), 7);
    EXPECT_EQ(engine.ReadBackTable[0], 0x1234);
    EXPECT_EQ(engine.ctop_adr_chk(0), 512);
    for (std::uint16_t w : engine.ReadBackTable)
        ASSERT_EQ(w, 0xFFFF);
}

}  // namespace
