// The Debug page against a fake host: the register list, what each group sends and when it
// must not, the mask arithmetic, the address wraps and limits, the push switches, the command
// line, and the read replies that fill a Data box without writing it back.
#include "pages/debug.h"

#include <gtest/gtest.h>

#include <QTest>
#include <QWidget>

#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "pages/dsp_register_items.h"
#include "tests/pages/fake_page_host.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Each test gets a fresh page on a fresh fake host, built in declaration order so the sheet and
// host exist before the page.
class DebugTest : public ::testing::Test {
  protected:
    // As the operator picks an item of the list.
    void Select(int item) { page.DspAdr->setCurrentIndex(item); }
    // As the operator types into a box whose text was selected.
    void Type(ui::EditBox* box, const QString& text) {
        // Selecting first makes the keys replace the box's text, so the box ends with exactly the
        // typed text. Each key is a separate change, so a write that needs four characters fires
        // only on the fourth key.
        box->selectAll();
        QTest::keyClicks(box, text);
    }
    // The camera answers the command in flight; the sequencer hands read replies on.
    void Answer(std::initializer_list<std::uint8_t> reply) {
        host.Reply(reply);
        // Only a finished command that was a read is handed to Trans_rd_dbg; replies to writes
        // stop at the host, so a test can show that no reply leads to a write.
        if (trans::Done(host.link) && trans::SentRead(host.link))
            page.Trans_rd_dbg();
    }
    Bytes Last() const { return host.LastSent(); }

    QWidget sheet;
    testsupport::FakePageHost host;
    pages::DebugPage page{&sheet, host};
};

