// The RAM Display page against a fake host playing a camera with known RAM and area samples:
// the dumps by address and by size, the row addresses, the spin wraps, writes and their
// limits, the area samples, Repeat and the silent end on a refused read.
#include "pages/ram_display.h"

#include <gtest/gtest.h>

#include <QTest>
#include <QWidget>

#include <vector>

#include "tests/pages/fake_page_host.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Fake camera RAM: each byte is addr*7+3 cut to 8 bits, so RamAt(0xEE00) is 0x03 and RamAt(0xEE01)
// is 0x0A, and any dump line can be predicted.
std::uint8_t RamAt(int addr) {
    return static_cast<std::uint8_t>(addr * 7 + 3);
}
// Fake area sample: the index is the high byte and 0x11 the low byte, so sample 5 is 0x0511 and
// prints as "0511".
std::uint16_t SampleAt(int index) {
    return static_cast<std::uint16_t>(0x0100 * index + 0x11);
}

class RamDisplayTest : public ::testing::Test {
  protected:
    // The camera answers the command in flight; the sequencer hands every reply of this page
    // to debug_tend and leaves TransMode to it.
    void Answer(std::uint8_t status = 0xA0) {
        // Reads the command in flight from the link's T bytes, so the reply echoes whatever the
        // page last sent.
        const camlink::LinkData& d = host.link;
        const std::uint8_t mode = host.trans.TransMode;
        // The address travels high byte first in bytes 2 and 3: EE 10 gives 0xEE10.
        const int addr = d.T(2) << 8 | d.T(3);
        // Command 0x0D reads two RAM bytes; the second address wraps at the top, so a read at FFFF
        // answers RamAt(0xFFFF) and RamAt(0x0000).
        if (d.T(1) == 0x0D) {
            host.Reply({status, 0x0D, d.T(2), d.T(3), RamAt(addr), RamAt((addr + 1) & 0xFFFF)});
        } else {
            // Any other command is taken as an area-sample read; byte 2 is the sample index and
            // the reply carries the 16-bit sample, high byte first.
            const std::uint16_t v = SampleAt(d.T(2));
            host.Reply({status, d.T(1), d.T(2), std::uint8_t(v >> 8), std::uint8_t(v & 0xFF)});
        }
        // Puts TransMode back as it stood when the command was sent, whatever Reply did to it, so
        // debug_tend decides the mode by itself.
        host.trans.TransMode = mode;
        // The page's reply handler; it may send the next read, which sets CommandBusy again for
        // Serve.
        page.debug_tend();
    }
    // Answers until nothing more is sent; returns the number of replies.
    int Serve(int limit = 1000) {
        int n = 0;
        // The limit ends a Repeat run, which would otherwise keep sending forever; the count tells
        // a test how many reads a dump took.
        while (host.link.CommandBusy != 0 && n < limit) {
            Answer();
            ++n;
        }
        return n;
    }
    std::vector<int> ReadAddresses() const {
        std::vector<int> a;
        for (const auto& s : host.sent) {
            // Every RAM read is a five-byte command, so a sample or write command here fails the
            // test.
            EXPECT_EQ(s.count, 5);
            a.push_back(s.payload[2] << 8 | s.payload[3]);
        }
        return a;
    }
    // One expected dump line: 16 bytes as two hex digits and a blank each, 48 characters in all.
    QString Row(int addr) const {
        QString line;
        for (int k = 0; k < 16; ++k)
            line += QString::asprintf("%02X ", RamAt(addr + k));
        return line;
    }

    // Members are built in order, so sheet and host exist before page takes them, and page is
    // destroyed before either.
    QWidget sheet;
    testsupport::FakePageHost host;
    pages::RamDisplayPage page{&sheet, host};
};

TEST_F(RamDisplayTest, StartsAsTheLayoutSaysAndReadsNothing) {
    EXPECT_EQ(page.ramAdr->Text(), QStringLiteral("EE00"));
    EXPECT_EQ(page.RamCount->Text(), QStringLiteral("10"));
    EXPECT_EQ(page.RdAdr->Lines(),
              QStringList({" +00", " +10", " +20", " +30", " +40", " +50", " +60", " +70"}));
    EXPECT_EQ(page.Label30->Caption(),
              QStringLiteral("+0 +1 +2 +3 +4 +5 +6 +7 +8 +9 +A +B +C +D +E +F"));
    EXPECT_TRUE(page.Memo1->font().fixedPitch());
    EXPECT_TRUE(page.Memo1->ReadOnly());
    EXPECT_TRUE(host.sent.empty());
}

