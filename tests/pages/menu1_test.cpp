// The Menu1 page against a fake host: what each control sends, when it must not send, and
// what the decoder makes of the camera's replies.
#include "pages/menu1.h"

#include <gtest/gtest.h>

#include <QWidget>

#include <functional>
#include <vector>

#include "tests/pages/fake_page_host.h"

namespace {

namespace cmd = trans::cmd;
using Bytes = std::vector<std::uint8_t>;

class Menu1Test : public ::testing::Test {
  protected:
    // Forwards to the host, which also fails the test if any byte past the command's count went
    // out nonzero.
    Bytes LastSent() const { return host.LastSent(); }

    // Plays one read step: the host enters sequence mode and sends the command, the camera
    // answers, then the decoder runs. Reply resets only single mode, so the mode stays a sequence
    // read.
    void ReadBlock(std::initializer_list<std::uint8_t> reply) {
        host.StartReadStep(cmd::Menu1BlockRead());
        host.Reply(reply);
        page.menu1_tend();
    }

    QWidget sheet;
    testsupport::FakePageHost host;
    pages::Menu1Page page{&sheet, host};
};

// After 0x15 0x02 the bytes land out of the bars' order: 05 is color, 03 bright, 07 sharp and 02
// tint.
TEST_F(Menu1Test, BlockReadFillsTheBarsAndSendsNothing) {
    ReadBlock({0xA0, 0x15, 0x02, 0x05, 0x03, 0x07, 0x02});

    EXPECT_EQ(page.Bar_bright->Position(), 3);
    EXPECT_EQ(page.Bar_color->Position(), 5);
    EXPECT_EQ(page.Bar_tint->Position(), 2);
    EXPECT_EQ(page.Bar_sharp->Position(), 7);
    EXPECT_TRUE(host.sent.empty());
    EXPECT_TRUE(host.messages.empty());
    // The decoder does not end the sequence, and in this mode the host's Trans_chk refuses every
    // send.
    EXPECT_EQ(host.trans.TransMode, trans::kModeReadSequence);
}

// A bar sends 0x21, its address 0x10 to 0x13, then the position, so brightness at 8 gives 21 10
// 08. Preset's trailing zero is counted as a sent byte.
TEST_F(Menu1Test, EachControlSendsItsCommandAsASingleCommand) {
    host.ExpectEachSendsOnce({
        {"bright", [&] { page.Bar_bright->SetPosition(8); }, {0x21, 0x10, 0x08}},
        {"color", [&] { page.Bar_color->SetPosition(5); }, {0x21, 0x11, 0x05}},
        {"tint", [&] { page.Bar_tint->SetPosition(2); }, {0x21, 0x12, 0x02}},
        {"sharp", [&] { page.Bar_sharp->SetPosition(1); }, {0x21, 0x13, 0x01}},
        {"preset", [&] { page.menu1_preset->click(); }, {0x21, 0x15, 0x01, 0x00}},
        {"exit", [&] { page.menu1_save->click(); }, {0x21, 0x39, 0x00}},
    });
}

// The first send leaves CommandBusy set and the mode single, so Trans_chk turns down the next two
// controls before they reach SrCommand.
TEST_F(Menu1Test, ChangeWhileACommandIsInFlightIsDroppedAndTheBarKeepsIt) {
    page.Bar_bright->SetPosition(4);
    ASSERT_EQ(host.sent.size(), 1u);

    page.Bar_color->SetPosition(6);
    page.menu1_save->click();

    EXPECT_EQ(host.sent.size(), 1u);
    EXPECT_EQ(host.busy_refusals, 0) << "a refused handler must not even try to send";
    EXPECT_EQ(page.Bar_color->Position(), 6);

    // Once the reply is in, the next change goes out again.
    host.Reply({0xA0});
    // Reply has already cleared CommandBusy and returned single mode to idle, which is what lets
    // the next change through.
    page.menu1_tend();
    page.Bar_color->SetPosition(7);
    ASSERT_EQ(host.sent.size(), 2u);
    EXPECT_EQ(LastSent(), (Bytes{0x21, 0x11, 0x07}));
}

// A Preset acknowledged with 0x15 0x01 sets a sequence read at TransStep -1. The block read that
// follows sets bright 2 and tint 4 without adding to the one Preset send.
TEST_F(Menu1Test, ConfirmedPresetRestartsTheReadSequenceWhoseDecodeSendsNothing) {
    page.menu1_preset->click();
    host.Reply({0xA0, 0x15, 0x01});
    page.menu1_tend();

    EXPECT_EQ(host.trans.TransMode, trans::kModeReadSequence);
    EXPECT_EQ(host.trans.TransStep, -1);

    ReadBlock({0xA0, 0x15, 0x02, 0x01, 0x02, 0x03, 0x04});
    EXPECT_EQ(page.Bar_bright->Position(), 2);
    EXPECT_EQ(page.Bar_tint->Position(), 4);
    EXPECT_EQ(host.sent.size(), 1u);
}

// An acknowledged Exit starts the deadtimer once and shows no message.
TEST_F(Menu1Test, ConfirmedExitStartsTheDeadtimer) {
    page.menu1_save->click();
    host.Reply({0xA0});
    page.menu1_tend();

    EXPECT_EQ(host.deadtimer_starts, 1);
    EXPECT_TRUE(host.messages.empty());
    EXPECT_EQ(host.trans.TransMode, trans::kModeIdle);
}

TEST_F(Menu1Test, ConfirmedBarWriteEndsQuietly) {
    page.Bar_sharp->SetPosition(3);
    host.Reply({0xA0});
    page.menu1_tend();

    EXPECT_EQ(host.deadtimer_starts, 0);
    EXPECT_TRUE(host.messages.empty());
    EXPECT_EQ(host.trans.TransMode, trans::kModeIdle);
    EXPECT_EQ(page.Bar_sharp->Position(), 3);
}

// A 0x80 status byte is a refusal. Whether single or sequence, each case gets one error message
// and no deadtimer, re-read or decoded block, even though the reply carries good block bytes.
TEST_F(Menu1Test, RefusedReplyShowsErrorAndChangesNothing) {
    using Msg = std::pair<std::string, std::string>;
    struct Case {
        const char* what;
        std::function<void()> send;
    };
    const Case cases[] = {
        {"exit", [&] { page.menu1_save->click(); }},
        {"preset", [&] { page.menu1_preset->click(); }},
        {"block read", [&] { host.StartReadStep(cmd::Menu1BlockRead()); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        host.link.CommandBusy = 0;
        host.trans = {trans::kModeIdle, 0, 0};
        host.messages.clear();

        c.send();
        // Taken before Reply, which turns single mode into idle but leaves a sequence read as it
        // is.
        const std::uint8_t mode = host.trans.TransMode;
        host.Reply({0x80, 0x15, 0x02, 0x05, 0x03, 0x07, 0x02});
        page.menu1_tend();

        EXPECT_EQ(host.messages, (std::vector<Msg>{{" Error ", "ERR"}}));
        EXPECT_EQ(host.deadtimer_starts, 0);
        EXPECT_EQ(host.trans.TransStep, 0) << "a refused Preset does not re-read the page";
        EXPECT_EQ(host.trans.TransMode, mode == trans::kModeSingle ? trans::kModeIdle : mode);
        EXPECT_EQ(page.Bar_bright->Position(), 0);
    }
}

// Each widget is looked up by object name and carries that name as its accessible description. It
// shows its caption in its title property or, when that is empty, in its text property.
TEST_F(Menu1Test, ControlsCarryTheirNamesAndCaptions) {
    struct Case {
        const char* name;
        const char* caption;
    };
    const Case cases[] = {
        {"GroupBox_bright", "BRIGHTNESS"}, {"GroupBox_color", "CHROMA"},
        {"GroupBox_tint", "TINT"},         {"GroupBox_sharp", "SHARPNESS"},
        {"lbl_bright_min", "MIN "},        {"lbl_bright_max", "MAX "},
        {"lbl_tint_min", "BLUE"},          {"lbl_tint_max", "RED"},
        {"menu1_preset", "Preset"},        {"menu1_save", "Exit"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* w = sheet.findChild<QWidget*>(c.name);
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->accessibleDescription(), c.name);
        QString caption = w->property("title").toString();
        if (caption.isEmpty())
            caption = w->property("text").toString();
        EXPECT_EQ(caption, c.caption);
    }
    // All four bars run 0 to 8 in steps of one and start at 0, the position the refused-reply test
    // checks stays untouched.
    for (ui::TrackBar* bar : {page.Bar_bright, page.Bar_color, page.Bar_tint, page.Bar_sharp}) {
        SCOPED_TRACE(bar->objectName().toStdString());
        EXPECT_EQ(bar->Min(), 0);
        EXPECT_EQ(bar->Max(), 8);
        EXPECT_EQ(bar->PageSize(), 1);
        EXPECT_EQ(bar->Frequency(), 1);
        EXPECT_EQ(bar->Position(), 0);
    }
}

}  // namespace