// The camera's register map by name, register 00 first, written from the map itself; non-ASCII
// characters as code points, so that no editor can change the half-width katakana unseen.
const char* const kRegisterNames[] = {
    /* 00 */ "dummy",
    "DSP FRONT,Y-IN",
    "DSP FRONT",
    "DSP TEST DATA",
    /* 04 */ "DSP TEST DATA",
    "DSP \uFF8C\uFF68\uFF99\uFF80",
    "DSP V\uFF74\uFF9D\uFF8A\uFF9D\uFF7BIN HighClip",
    "DSP H\uFF74\uFF9D\uFF8A\uFF9D\uFF7BIN BaseClip",
    /* 08 */ "DSP H\uFF74\uFF9D\uFF8A\uFF9D\uFF7B BaseClip",
    "DSP \uFF74\uFF9D\uFF8A\uFF9D\uFF7B HighClip",
    "DSP V\uFF74\uFF9D\uFF8A\uFF9D\uFF7B BaseClip",
    "DSP Y-setup,Y-DLY",
    /* 0C */ "DSP Y-ped",
    "DSP Y-GAMMA",
    "DSP C-GAMMA",
    "DSP GAMMAout",
    /* 10 */ "DSP C-Limit(a)",
    "DSP C-Limit(b)",
    "DSP C-Limit(c)",
    "DSP C-Limit(d)",
    /* 14 */ "DSP C-Matrix(r_a)",
    "DSP C-Matrix(g_a)",
    "DSP C-Matrix(b_a)",
    "DSP C-Matrix(r_b)",
    /* 18 */ "DSP C-Matrix(g_b)",
    "DSP C-Matrix(b_b)",
    "DSP C-Matrix(r_c)",
    "DSP C-Matrix(g_c)",
    /* 1C */ "DSP C-Matrix(b_c)",
    "DSP C-Matrix(r_d)",
    "DSP C-Matrix(g_d)",
    "DSP C-Matrix(b_d)",
    /* 20 */ "DSP Rsetup",
    "DSP Gsetup",
    "DSP Bsetup",
    "DSP Rgain",
    /* 24 */ "DSP Ggain",
    "DSP Bgain",
    "DSP Roffset",
    "DSP Goffset",
    /* 28 */ "DSP Boffset",
    "DSP R,Bped",
    "DSP Gped,CY\uFF8D\uFF9E\uFF70\uFF7D\uFF78\uFF98\uFF6F\uFF8C\uFF9F",
    "DSP R-G,B-G gain",
    /* 2C */ "DSP Kr-g\uFF65b-g(+)",
    "DSP Kb-g\uFF65r-g(+)",
    "DSP Kr-g\uFF65b-g(-)",
    "DSP Kb-g\uFF65r-g(-)",
    /* 30 */ "DSP C-Y gain,Enh gain",
    "DSP CONT1",
    "DSP CONT2",
    "DSP Y-ped2,Y-BLK",
    /* 34 */ "DSP Y-HighClip",
    "DSP AKAKIDO",
    "DSP MOD DATA A,B",
    "DSP MOD DATA C,D",
    /* 38 */ "DSP C-MOD \uFF8A\uFF9E\uFF70\uFF7D\uFF84\uFF9A\uFF8D\uFF9E\uFF99",
    "DSP AREA",
    "DSP Front Long H-CLIP",
    "DSP WB-DATA Limit",
    /* 3C */ "DSP WB_YLimit,YPROCC",
    "DSP YPROCC",
    "DSP CONT",
    "DSP TEST DATA",
    /* 40 */ "TG MODE",
    "TG HS-Pulse Phase",
    "TG HS-Pulse Dly",
    "TG V-SHUT Normal",
    /* 44 */ "TG V-SHUT High",
    "TG H-SHUT Normal",
    "TG H-SHUT High",
    "TG PBLK(START/END)",
    /* 48 */ "TG HOBP(START/END)",
    "TG CP(START/END) ",
    "TG XV1(START/END)",
    "TG XV2(START/END)",
    /* 4C */ "TG XV3(START/END)",
    "TG XV4(START/END)",
    "TG XSUB(START/END/LSUB)",
    "TG XSG1(START/END)",
    /* 50 */ "TG XSG2(START/END)",
    "TG MOD1(START/END)",
    "TG MOD2(START/END)",
    "TG V(PGON/SLOAD/VSTOP)",
    /* 54 */ "SSG HCLR,AREA",
    "SSG CHD,CBLK",
    "SSG HSYNC",
    "SSG EQ,VSER",
    /* 58 */ "SSG BF",
    "SSG TGHD",
    "SSG TGHD2,CP2",
    "SSG VD2,HSYNCe",
    /* 5C */ "SSG AREA-VBLK",
    "TG,SSG CONT",
    "DSP ZOOM MagA",
    "DSP ZOOM VA",
    /* 60 */ "DSP ZOOM VB",
    "DSP ZOOM TG V-HS",
    "DSP FRONT Y-Short",
    "DSP FRONT MODE",
    /* 64 */ "DSP FRONT LM shiftA",
    "DSP FRONT LM shiftB",
    "DSP WB-Ylevel A",
    "DSP WB-Ylevel B",
    /* 68 */ "DSP FRONT MODE A",
    "DSP FRONT MODE B",
    "DSP TEST DATA",
    "DSP TEST DATA",
    /* 6C */ "DSP TEST DATA",
    "DSP KIZU_A Xposi",
    "DSP KIZU_A Yposi",
    "DSP TEST DATA",
    /* 70 */ "DSP TEST DATA",
    "DSP TEST DATA",
    "DSP TEST DATA",
    "DSP AWB\u4FC2\u6570",
    /* 74 */ "DSP AWB\u4FC2\u6570",
    "DSP Y-C\u4FC2\u6570",
    "DSP Y-C\u4FC2\u6570",
    "DSP Y-C\u4FC2\u6570",
    /* 78 */ "DSP AWB Rgain\u4E0A\u9650",
    "DSP AWB Rgain\u4E0B\u9650",
    "DSP AWB Bgain\u4E0A\u9650",
    "DSP AWB Bgain\u4E0B\u9650",
    /* 7C */ "DSP IRIS 48AREA",
    "DSP IRIS 48AREA",
    "DSP IRIS 48AREA",
    "DSP IRIS 48AREA",

};

// Each item is the register number as two uppercase hex digits and a space, then its name, so item
// 0x35 reads "35 DSP AKAKIDO". The comparison is in UTF-8, so the half-width katakana names must
// match byte for byte. At start nothing is chosen, the list is bold and the MPU group is hidden.
TEST_F(DebugTest, RegisterListHasTheCameraMapInOrder) {
    const QStringList items = page.DspAdr->Items();
    ASSERT_EQ(std::size(kRegisterNames), 128u);
    ASSERT_EQ(items.size(), 128);
    for (int n = 0; n < items.size(); ++n) {
        const std::string expected =
            QString::asprintf("%02X ", n).toStdString() + kRegisterNames[n];
        EXPECT_EQ(items[n].toUtf8().toStdString(), expected) << "item " << n;
    }
    EXPECT_EQ(page.DspAdr->ItemIndex(), -1);
    EXPECT_TRUE(page.DspAdr->font().bold());
    EXPECT_FALSE(page.GroupBox_mep->Visible());
}