// Size 0x20 is 32 bytes at two bytes a read, so 16 reads from EE00 to EE1E and two dump rows.
TEST_F(RamDisplayTest, SizeChangeDumpsTwoBytesARead) {
    page.RamCount->SetText("20");
    ASSERT_EQ(host.trans.TransMode, trans::kModeTransfer);
    EXPECT_EQ(host.trans.ReplyKind, trans::kReplyRamDump);
    EXPECT_EQ(Serve(), 16);

    std::vector<int> expected;
    for (int a = 0xEE00; a <= 0xEE1E; a += 2)
        expected.push_back(a);
    EXPECT_EQ(ReadAddresses(), expected);
    EXPECT_EQ(host.sent[0].payload[4], 0x01);
    EXPECT_EQ(page.Memo1->Lines(), QStringList({Row(0xEE00), Row(0xEE10)}));
    EXPECT_EQ(page.Memo1->Lines()[0].size(), 48);
    EXPECT_EQ(page.RdAdr->Lines(), QStringList({"EE00", "EE10"}));
    EXPECT_EQ(host.trans.TransMode, trans::kModeIdle);
    EXPECT_FALSE(page.Memo1->ReadOnly());
}

// keyClicks types one character at a time; the page aligns the address to 16, and a second read
// started while the first is in flight is refused once.
TEST_F(RamDisplayTest, UnalignedAddressIsAlignedAndTheSecondReadFindsTheLineBusy) {
    page.ramAdr->selectAll();
    QTest::keyClicks(page.ramAdr, "EE05");
    EXPECT_EQ(page.ramAdr->Text(), QStringLiteral("EE00"));
    EXPECT_EQ(host.sent.size(), 1u);
    EXPECT_EQ(host.busy_refusals, 1);
    // Size 0x10 at two bytes a read gives 8 reads.
    EXPECT_EQ(Serve(), 8);
    EXPECT_EQ(ReadAddresses().front(), 0xEE00);
    EXPECT_EQ(ReadAddresses().back(), 0xEE0E);
}

TEST_F(RamDisplayTest, AddressesBelowTheWindowAreNotReadButTheirRowsAreShown) {
    page.RamCount->SetText("20");
    Serve();
    host.sent.clear();
    page.ramAdr->SetText("FFF0");
    Serve();
    host.sent.clear();

    // FFF0 plus one row of 16 wraps to 0000, which lies below the EE00 window, so rows are
    // relabelled but nothing is read.
    page.SpinRamAdrUpClick();
    EXPECT_EQ(page.ramAdr->Text(), QStringLiteral("0000"));
    EXPECT_TRUE(host.sent.empty());
    EXPECT_EQ(page.RdAdr->Lines(), QStringList({"0000", "0010"}));

    page.ramAdr->SetText("EDF0");
    EXPECT_TRUE(host.sent.empty());
}

// A size change reads even outside the window: 04 bytes from 0100 are two reads.
TEST_F(RamDisplayTest, SizeChangeReadsFromAnyAddressAndWrapsAtTheTop) {
    page.ramAdr->SetText("0100");  // below the window: no dump by address
    ASSERT_TRUE(host.sent.empty());
    page.RamCount->SetText("04");
    EXPECT_EQ(Serve(), 2);
    EXPECT_EQ(ReadAddresses(), (std::vector<int>{0x0100, 0x0102}));

    host.sent.clear();
    page.ramAdr->SetText("zzzz");  // counts as FFF0 and is rewritten so
    EXPECT_EQ(page.ramAdr->Text(), QStringLiteral("FFF0"));
    page.RamCount->SetText("24");
    host.sent.clear();
    // 0x14 is 20 bytes, 10 reads from FFF0: eight up to FFFE, then 0000 and 0002 after the wrap.
    page.RamCount->SetText("14");
    EXPECT_EQ(Serve(), 10);
    EXPECT_EQ(ReadAddresses().back(), 0x0002);
}