// Choosing a register sends its read at once. The page leaves the mode idle and sets the
// DSP-register reply kind, which Answer needs in order to hand the reply to Trans_rd_dbg.
TEST_F(DebugTest, SelectingARegisterReadsItAndTheReplyIsShownWithoutAWrite) {
    Select(0x35);
    ASSERT_EQ(host.sent.size(), 1u);
    EXPECT_EQ(Last(), (Bytes{0x31, 0x0A, 0x35}));
    EXPECT_EQ(host.trans.ReplyKind, trans::kReplyDspRegister);
    EXPECT_EQ(host.trans.TransMode, trans::kModeIdle);

    // The two data bytes 01 2C become 012C. Filling the box from a reply must not send it back, so
    // the send count stays at one.
    Answer({0xA0, 0x0A, 0x35, 0x01, 0x2C});
    EXPECT_EQ(page.DspData->Text(), QStringLiteral("012C"));
    EXPECT_EQ(host.sent.size(), 1u);

    // The same value again changes nothing, and the next typed value is written.
    Select(0x34);
    Answer({0xA0, 0x0A, 0x34, 0x01, 0x2C});
    Type(page.DspData, "0150");
    // Three sends are expected: the read of 35, the read of 34, and the write of 0150 to 34.
    ASSERT_EQ(host.sent.size(), 3u);
    EXPECT_EQ(Last(), (Bytes{0x21, 0x0A, 0x34, 0x01, 0x50}));
}

// Two typed characters leave "12" in the box, too short to write. The next two make "12ab", and
// the fourth key sends 12 AB, with lowercase read as hex.
TEST_F(DebugTest, DataIsWrittenWhenItsFourthDigitIsTyped) {
    Select(0x10);
    Answer({0xA0, 0x0A, 0x10, 0x00, 0x00});
    host.sent.clear();

    Type(page.DspData, "12");
    EXPECT_TRUE(host.sent.empty());
    QTest::keyClicks(page.DspData, "ab");
    ASSERT_EQ(host.sent.size(), 1u);
    EXPECT_EQ(Last(), (Bytes{0x21, 0x0A, 0x10, 0x12, 0xAB}));
    EXPECT_EQ(host.trans.ReplyKind, trans::kReplyDspRegister);
    EXPECT_EQ(host.trans.TransMode, trans::kModeIdle);
    EXPECT_TRUE(host.page_control_enabled) << "the operator may go on at once";
}

// With no register chosen the data has nowhere to go, so four typed digits send nothing. In
// transfer mode, even with no command in flight, neither the data write, a new register's read nor
// an EEPROM address read is sent.
TEST_F(DebugTest, NothingIsWrittenWithoutARegisterOrOutsideIdle) {
    Type(page.DspData, "1234");
    EXPECT_TRUE(host.sent.empty());

    Select(0x10);
    host.sent.clear();
    host.link.CommandBusy = 0;
    host.trans.TransMode = trans::kModeTransfer;
    Type(page.DspData, "4321");
    Select(0x11);
    Type(page.eepadr, "0010");
    EXPECT_TRUE(host.sent.empty());
}