// Each tuple is start size, spin direction, expected size; the step is 0x10 and wraps within a
// byte, so 05 down gives F5.
TEST_F(RamDisplayTest, SizeSpinWrapsWithinAByte) {
    const std::vector<std::tuple<const char*, bool, const char*>> cases = {
        {"00", false, "F0"}, {"F0", true, "00"}, {"10", true, "20"}, {"05", false, "F5"}};
    for (const auto& [from, up, to] : cases) {
        page.RamCount->SetText(from);
        Serve();
        up ? page.spinRamcountUpClick() : page.spinRamcountDownClick();
        EXPECT_EQ(page.RamCount->Text(), QString::fromLatin1(to)) << from;
        Serve();
    }
}

TEST_F(RamDisplayTest, ShortAndOddSizesShowAFullRowFromTheBuffer) {
    page.RamCount->SetText("20");
    Serve();
    page.ramAdr->SetText("ED40");  // below the window: not read by address
    host.sent.clear();

    page.RamCount->SetText("07");
    // Size 7 rounds down to 6 bytes, three reads; bytes 6 to 15 of the row still hold the EE00
    // dump.
    EXPECT_EQ(Serve(), 3) << "an odd size is read one byte short";
    // The rest of the row comes from the earlier dump.
    QString expected;
    for (int k = 0; k < 16; ++k)
        expected += QString::asprintf("%02X ", RamAt(k < 6 ? 0xED40 + k : 0xEE00 + k));
    EXPECT_EQ(page.Memo1->Lines(), QStringList({expected}));
    EXPECT_TRUE(page.RdAdr->Lines().isEmpty());

    page.RamCount->SetText("08");
    EXPECT_EQ(Serve(), 4);
    expected.clear();
    for (int k = 0; k < 16; ++k)
        expected += QString::asprintf("%02X ", RamAt(k < 8 ? 0xED40 + k : 0xEE00 + k));
    EXPECT_EQ(page.Memo1->Lines(), QStringList({expected}));
}

TEST_F(RamDisplayTest, WriteGoesToTheTypedAddressInsideTheWindowOnly) {
    struct Case {
        const char* addr;
        const char* data;
        Bytes payload;  // empty: nothing sent
    };
    // A write sends 0x21, 0x0D, the address high and low, then the data byte; a non-hex data byte
    // is sent as 0xFF, while a one-digit data, a three-digit address or one below EE00 sends
    // nothing.
    const std::vector<Case> cases = {
        {"EE01", "5A", {0x21, 0x0D, 0xEE, 0x01, 0x5A}},
        {"EDFF", "5A", {}},
        {"FFFF", "zz", {0x21, 0x0D, 0xFF, 0xFF, 0xFF}},
        {"EE01", "5", {}},
        {"EE1", "5A", {}},
        {"zzzz", "5A", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.addr) + " " + c.data);
        host.sent.clear();
        page.ramAdrwr->SetText(c.addr);
        page.ram_send_buff->SetText(c.data);
        page.btn_ram_w->click();
        if (c.payload.empty()) {
            EXPECT_TRUE(host.sent.empty());
            continue;
        }
        ASSERT_EQ(host.sent.size(), 1u);
        EXPECT_EQ(host.LastSent(), c.payload);
        EXPECT_EQ(host.trans.TransMode, trans::kModeIdle);
        // Answers the write so the next case finds the line free.
        host.Reply({0xA0});
    }
    EXPECT_TRUE(page.Memo1->Lines().isEmpty()) << "a write does not refresh the dump";

    // A write is refused while a transfer is running.
    host.trans.TransMode = trans::kModeTransfer;
    page.ramAdrwr->SetText("EE02");
    page.btn_ram_w->click();
    EXPECT_TRUE(host.sent.empty());
}

TEST_F(RamDisplayTest, WriteAddressSpinStepsWithoutSending) {
    // The write address steps by 0x10 and wraps past FFFF, keeping the low digit: FFF5 goes to
    // 0005.
    page.SpinRamAdrwrDownClick();
    EXPECT_EQ(page.ramAdrwr->Text(), QStringLiteral("EDF0"));
    page.ramAdrwr->SetText("FFF5");
    page.SpinRamAdrwrUpClick();
    EXPECT_EQ(page.ramAdrwr->Text(), QStringLiteral("0005"));
    EXPECT_TRUE(host.sent.empty());
}