// In every case the step is the mask's lowest set bit, and only the masked bits move, wrapping
// within the mask. For example, 12F5 with mask 00F0 holds F0; F0 plus 10 is 100, masked to 00,
// which gives 1205. With mask 0C00, 0C34 goes from 0C00 plus 0400 to 1000, masked to 0, which
// gives 0034.
TEST_F(DebugTest, MaskedSpinStepsTheFieldOnly) {
    struct Case {
        const char* mask;
        const char* value;
        bool up;
        const char* expected;
        std::uint16_t step;
    };
    const std::vector<Case> cases = {
        {"00F0", "12F5", true, "1205", 0x0010}, {"00F0", "1205", false, "12F5", 0x0010},
        {"0000", "12F5", true, "12F5", 0},      {"FFFF", "0000", false, "FFFF", 1},
        {"0C00", "0C34", true, "0034", 0x0400}, {"8000", "0001", true, "8001", 0x8000},
        {"0A00", "0000", true, "0200", 0x0200},
    };
    // The spins step only with a register chosen, so one is chosen once. Each case then clears the
    // log and the busy flag so its own write is allowed.
    Select(0x20);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.mask) + " " + c.value);
        page.DspRadix->SetText(c.mask);
        page.DspData->SetText(c.value);
        host.sent.clear();
        host.link.CommandBusy = 0;
        c.up ? page.DspDatSpinUpClick() : page.DspDatSpinDownClick();
        EXPECT_EQ(page.DspData->Text(), QString::fromLatin1(c.expected));
        EXPECT_EQ(page.MaskStep(), c.step);
        // A write goes out only when the value changed. With mask 0000 the step is 0 and 12F5
        // stays, so nothing is sent.
        EXPECT_EQ(host.sent.size(), std::string(c.value) == c.expected ? 0u : 1u);
    }
}

TEST_F(DebugTest, SpinWithoutARegisterDoesNothing) {
    page.DspData->SetText("0001");
    page.DspDatSpinUpClick();
    EXPECT_EQ(page.DspData->Text(), QStringLiteral("0001"));
}

// Only four-character text is normalised: hex is upper-cased and text that isn't hex becomes FFFF,
// while two characters stay as typed. No mask change is sent.
TEST_F(DebugTest, MaskIsNormalisedAtFourCharacters) {
    const std::vector<std::pair<QString, QString>> cases = {
        {"00f0", "00F0"}, {"0f", "0f"}, {"zz12", "FFFF"}, {"abcd", "ABCD"}};
    for (const auto& [typed, shown] : cases) {
        Type(page.DspRadix, typed);
        EXPECT_EQ(page.DspRadix->Text(), shown) << typed.toStdString();
    }
    EXPECT_TRUE(host.sent.empty());
}

// The DSP EEPROM address runs from 0000 to 00FF and the MPU one from 0000 to 007F. A step past
// either end wraps. An address out of range or not hex goes to 0000 going up and to the top going
// down. Each move sends a read of the new cell.
TEST_F(DebugTest, EepromAddressSpinsWrapAndReadTheNewCell) {
    struct Case {
        ui::EditBox* box;
        const char* from;
        bool up;
        const char* to;
        std::uint8_t device;
    };
    const std::vector<Case> cases = {
        {page.eepadr, "00FF", true, "0000", 0x0C},  {page.eepadr, "0000", false, "00FF", 0x0C},
        {page.eepadr, "0100", false, "00FF", 0x0C}, {page.eepadr, "0100", true, "0000", 0x0C},
        {page.eepadr, "zzzz", true, "0000", 0x0C},  {page.eepadr, "zzzz", false, "00FF", 0x0C},
        {page.eepadr, "0010", true, "0011", 0x0C},  {page.mepadr, "007F", true, "0000", 0x40},
        {page.mepadr, "0000", false, "007F", 0x40}, {page.mepadr, "0080", false, "007F", 0x40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.from) + (c.up ? " up" : " down"));
        c.box->SetText(c.from);
        host.sent.clear();
        host.link.CommandBusy = 0;
        if (c.box == page.eepadr)
            c.up ? page.eepadrspinUpClick() : page.eepadrspinDownClick();
        else
            c.up ? page.mepadrspinUpClick() : page.mepadrspinDownClick();
        EXPECT_EQ(c.box->Text(), QString::fromLatin1(c.to));
        ASSERT_EQ(host.sent.size(), 1u);
        // The expected read carries the address high byte first, so 007F gives 00 7F.
        const auto a = static_cast<std::uint16_t>(QString(c.to).toUInt(nullptr, 16));
        EXPECT_EQ(Last(), (Bytes{0x31, c.device, std::uint8_t(a >> 8), std::uint8_t(a & 0xFF)}));
    }
}