TEST_F(RamDisplayTest, AreaSamplesAreReadOneByOneAndShownSixByEight) {
    page.samp->click();
    EXPECT_EQ(host.trans.ReplyKind, trans::kReplyAreaSample);
    EXPECT_EQ(host.trans.TransMode, trans::kModeSingle);
    // 48 samples, one three-byte command each with the index as the third byte.
    EXPECT_EQ(Serve(), 48);
    for (int i = 0; i < 48; ++i) {
        ASSERT_EQ(host.sent[i].count, 3);
        EXPECT_EQ(Bytes(host.sent[i].payload.begin(), host.sent[i].payload.begin() + 3),
                  (Bytes{0x31, 0x35, std::uint8_t(i)}));
    }
    const QStringList lines = page.Memo1->Lines();
    ASSERT_EQ(lines.size(), 6);
    EXPECT_EQ(lines[0], QStringLiteral("0011 0111 0211 0311 0411 0511 0611 0711 "));
    EXPECT_EQ(lines[5].left(5), QStringLiteral("2811 "));
    EXPECT_EQ(host.trans.TransMode, trans::kModeIdle);
    EXPECT_EQ(page.RdAdr->Lines().size(), 8) << "the row addresses stay";

    // A busy link with a transfer running makes the sample button send nothing.
    host.trans.TransMode = trans::kModeTransfer;
    host.sent.clear();
    host.link.CommandBusy = 1;
    page.samp->click();
    EXPECT_TRUE(host.sent.empty()) << "Area samp asks Trans_chk";
}

TEST_F(RamDisplayTest, RepeatStartsTheNextCycleUntilUnchecked) {
    page.RamRepeat->SetChecked(true);
    page.RamCount->SetText("04");
    // Size 04 is two reads a cycle; the second answer starts the next cycle, so a third command is
    // already out.
    EXPECT_EQ(Serve(2), 2);
    EXPECT_EQ(host.trans.TransMode, trans::kModeTransfer);
    ASSERT_EQ(host.sent.size(), 3u);
    EXPECT_EQ(ReadAddresses()[2], 0xEE00) << "a new dump from the start address";
    EXPECT_EQ(Serve(6), 6);

    page.RamRepeat->SetChecked(false);  // looked at once a cycle, at its end
    // The running cycle still finishes its two reads before the unchecked box is noticed.
    EXPECT_EQ(Serve(), 2);
    EXPECT_EQ(host.trans.TransMode, trans::kModeIdle);

    page.RamRepeat->SetChecked(true);
    page.samp->click();
    EXPECT_EQ(Serve(100), 100);
    // After 100 answers the next command is the 101st: two full rounds of 48, then index 4.
    EXPECT_EQ(host.sent.back().payload[2], 100 % 48);
    EXPECT_EQ(host.trans.TransMode, trans::kModeSingle);
}

TEST_F(RamDisplayTest, RefusedReadEndsTheDumpSilently) {
    page.RamCount->SetText("20");
    Answer();
    // A status other than 0xA0 stops the dump: nothing more is sent, no message, no rows, and
    // TransMode is left in transfer.
    Answer(0xE0);
    EXPECT_EQ(host.link.CommandBusy, 0);
    EXPECT_EQ(host.sent.size(), 2u);
    EXPECT_EQ(host.trans.TransMode, trans::kModeTransfer);
    EXPECT_TRUE(page.Memo1->Lines().isEmpty());
    EXPECT_TRUE(host.messages.empty());

    page.RamCount->SetText("10");  // a new dump ends normally
    Serve();
    EXPECT_EQ(host.trans.TransMode, trans::kModeIdle);
    EXPECT_EQ(page.Memo1->Lines(), QStringList({Row(0xEE00)}));
}

TEST_F(RamDisplayTest, SizeThatIsNotHexReadsOnceAndShowsNothing) {
    page.Memo1->SetLines({"old"});
    // A size that is not hex still makes one read but shows no rows, and clears what the memo
    // held.
    page.RamCount->SetText("zz");
    EXPECT_EQ(Serve(), 1);
    EXPECT_TRUE(page.Memo1->Lines().isEmpty());
    EXPECT_TRUE(page.RdAdr->Lines().isEmpty());
    EXPECT_EQ(host.trans.TransMode, trans::kModeIdle);
}

}  // namespace