// An address past the DSP EEPROM range, 0100, is still read, but data typed or spun for it is not
// written: the spin leaves 1234 and the log holds only the read.
TEST_F(DebugTest, EepromWritesStopAtTheLimitButReadsDoNot) {
    Type(page.eepadr, "0100");
    ASSERT_EQ(host.sent.size(), 1u);
    EXPECT_EQ(Last(), (Bytes{0x31, 0x0C, 0x01, 0x00}));
    EXPECT_EQ(host.trans.ReplyKind, trans::kReplyDspEeprom);
    host.link.CommandBusy = 0;

    Type(page.Eepdata, "1234");
    page.SpinEepdatUpClick();
    EXPECT_EQ(page.Eepdata->Text(), QStringLiteral("1234"));
    EXPECT_EQ(host.sent.size(), 1u);

    page.eepadr->SetText("00FF");
    // The reply makes 1234 the value of 00FF, so the spin steps it to 1235 and writes it to that
    // address.
    Answer({0xA0, 0x0C, 0x00, 0xFF, 0x12, 0x34});
    page.SpinEepdatUpClick();
    EXPECT_EQ(Last(), (Bytes{0x21, 0x0C, 0x00, 0xFF, 0x12, 0x35}));

    // The MPU group stops at 007F and answers with its own reply kind.
    page.mepadr->SetText("0080");
    host.link.CommandBusy = 0;
    const std::size_t before = host.sent.size();
    page.mepdata->SetText("5555");  // the group is hidden: no operator types here
    EXPECT_EQ(host.sent.size(), before);
    page.mepadr->SetText("007F");
    Answer({0xA0, 0x40, 0x00, 0x7F, 0x55, 0x55});  // the same text: the box is 007F's now
    // Down by one from 5555 gives 5554, written to 007F with device byte 40 and the MPU reply
    // kind.
    page.SpinMepdatDownClick();
    EXPECT_EQ(Last(), (Bytes{0x21, 0x40, 0x00, 0x7F, 0x55, 0x54}));
    EXPECT_EQ(host.trans.ReplyKind, trans::kReplyMpuEeprom);
}

// Data spins are 16-bit sums: FFFF plus 1 wraps to 0000, and 0000 minus 1 to FFFF. A short text
// such as 12 is read as 0x12, stepped, and shown padded as 0013.
TEST_F(DebugTest, EepromDataSpinWrapsWithinSixteenBits) {
    page.eepadr->SetText("0001");
    const std::vector<std::tuple<const char*, bool, const char*>> cases = {
        {"FFFF", true, "0000"}, {"0000", false, "FFFF"}, {"12", true, "0013"}};
    for (const auto& [from, up, to] : cases) {
        page.Eepdata->SetText(from);
        host.link.CommandBusy = 0;
        up ? page.SpinEepdatUpClick() : page.SpinEepdatDownClick();
        EXPECT_EQ(page.Eepdata->Text(), QString::fromLatin1(to)) << from;
    }
}

// A data box that holds no value (its caption before any read or after a refused one, an
// emptied box, a stray character) gives a spin nothing to step from: nothing is written.
TEST_F(DebugTest, DataSpinsOverABoxWithoutAValueWriteNothing) {
    Select(0x20);
    host.Reply({0xE0, 0x0A, 0x20});  // the read is refused: DspData keeps its caption
    page.eepadr->SetText("0001");
    page.mepadr->SetText("0001");
    const std::vector<std::pair<ui::EditBox*, ui::SpinButton*>> spins = {
        {page.DspData, page.DspDatSpin},
        {page.Eepdata, page.SpinEepdat},
        {page.mepdata, page.SpinMepdat}};
    // Every box is tried with the caption Data, an empty text, and 12G4, which has four characters
    // but isn't hex; the up and down clicks must leave the text and send nothing.
    for (const auto& [box, spin] : spins) {
        for (const QString& text : {QStringLiteral("Data"), QString(), QStringLiteral("12G4")}) {
            SCOPED_TRACE(box->objectName().toStdString() + " \"" + text.toStdString() + "\"");
            box->SetText(text);  // a 4-character text is written as it stands: not the spin's
            host.sent.clear();
            host.link.CommandBusy = 0;
            spin->OnUpClick();
            spin->OnDownClick();
            EXPECT_EQ(box->Text(), text);
            EXPECT_TRUE(host.sent.empty());
        }
    }
}

// A data box that still shows the value of another register or address than the one chosen
// (the read of the chosen one refused, a read typed on the command line) gives a spin nothing
// to step: the value would land where nobody read it. A value the operator types for the one
// chosen is the operator's own, and the spin steps it.
TEST_F(DebugTest, DataSpinsStepOnlyAValueOfTheRegisterOrAddressChosen) {
    struct Case {
        const char* what;
        std::function<void()> show_another_value;
        ui::EditBox* box;
        ui::SpinButton* spin;
        Bytes write;  // the write of the one chosen, without its value
    };
    // Word 0010 read, then the read of word 0011 refused.
    const auto eeprom_read_refused = [this](ui::EditBox* adr, std::uint8_t device) {
        return [this, adr, device] {
            adr->SetText("0010");
            Answer({0xA0, device, 0x00, 0x10, 0x0A, 0x0B});
            adr->SetText("0011");
            Answer({0xE0, device, 0x00, 0x11});
        };
    };
    const std::vector<Case> cases = {
        {"register read refused",
         [&] {
             Select(0x10);
             Answer({0xA0, 0x0A, 0x10, 0x0A, 0x0B});
             Select(0x20);
             Answer({0xE0, 0x0A, 0x20});
         },
         page.DspData,
         page.DspDatSpin,
         {0x21, 0x0A, 0x20}},
        {"register read on the command line",
         [&] {
             Select(0x20);
             Answer({0xA0, 0x0A, 0x20, 0x12, 0x34});
             // The typed read of register 10 ends with 0A0B in DspData while register 20 stays
             // chosen.
             page.SendBuffer->SetText("31 0A 10");
             page.RamSendClick();
             Answer({0xA0, 0x0A, 0x10, 0x0A, 0x0B});
         },
         page.DspData,
         page.DspDatSpin,
         {0x21, 0x0A, 0x20}},
        {"DSP EEPROM read refused",
         eeprom_read_refused(page.eepadr, 0x0C),
         page.Eepdata,
         page.SpinEepdat,
         {0x21, 0x0C, 0x00, 0x11}},
        {"MPU EEPROM read refused",
         eeprom_read_refused(page.mepadr, 0x40),
         page.mepdata,
         page.SpinMepdat,
         {0x21, 0x40, 0x00, 0x11}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.show_another_value();
        ASSERT_EQ(c.box->Text(), QStringLiteral("0A0B"));
        host.sent.clear();
        // Spinning a value that belongs to another register or address must leave the text and
        // send nothing.
        c.spin->OnUpClick();
        c.spin->OnDownClick();
        EXPECT_EQ(c.box->Text(), QStringLiteral("0A0B"));
        EXPECT_TRUE(host.sent.empty());

        // Typed 0100 counts as the operator's value for the chosen register or address: it is
        // written at once, and a spin up then writes 0101, whose low byte replaces the last byte
        // of the expected write.
        Bytes write = c.write;
        write.insert(write.end(), {0x01, 0x00});
        c.box->SetText("0100");  // as typed: written at once
        ASSERT_EQ(host.sent.size(), 1u);
        EXPECT_EQ(Last(), write);
        // A send leaves the link busy here until cleared, so clearing it lets the spin, and then
        // the next case, send.
        host.link.CommandBusy = 0;
        c.spin->OnUpClick();
        write.back() = 0x01;
        ASSERT_EQ(host.sent.size(), 2u);
        EXPECT_EQ(Last(), write);
        host.link.CommandBusy = 0;
    }
}

// Setting each address sends its read. The reply goes to the box of the device named in it, 0C to
// Eepdata and 40 to mepdata, and leaves the other box alone; two sends, both reads, show that
// neither reply was written back.
TEST_F(DebugTest, ReadRepliesFillTheBoxOfTheDeviceRead) {
    page.eepadr->SetText("0010");
    Answer({0xA0, 0x0C, 0x00, 0x10, 0xBE, 0xEF});
    EXPECT_EQ(page.Eepdata->Text(), QStringLiteral("BEEF"));

    page.mepadr->SetText("0020");
    Answer({0xA0, 0x40, 0x00, 0x20, 0x12, 0x34});
    EXPECT_EQ(page.mepdata->Text(), QStringLiteral("1234"));
    EXPECT_EQ(page.Eepdata->Text(), QStringLiteral("BEEF"));
    EXPECT_EQ(host.sent.size(), 2u) << "no reply may cause a write";

    // A typed read of another group changes no box.
    page.SendBuffer->SetText("31 0D EE 00 01");
    page.RamSendClick();
    // A read with device byte 0D belongs to none of the three groups, so DspData keeps its caption
    // Data and Eepdata keeps BEEF.
    Answer({0xA0, 0x0D, 0xEE, 0x00, 0x11, 0x22});
    EXPECT_EQ(page.DspData->Text(), QStringLiteral("Data"));
    EXPECT_EQ(page.Eepdata->Text(), QStringLiteral("BEEF"));
}

TEST_F(DebugTest, PushSwitchesSendTheirCodesAsSingleCommands) {
    host.ExpectEachSendsOnce({
        {"Right", [&] { page.push_right->click(); }, {0x21, 0x32, 0x00}},
        {"Left", [&] { page.push_left->click(); }, {0x21, 0x32, 0x01}},
        {"Down", [&] { page.push_down->click(); }, {0x21, 0x32, 0x02}},
        {"Up", [&] { page.push_up->click(); }, {0x21, 0x32, 0x03}},
        {"Enter", [&] { page.push_enter->click(); }, {0x21, 0x32, 0x04}},
    });
}

// The first press leaves the link in single mode with its reply outstanding. The second press
// sends nothing, and the host counts no busy refusal for it.
TEST_F(DebugTest, SecondPressWaitsForTheFirstReply) {
    page.push_up->click();
    EXPECT_EQ(host.trans.TransMode, trans::kModeSingle);
    page.push_down->click();
    EXPECT_EQ(host.sent.size(), 1u);
    EXPECT_EQ(host.busy_refusals, 0);
}

// The command line sends its hex tokens as bytes, padded with zeros to fifteen and with count 15,
// so a single-digit token such as 5 becomes 05. It leaves the reply kind as it was, preset here to
// the DSP EEPROM kind so that any change would show.
TEST_F(DebugTest, CommandLineSendsTheTypedBytesWithCountFifteen) {
    host.trans.ReplyKind = trans::kReplyDspEeprom;
    const std::vector<std::pair<QString, Bytes>> cases = {
        {"31 0A 35", {0x31, 0x0A, 0x35}},
        {"5 6", {0x05, 0x06}},
        {"SendBuffer", {0x0E, 0xDB, 0xFF, 0x0E}},  // the start text: e, d B, f f, e
    };
    for (const auto& [text, bytes] : cases) {
        SCOPED_TRACE(text.toStdString());
        host.link.CommandBusy = 0;
        page.SendBuffer->SetText(text);
        page.RamSend->click();
        EXPECT_EQ(host.sent.back().count, 15);
        Bytes expected = bytes;
        expected.resize(15, 0);
        EXPECT_EQ(Last(), expected);
        EXPECT_EQ(host.trans.ReplyKind, trans::kReplyDspEeprom);
        EXPECT_EQ(host.trans.TransMode, trans::kModeIdle);
    }
}

TEST_F(DebugTest, CommandLineLongerThanAPayloadIsRefused) {
    // A thirty-character token followed by a second token is turned down with the too-long
    // message, and nothing is sent.
    page.SendBuffer->SetText(QString(30, 'A') + " 1");
    page.RamSend->click();
    EXPECT_TRUE(host.sent.empty());
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0].first, pages::kCommandTooLongText);
}

// After the write of 0001 is sent the link stays busy, so choosing register 11, typing 0002 and
// sending the command line are each refused. That makes three busy refusals, no new send, and an
// unchanged frame for the pending write, with the reply kind still that of the register write.
TEST_F(DebugTest, CommandRefusedWhileBusyLeavesThePendingCommandAlone) {
    Select(0x10);
    Answer({0xA0, 0x0A, 0x10, 0x00, 0x00});
    Type(page.DspData, "0001");  // the write is in flight, the page control enabled again
    ASSERT_EQ(host.sent.size(), 2u);
    const auto held = host.link.TxFrame;

    Select(0x11);
    Type(page.DspData, "0002");
    page.SendBuffer->SetText("21 0D EE 00 55");
    page.RamSend->click();

    EXPECT_EQ(host.sent.size(), 2u);
    EXPECT_EQ(host.busy_refusals, 3);
    EXPECT_EQ(host.link.TxFrame, held);
    EXPECT_EQ(host.trans.ReplyKind, trans::kReplyDspRegister);
}

}  // namespace
