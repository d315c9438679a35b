// The copies between camera and .dat file in the real window against the virtual camera: the
// Data Write page's panels and the Debug page's copy group, byte for byte on the line and in
// the files, with the operator's dialogs answered by script.
#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "link/supervisor.h"
#include "pages/copy_engine.h"
#include "pages/data_copy_group.h"
#include "pages/data_write.h"
#include "tests/app/camera_fixture.h"
#include "tests/support/file_size_limit.h"
#include "transactions/command_set.h"
#include "transactions/sequencer.h"
#include "ui/check_box.h"
#include "ui/cursor.h"
#include "ui/label.h"
#include "ui/page_control.h"
#include "ui/panel.h"
#include "ui/progress_bar.h"
#include "ui/status_bar.h"

namespace {

using testsupport::CameraWindowFixture;
using testsupport::P;
using Kind = ui::ScriptedDialogs::Kind;

// A .dat file as the tool writes it, built here without the tool's writer.
std::string ExpectedFile(int device, int lines, const std::vector<std::uint16_t>& words) {
    // Each line is "21", the device in two hex digits, the address in four, the word in four,
    // eighteen zeros and CRLF: 32 bytes. So 256 lines make the 8192-byte file checked below.
    // Device 0x0C, address 0 and word 0x1234 give "210C00001234000000000000000000\r\n".
    std::string text;
    for (int a = 0; a < lines; ++a) {
        char line[40];
        // The line's 32 characters and the terminating NUL fit in the 40-byte buffer. words must
        // hold at least `lines` entries.
        std::snprintf(line, sizeof line, "21%02X%04X%04X000000000000000000\r\n", device, a,
                      words[static_cast<std::size_t>(a)]);
        text += line;
    }
    return text;
}

std::string Contents(const QString& path) {
    std::ifstream f(path.toStdString(), std::ios::binary);
    // Read in binary so the CRLF pairs count byte for byte. A file that cannot be opened reads as
    // an empty string.
    return {std::istreambuf_iterator<char>(f), {}};
}

void Put(const QString& path, const std::string& text) {
    // Written in binary so the "\r\n" in the text reaches the file unchanged. The temporary stream
    // closes the file at the end of the statement, before the tool opens it.
    std::ofstream(path.toStdString(), std::ios::binary) << text;
}

// 512 distinct-looking words; a seed changes every word. For seed 0x1234, word 0 is 0x1234 and
// word 1 is 0x9E37 + 0x1234 = 0xB06B.
std::vector<std::uint16_t> Pattern(std::uint16_t seed) {
    std::vector<std::uint16_t> words(512);
    for (std::size_t a = 0; a < words.size(); ++a)
        words[a] = static_cast<std::uint16_t>((a * 0x9E37 + seed) & 0xFFFF);
    return words;
}

// Counts the enabled changes of a widget (each one is told to every control under it).
struct EnabledChanges : QObject {
    // The filter only watches: returning false lets every event through to the widget.
    explicit EnabledChanges(QWidget& widget) { widget.installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* event) override {
        // A disable and the enable after it count as two changes.
        count += event->type() == QEvent::EnabledChange ? 1 : 0;
        return false;
    }
    int count = 0;
};

class WindowDataTransferTest : public ::testing::Test, public CameraWindowFixture {
  protected:
    // Shortcuts to the two places in the window that start copies: the Data Write page's panels
    // and the Debug page's copy group.
    pages::DataWritePage& Page() { return window->DataWrite(); }
    pages::DataCopyGroup& Group() { return window->DataCopy(); }
    // Names holding a slash lead into subfolders of the temporary folder. The tests use this for a
    // link target and for a folder that does not exist.
    QString File(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }

    // Fills the whole DSP EEPROM from dsp, which must fit in it, but only the first 128 words of
    // the MPU EEPROM.
    void FillEeproms(const std::vector<std::uint16_t>& dsp, const std::vector<std::uint16_t>& mpu) {
        Camera([&](sim::Camera& c) {
            std::copy(dsp.begin(), dsp.end(), c.state().dsp_eeprom.begin());
            std::copy(mpu.begin(), mpu.begin() + 128, c.state().mpu_eeprom.begin());
        });
    }
    // Takes a copy of the first n DSP EEPROM words inside Access, so the comparisons work on a
    // snapshot and not on the live state.
    std::vector<std::uint16_t> DspEeprom(std::size_t n) {
        return camera->Access([n](const sim::Camera& c) {
            return std::vector<std::uint16_t>(c.state().dsp_eeprom.begin(),
                                              c.state().dsp_eeprom.begin() + n);
        });
    }
    // How many times the camera has been reset. The PC->Camera block copies finish with a reset.
    int Resets() {
        return camera->Access([](const sim::Camera& c) { return c.state().resets; });
    }
    // Idle and the condition must hold at the same poll. A copy that shows its result before the
    // line goes quiet is still waited for.
    bool WaitIdleWith(const std::function<bool()>& done) {
        // 256 exchanges: generous, for a machine under load.
        return QTest::qWaitFor([&] { return Idle() && done(); }, 60000);
    }

    // Each test gets its own temporary folder, removed with the fixture, so files never carry over
    // between tests.
    QTemporaryDir dir;
};

TEST_F(WindowDataTransferTest, DspCameraToPcWritesTheEepromAsAnExactFile) {
    // The EEPROMs are filled before Connect.
    StartCamera();
    const auto dsp = Pattern(0x1234);
    FillEeproms(dsp, Pattern(7));
    Connect(1);  // Adjust mode opens on the Data Write page
    camera->ClearRecords();
    dialogs.QueueFileName(File("dsp.dat"));

    EnabledChanges tabs(window->PageControl1());
    Page().CtopOK2->click();
    // Camera->PC: after the save dialog, one read per DSP address goes out, and the file is
    // written when the last word is in.
    ASSERT_TRUE(WaitIdleWith([&] { return Page().complete2->Visible(); })) << Diagnosis();
    // The tabs stay disabled and the cursor busy from the first read to the last reply: each
    // reply's handler sends the next read before the tabs or the cursor are given back.
    EXPECT_EQ(tabs.count, 2);
    // The busy cursor is given back once the copy ends.
    EXPECT_FALSE(ui::IsBusyCursor());

    const std::string file = Contents(File("dsp.dat"));
    // 256 lines of 32 bytes each.
    ASSERT_EQ(file.size(), 8192u);
    EXPECT_EQ(file.substr(0, 8), "210C0000");
    EXPECT_EQ(file, ExpectedFile(0x0C, 256, dsp));
    const auto commands = Commands();
    ASSERT_EQ(commands.size(), 256u);
    for (std::size_t a = 0; a < commands.size(); ++a)
        ASSERT_EQ(commands[a], P({0x31, 0x0C, 0x00, static_cast<std::uint8_t>(a)})) << a;
    EXPECT_EQ(Page().Label35->Caption(), "Camera->PC");
    EXPECT_EQ(Page().Copyfname2->Caption(), File("dsp.dat"));
    // The bar stands at the last address, 255, while its count text counts words, 256.
    EXPECT_EQ(Page().ProgressBar3->Position(), 255);
    EXPECT_EQ(Page().ProgressBar3->CountText(), "256 / 256 words");
    // The only dialog is the save dialog, given "*.dat" as its text and the filter string as its
    // title.
    ASSERT_EQ(dialogs.Calls().size(), 1);
    EXPECT_EQ(dialogs.Calls()[0].kind, Kind::SaveFile);
    EXPECT_EQ(dialogs.Calls()[0].text, "*.dat");
    EXPECT_EQ(dialogs.Calls()[0].title,
              QString::fromUtf16(u"データ(*.dat)|*.dat|すべてのファイル|*.*"));
}

TEST_F(WindowDataTransferTest, MpuCameraToPcReads256AddressesAndWrites128Lines) {
    StartCamera();
    const auto mpu = Pattern(0x4321);
    FillEeproms(Pattern(1), mpu);
    Connect(1);
    camera->ClearRecords();
    dialogs.QueueFileName(File("mpu.dat"));

    // The handler is called directly because its panel cannot be clicked.
    Page().mep_CtopOKClick();  // the MPU panel is hidden in the shipped layout
    ASSERT_TRUE(WaitIdleWith([&] { return Page().mep_complete->Visible(); })) << Diagnosis();

    // Only 128 lines reach the file, taken from the first 128 words of the pattern, which
    // FillEeproms put in the MPU EEPROM.
    EXPECT_EQ(Contents(File("mpu.dat")), ExpectedFile(0x40, 128, mpu));
    const auto commands = Commands();
    ASSERT_EQ(commands.size(), 256u);
    // The reads still run through address 0xFF, while the bar counts the 128 lines.
    EXPECT_EQ(commands.back(), P({0x31, 0x40, 0x00, 0xFF}));
    EXPECT_EQ(Page().mep_ProgressBar->Max(), 128);
    EXPECT_EQ(Page().mep_ProgressBar->Position(), 128);
}

TEST_F(WindowDataTransferTest, PcToCameraSendsOneBlockThenResetsAndRepeatsWithSameFileName) {
    StartCamera();
    Connect(1);
    const auto words = Pattern(0xBEEF);
    // The file holds the first 256 words of the pattern. DspEeprom(256) is compared with exactly
    // those words after the block lands.
    Put(File("image.dat"), ExpectedFile(0x0C, 256, words));
    camera->ClearRecords();
    dialogs.QueueFileName(File("image.dat"));

    Page().ptocOk2->click();
    ASSERT_TRUE(WaitIdleWith([&] { return Page().complete2->Visible() && Resets() == 1; }))
        << Diagnosis();
    // The whole image goes as one block, recorded apart from the command frames: start 0x01, code
    // 0x72, 512 bytes for 256 words.
    ASSERT_EQ(camera->Blocks().size(), 1u);
    const sim::Block block = camera->Blocks()[0];
    EXPECT_EQ(block.start, 0x01);
    EXPECT_EQ(block.code, 0x72);
    EXPECT_EQ(block.image.size(), 512u);
    EXPECT_EQ(DspEeprom(256), std::vector<std::uint16_t>(words.begin(), words.begin() + 256));
    EXPECT_TRUE(Page().Same->Checked());
    // This bar counts the file's bytes, 8192, not words as in the Camera->PC copy.
    EXPECT_EQ(Page().ProgressBar3->Position(), 8192);
    EXPECT_EQ(Page().ProgressBar3->CountText(), "8192 / 8192 bytes");
    EXPECT_EQ(Page().Label35->Caption(), "PC->Camera");
    // The block is not among the command frames, so the only frame recorded is the reset, 0xF1.
    ASSERT_EQ(Commands().size(), 1u);  // the reset
    EXPECT_EQ(Commands()[0], P({0xF1}));

    // The next camera: one press, no dialog.
    Camera([](sim::Camera& c) {
        // The EEPROM is cleared so that matching words after the second press prove the second
        // block landed.
        std::fill(c.state().dsp_eeprom.begin(), c.state().dsp_eeprom.end(), 0);
    });
    // With "Same File Name" now checked, the second press must not open a dialog, so the count of
    // calls stays the same.
    const int calls = static_cast<int>(dialogs.Calls().size());
    Page().ptocOk2->click();
    ASSERT_TRUE(WaitIdleWith([&] { return Resets() == 2; })) << Diagnosis();
    EXPECT_EQ(static_cast<int>(dialogs.Calls().size()), calls);
    EXPECT_EQ(camera->Blocks().size(), 2u);
    EXPECT_EQ(DspEeprom(256), std::vector<std::uint16_t>(words.begin(), words.begin() + 256));
}

TEST_F(WindowDataTransferTest, AnUnansweredBlockIsNeverWrittenAgain) {
    StartCamera();
    Connect(1);
    Put(File("image.dat"), ExpectedFile(0x0C, 256, Pattern(1)));
    // The reset goes first and is awaited, so the frame a resend would repeat is known.
    window->CameraResetClick();  // the last command frame written, which a resend would repeat
    ASSERT_TRUE(QTest::qWaitFor([&] { return Idle() && Resets() == 1; }, 5000));
    camera->ClearRecords();
    // After this fault the camera acknowledges the block and then says nothing.
    Camera([](sim::Camera& c) { c.faults().no_reply = 1; });  // ACK, then silence
    dialogs.QueueFileName(File("image.dat"));

    ::testing::internal::CaptureStderr();
    Page().ptocOk2->click();
    const bool gave_up = QTest::qWaitFor(
        [&] { return CountBoxes(" Serial Port not connected ", "Comm.ERR") == 1; }, 10000);
    const std::string err = ::testing::internal::GetCapturedStderr();
    ASSERT_TRUE(gave_up) << Diagnosis();
    EXPECT_NE(err.find("to the EEPROM block for 10 s; waiting 10 s more (a block is never sent "
                       "twice)\n"),
              std::string::npos)
        << err;
    // One block recorded and no command frame show that neither the block nor the earlier reset
    // went out a second time.
    EXPECT_EQ(camera->Blocks().size(), 1u);
    EXPECT_TRUE(Commands().empty());
    EXPECT_FALSE(Page().complete2->Visible());
}

TEST_F(WindowDataTransferTest, AHangUpInTheMiddleOfTheBlockIsShownAndNothingIsStored) {
    StartCamera();
    Connect(1);
    Put(File("image.dat"), ExpectedFile(0x0C, 256, Pattern(7)));
    const std::vector<std::uint16_t> before = DspEeprom(512);
    // The camera drops the line part way through the block.
    Camera([](sim::Camera& c) { c.faults().hangup_in_block = true; });
    dialogs.QueueFileName(File("image.dat"));

    Page().ptocOk2->click();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return CountBoxes(" Serial Port not connected ", "Comm.ERR") == 1; }, 10000))
        << Diagnosis();
    EXPECT_FALSE(Page().complete2->Visible());
    // A copy cut off before the reply leaves "Same File Name" unchecked.
    EXPECT_FALSE(Page().Same->Checked());
    // No block is recorded and the EEPROM is unchanged, so no part of the image was stored. No
    // reset followed.
    EXPECT_TRUE(camera->Blocks().empty());
    EXPECT_EQ(DspEeprom(512), before);
    EXPECT_EQ(Resets(), 0);
}

// An emptied file under "Same File Name", and a file of another kind picked under all files:
// neither sets a word of the image, so neither may send what the image still holds.
TEST_F(WindowDataTransferTest, AFileThatSetsNoWordIsRefusedBeforeAnythingIsSent) {
    StartCamera();
    Connect(1);
    Put(File("image.dat"), ExpectedFile(0x0C, 256, Pattern(3)));
    dialogs.QueueFileName(File("image.dat"));
    // A good copy first, so that "Same File Name" is checked and the image holds words the refused
    // cases must not send.
    Page().ptocOk2->click();
    ASSERT_TRUE(WaitIdleWith([&] { return Page().complete2->Visible() && Resets() == 1; }))
        << Diagnosis();
    ASSERT_TRUE(Page().Same->Checked());

    struct Case {
        const char* name;
        std::string text;
        bool same_file;
    };
    const Case cases[] = {
        {"image.dat", "", true},
        {"notes.txt", "310C0000\r\nnot an image\r\n\x1A", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Put(File(c.name), c.text);
        if (!c.same_file) {
            // The second case picks the file through the dialog, so the check is cleared and the
            // file name queued.
            Page().Same->SetChecked(false);
            dialogs.QueueFileName(File(c.name));
        }
        camera->ClearRecords();
        // Box counts are taken before the press, because the boxes stay counted across cases.
        const int boxes = CountBoxes("File read Error occured", "File.ERR");

        Page().ptocOk2->click();
        // The box is counted right after the click with no wait: the refusal comes before anything
        // is queued for the line.
        EXPECT_EQ(CountBoxes("File read Error occured", "File.ERR"), boxes + 1);
        EXPECT_FALSE(Page().complete2->Visible());
        EXPECT_TRUE(Idle());
        EXPECT_TRUE(camera->Received().empty());
        // The count is still the one reset from the good copy at the start.
        EXPECT_EQ(Resets(), 1);
    }
}

// The line-by-line copy ends at an empty line; when lines follow it, the operator is told
// where it stopped, and "Complete" is not shown.
TEST_F(WindowDataTransferTest, ALineByLineCopyStoppedByAnEmptyLineSaysWhere) {
    StartCamera();
    // Mode 2 opens the Debug page, whose copy group sends the file line by line.
    Connect(2);
    struct Case {
        std::size_t empty_line;  // from 1
        std::size_t sent;
    };
    for (const Case& c : {Case{3, 2}, Case{1, 0}}) {
        SCOPED_TRACE(c.empty_line);
        std::string text = ExpectedFile(0x0C, 4, Pattern(9));
        // A bare "\n" at the start of line k (each line is 32 bytes) puts an empty line before it.
        // For k = 3 it goes in at byte 64.
        text.insert((c.empty_line - 1) * 32, "\n");
        Put(File("gap.dat"), text);
        camera->ClearRecords();
        dialogs.QueueFileName(File("gap.dat"));

        Group().ptocOk->click();
        const QString box = QStringLiteral(
                                "Copy stopped at empty line %1; the lines after it were "
                                "not sent")
                                .arg(c.empty_line);
        ASSERT_TRUE(QTest::qWaitFor([&] { return CountBoxes(box, "File.ERR") == 1; }, 10000))
            << Diagnosis();
        // The box may show before the last reply is in, so idle is awaited before the commands are
        // counted.
        EXPECT_TRUE(QTest::qWaitFor([&] { return Idle(); }, 5000)) << Diagnosis();
        EXPECT_EQ(Commands().size(), c.sent);
        EXPECT_FALSE(Group().complete->Visible());
    }
}

TEST_F(WindowDataTransferTest, SameFileNameBeforeAnyFileWasChosenCannotOpenTheStartName) {
    StartCamera();
    Connect(1);
    camera->ClearRecords();
    // "Same File Name" is checked before any file was chosen, so the only name at hand is the
    // caption set here.
    Page().Same->SetChecked(true);
    Page().Copyfname2->SetCaption(QStringLiteral("something"));

    Page().ptocOk2->click();

    EXPECT_EQ(CountBoxes("File read Error occured", "File.ERR"), 1);
    // After the failed open the caption is back to "*.dat".
    EXPECT_EQ(Page().Copyfname2->Caption(), "*.dat");
    EXPECT_TRUE(Idle());
    EXPECT_TRUE(camera->Received().empty());
}

TEST_F(WindowDataTransferTest, CancelAndNoSendNothing) {
    StartCamera();
    Connect(1);
    Put(File("exists.dat"), "earlier");
    camera->ClearRecords();

    // An empty name in the queue answers the dialog as cancelled.
    dialogs.QueueFileName({});  // Camera->PC cancelled
    Page().CtopOK2->click();
    // The file already exists, so the tool asks before overwriting and gets No.
    dialogs.QueueFileName(File("exists.dat"));
    dialogs.QueueConfirm(false);  // overwrite? No
    Page().CtopOK2->click();
    dialogs.QueueFileName({});  // PC->Camera cancelled
    Page().ptocOk2->click();

    // Every send sets the busy state at once: idle means nothing went out.
    EXPECT_TRUE(Idle());
    EXPECT_TRUE(camera->Received().empty());
    EXPECT_EQ(Contents(File("exists.dat")), "earlier");
    // The caption ends empty and Label35 shows "PC->Camera": the cancelled PC->Camera open was the
    // last press.
    EXPECT_EQ(Page().Copyfname2->Caption(), "");
    EXPECT_EQ(Page().Label35->Caption(), "PC->Camera");
    const auto& calls = dialogs.Calls();
    // The four calls are: the cancelled save, the save of exists.dat, the overwrite question, and
    // the cancelled open.
    ASSERT_EQ(calls.size(), 4);
    EXPECT_EQ(calls[2].kind, Kind::Confirm);
    EXPECT_EQ(calls[2].text, "Do you really want to over write exists.dat?");
    EXPECT_TRUE(Idle());
}

TEST_F(WindowDataTransferTest, TheOverwriteQuestionNamesTheFileALinkLeadsTo) {
    StartCamera();
    Connect(1);
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("real")));
    Put(File("real/target.dat"), "earlier");
    // link.dat points at real/target.dat. The question must name the resolved, canonical path, not
    // the link.
    ASSERT_TRUE(QFile::link(File("real/target.dat"), File("link.dat")));
    camera->ClearRecords();

    dialogs.QueueFileName(File("link.dat"));
    dialogs.QueueConfirm(false);
    Page().CtopOK2->click();

    const auto& calls = dialogs.Calls();
    ASSERT_EQ(calls.size(), 2);
    EXPECT_EQ(calls[1].text, "Do you really want to over write " +
                                 QFileInfo(File("real/target.dat")).canonicalFilePath() + "?");
    // Answering No leaves the target and the line untouched.
    EXPECT_EQ(Contents(File("real/target.dat")), "earlier");
    EXPECT_TRUE(camera->Received().empty());
}

TEST_F(WindowDataTransferTest, AFailedWriteIsShownAndEndsTheCopy) {
    StartCamera();
    Connect(1);
    // A folder that does not exist makes the file write fail after every read has been answered.
    dialogs.QueueFileName(File("no/such/folder.dat"));

    Page().CtopOK2->click();
    ASSERT_TRUE(WaitIdleWith([&] {
        return CountBoxes("File write Error occured", "File.ERR") == 1;
    })) << Diagnosis();
    EXPECT_FALSE(Page().complete2->Visible());
    // After the write failure the transfer mode is back to idle.
    EXPECT_EQ(window->Trans().TransMode, trans::kModeIdle);
}

TEST_F(WindowDataTransferTest, AWriteCutShortLeavesTheEarlierFileIntact) {
    StartCamera();
    Connect(1);
    // An earlier file as large as a full copy. A write stopped at 4096 bytes would leave a visibly
    // different file if it touched this one.
    const std::string earlier(8192, 'E');
    Put(File("keep.dat"), earlier);
    dialogs.QueueFileName(File("keep.dat"));
    dialogs.QueueConfirm(true);

    bool reported = false;
    {
        // The limit holds only inside this block, so the checks below run without it.
        const testsupport::FileSizeLimit limit(4096);  // the write fails part way
        Page().CtopOK2->click();
        reported = WaitIdleWith([&] { return CountBoxes("File write Error occured") == 1; });
    }

    ASSERT_TRUE(reported) << Diagnosis();
    EXPECT_EQ(Contents(File("keep.dat")), earlier);
    // Only one file, hidden ones included, remains in the folder: nothing is left behind by the
    // failed write.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
    EXPECT_FALSE(Page().complete2->Visible());
}

TEST_F(WindowDataTransferTest, DebugGroupCopiesTheDspEepromOutAndLineByLineBack) {
    StartCamera();
    const auto dsp = Pattern(0x0F0F);
    FillEeproms(dsp, Pattern(2));
    // The Debug page's copy group does the same Camera->PC copy, and the file matches the Data
    // Write copy byte for byte.
    Connect(2);  // Debug mode opens on the Debug page
    camera->ClearRecords();
    dialogs.QueueFileName(File("debug.dat"));

    Group().CtopOk->click();
    ASSERT_TRUE(WaitIdleWith([&] { return Group().complete->Visible(); })) << Diagnosis();
    EXPECT_EQ(Contents(File("debug.dat")), ExpectedFile(0x0C, 256, dsp));
    EXPECT_EQ(Group().Label22->Caption(), "Camera->PC");

    // Back, with a lower-case line and a CR-only line among them.
    std::string text = ExpectedFile(0x0C, 256, Pattern(0x5555));
    text.replace(32, 30, "210c0001abcd000000000000000000");
    // "\r\n" after the last line is a line holding only a CR, which is not treated as the empty
    // line that stops a copy. It repeats the command before it.
    text += "\r\n";
    Put(File("back.dat"), text);
    Camera([](sim::Camera& c) {
        std::fill(c.state().dsp_eeprom.begin(), c.state().dsp_eeprom.end(), 0);
    });
    camera->ClearRecords();
    dialogs.QueueFileName(File("back.dat"));

    Group().ptocOk->click();
    ASSERT_TRUE(WaitIdleWith([&] { return Group().complete->Visible(); })) << Diagnosis();
    const auto commands = Commands();
    // 256 lines and the CR-only line make 257 commands.
    ASSERT_EQ(commands.size(), 257u);
    EXPECT_EQ(commands[1], P({0x21, 0x0C, 0x00, 0x01, 0xAB, 0xCD}));
    EXPECT_EQ(commands[256], commands[255]);  // the CR-only line repeats the last command
    auto expected = Pattern(0x5555);
    expected[1] = 0xABCD;
    EXPECT_EQ(DspEeprom(256), std::vector<std::uint16_t>(expected.begin(), expected.begin() + 256));
    // The bar counts bytes of the file, 8192 plus the two of the extra line.
    EXPECT_EQ(Group().ProgressBar1->Max(), 8194);
    EXPECT_EQ(Group().ProgressBar1->Position(), 8194);
    EXPECT_EQ(Group().ProgressBar1->CountText(), "8194 / 8194 bytes");
    EXPECT_EQ(Group().Label22->Caption(), "PC->Camera");
}

// Cameras whose good frames answer something else: the file holds each address's own word,
// or, when no reply to a read comes, the tool gives up and writes nothing, saying where.
TEST_F(WindowDataTransferTest, CameraToPcTakesEachWordFromItsOwnReply) {
    StartCamera();
    const auto dsp = Pattern(0x2468);
    FillEeproms(dsp, Pattern(3));
    Connect(1);
    const std::pair<const char*, std::function<void(sim::Faults&)>> cameras[] = {
        {"its last reply again", [](sim::Faults& f) { f.repeat_reply = sim::kEvery; }},
        {"a reply for another address", [](sim::Faults& f) { f.stray_reply = sim::kEvery; }},
    };
    // The faults are cleared before each camera, so each run sees only its own misbehaviour.
    for (const auto& [what, set] : cameras) {
        SCOPED_TRACE(what);
        Camera([&](sim::Camera& c) {
            c.faults() = {};
            set(c.faults());
        });
        // The description doubles as the file name, so each case writes its own file.
        const QString path = File(what);
        dialogs.QueueFileName(path);
        Page().CtopOK2->click();
        ASSERT_TRUE(WaitIdleWith([&] { return Page().complete2->Visible(); })) << Diagnosis();
        EXPECT_EQ(Contents(path), ExpectedFile(0x0C, 256, dsp));
    }
    // Neither camera made the tool report a lost connection.
    EXPECT_EQ(CountBoxes(" Serial Port not connected ", "Comm.ERR"), 0);
}

TEST_F(WindowDataTransferTest, ABabblingCameraEndsTheCopyWithoutWritingItsFile) {
    StartCamera();
    Connect(1);
    const QString path = File("kept.dat");
    Put(path, "earlier\r\n");
    // The file exists, so the overwrite question comes and is answered Yes before the reads start.
    dialogs.QueueConfirm(true);
    // The babbling starts 0x10 frames past those already answered, so the message names address
    // 0010.
    const int answered = static_cast<int>(Commands().size());
    Camera([&](sim::Camera& c) { c.faults().babble_after = answered + 0x10; });
    dialogs.QueueFileName(path);
    ::testing::internal::CaptureStderr();
    Page().CtopOK2->click();
    const bool gave_up = QTest::qWaitFor(
        [&] { return CountBoxes(" Serial Port not connected ", "Comm.ERR") == 1; }, 20000);
    const std::string err = ::testing::internal::GetCapturedStderr();
    ASSERT_TRUE(gave_up) << Diagnosis();
    // The receive error boxes shown while the camera babbles stay within the supervisor's limit.
    EXPECT_LE(CountBoxes("sr_err1", "recv_chr"), camlink::LinkSupervisor::kReceiveErrorLimit);
    // The earlier file is unchanged: nothing is written when a read goes unanswered.
    EXPECT_EQ(Contents(path), "earlier\r\n");
    EXPECT_FALSE(Page().complete2->Visible());
    EXPECT_NE(err.find(": Camera->PC stopped: no reply came to the read of DSP EEPROM address "
                       "0010; nothing written; the earlier file is kept\n"),
              std::string::npos)
        << err;
}

// The camera refuses the block: " Error ", no "Complete", "Same File Name" as it was, the
// status said on the terminal, and the reset follows all the same.
TEST_F(WindowDataTransferTest, ABlockTheCameraRefusesIsShownAndTheResetStillFollows) {
    StartCamera();
    Connect(1);
    Put(File("image.dat"), ExpectedFile(0x0C, 256, Pattern(9)));
    const std::vector<std::uint16_t> before = DspEeprom(256);
    // A status fault keyed on the block code 0x72, with status E3.
    Camera([](sim::Camera& c) { c.faults().status.push_back({{0x72}, 0xE3, 1}); });
    dialogs.QueueFileName(File("image.dat"));
    ::testing::internal::CaptureStderr();
    Page().ptocOk2->click();
    // The error box is awaited first. The reset is awaited after it, because the reset follows the
    // refusal.
    const bool refused = WaitIdleWith([&] { return CountBoxes(" Error ", "ERR") == 1; });
    const std::string err = ::testing::internal::GetCapturedStderr();
    ASSERT_TRUE(refused) << Diagnosis();
    EXPECT_TRUE(QTest::qWaitFor([&] { return Resets() == 1; }, 5000));
    EXPECT_FALSE(Page().complete2->Visible());
    // After the refused block, "Same File Name" is not checked.
    EXPECT_FALSE(Page().Same->Checked());
    EXPECT_EQ(DspEeprom(256), before);
    EXPECT_NE(err.find(": PC->Camera stopped: the camera refused the block for the DSP EEPROM "
                       "with status E3; it is reset all the same\n"),
              std::string::npos)
        << err;
}

// A refused read stops the copy where it is; the terminal names the copy, the address and
// what became of the file, which a refused copy never touches.
TEST_F(WindowDataTransferTest, ARefusedReplyStopsTheCopyWithTransModeTwo) {
    StartCamera();
    Connect(2);
    // The same refusal is run once with no file at the path and once over an earlier file, and
    // both messages are checked.
    for (const bool earlier_file : {false, true}) {
        SCOPED_TRACE(earlier_file ? "over an earlier file" : "no earlier file");
        const QString path = File(earlier_file ? "kept.dat" : "stop.dat");
        if (earlier_file) {
            Put(path, "earlier\r\n");
            dialogs.QueueConfirm(true);
        }
        Camera([](sim::Camera& c) {
            // The read of address 0x10 is refused with status E0.
            c.faults().status.push_back({{0x31, 0x0C, 0x00, 0x10}, 0xE0, 1});
        });
        camera->ClearRecords();
        dialogs.QueueFileName(path);
        // Boxes shown in the first run are counted here so the second run looks for one more.
        const int boxes = CountBoxes(" Error ", "ERR");
        // The click waits for the tabs to come back after the previous run.
        ASSERT_TRUE(QTest::qWaitFor([&] { return window->PageControl1().isEnabled(); }, 5000));
        ::testing::internal::CaptureStderr();
        Group().CtopOk->click();
        const bool refused =
            QTest::qWaitFor([&] { return CountBoxes(" Error ", "ERR") == boxes + 1; }, 10000);
        const std::string err = ::testing::internal::GetCapturedStderr();
        ASSERT_TRUE(refused) << Diagnosis();
        EXPECT_FALSE(window->Link().CommandBusy);  // no further read went out
        // 0x11 reads went out: addresses 0 through 0x10, the last one refused. The bar counts the
        // 16 words answered before it.
        EXPECT_EQ(Commands().size(), 0x11u);
        // A refused reply leaves the transfer mode set rather than idle.
        EXPECT_EQ(window->Trans().TransMode, trans::kModeTransfer);
        EXPECT_FALSE(Group().complete->Visible());
        EXPECT_EQ(Group().ProgressBar1->CountText(), "16 / 256 words");
        EXPECT_NE(err.find(": Camera->PC stopped: the camera refused the read of DSP EEPROM "
                           "address 0010 with status E0; nothing written; " +
                           std::string(earlier_file ? "the earlier file is kept\n"
                                                    : "no file was made\n")),
                  std::string::npos)
            << err;
        // No file is created when there was none, and an earlier one keeps its contents.
        EXPECT_EQ(QFile::exists(path), earlier_file);
        if (earlier_file) {
            EXPECT_EQ(Contents(path), "earlier\r\n");
        }
        window->Trans().TransMode = trans::kModeIdle;  // as the next operation would
    }
}

TEST_F(WindowDataTransferTest, ARefusedLineStopsTheLineByLineCopyAndSaysWhere) {
    StartCamera();
    Connect(2);
    Put(File("back.dat"), ExpectedFile(0x0C, 256, Pattern(0x5555)));
    Camera([](sim::Camera& c) {
        // The write of the line for address 3 is refused.
        c.faults().status.push_back({{0x21, 0x0C, 0x00, 0x03}, 0xE0, 1});
    });
    camera->ClearRecords();
    dialogs.QueueFileName(File("back.dat"));
    ::testing::internal::CaptureStderr();
    Group().ptocOk->click();
    const bool refused = QTest::qWaitFor([&] { return CountBoxes(" Error ", "ERR") == 1; }, 10000);
    const std::string err = ::testing::internal::GetCapturedStderr();
    ASSERT_TRUE(refused) << Diagnosis();
    // Lines for addresses 0 to 3 went out. The bar counts their 4 × 32 = 128 bytes.
    EXPECT_EQ(Commands().size(), 4u);
    EXPECT_EQ(Group().ProgressBar1->CountText(), "128 / 8192 bytes");
    // The message quotes the start of the refused line.
    EXPECT_NE(err.find(": PC->Camera stopped: the camera refused the line for address 0003 "
                       "(210C00032FFA...) with status E0; the lines before it are in the camera, "
                       "the rest of the file was not sent\n"),
              std::string::npos)
        << err;
}

// Escape stops a Camera->PC copy once the read under way is answered: no file is written (the
// earlier one stays as it was), no "Complete", and the terminal says where. The next copy runs
// to its end.
TEST_F(WindowDataTransferTest, EscapeStopsCameraToPcAndKeepsTheEarlierFile) {
    StartCamera();
    const auto dsp = Pattern(0x3C3C);
    FillEeproms(dsp, Pattern(1));
    Connect(1);
    const QString path = File("kept.dat");
    Put(path, "earlier\r\n");
    // A camera slow enough that the copy is still under way when Escape comes, however
    // loaded the machine.
    Camera([](sim::Camera& c) { c.faults().delay = std::chrono::milliseconds(20); });
    camera->ClearRecords();
    dialogs.QueueFileName(path);
    dialogs.QueueConfirm(true);
    ::testing::internal::CaptureStderr();
    Page().CtopOK2->click();
    // 0x20 commands sent means the copy is under way. in_flight is the address of the read sent
    // last, which Escape lets finish.
    const bool under_way = WaitForCommands(0x20);
    const int in_flight = trans::SentAddress(window->Link());
    QTest::keyClick(window.get(), Qt::Key_Escape);
    const bool stopped = QTest::qWaitFor([&] { return Idle(); }, 10000);
    const std::string err = ::testing::internal::GetCapturedStderr();
    ASSERT_TRUE(under_way && stopped) << Diagnosis();
    // Nothing is sent after the read in flight: addresses 0 through in_flight, so in_flight + 1
    // commands.
    EXPECT_EQ(Commands().size(), static_cast<std::size_t>(in_flight + 1));
    EXPECT_EQ(Contents(path), "earlier\r\n");
    EXPECT_FALSE(Page().complete2->Visible());
    EXPECT_EQ(Page().ProgressBar3->CountText(),
              QString::number(in_flight + 1) + QStringLiteral(" / 256 words"));
    // The address goes into the message in four upper-case hex digits, as the tool writes it.
    char address[5];
    std::snprintf(address, sizeof address, "%04X", in_flight);
    const std::string said =
        ": Camera->PC stopped by the operator after the read of DSP EEPROM "
        "address " +
        std::string(address) + "; nothing written; the earlier file is kept\n";
    EXPECT_NE(err.find(said), std::string::npos) << err << said;
    // Escape is not an error: only the save dialog and the overwrite question were shown, and no
    // error box.
    EXPECT_TRUE(dialogs.Calls().size() == 2 && CountBoxes(" Error ", "ERR") == 0);

    // The delay is lifted so the second copy runs quickly to its end.
    Camera([](sim::Camera& c) { c.faults().delay = std::chrono::milliseconds(0); });
    dialogs.QueueFileName(path);
    dialogs.QueueConfirm(true);
    Page().CtopOK2->click();
    ASSERT_TRUE(WaitIdleWith([&] { return Page().complete2->Visible(); })) << Diagnosis();
    EXPECT_EQ(Contents(path), ExpectedFile(0x0C, 256, dsp));
}

// Escape stops the Debug page's line-by-line copy once the line under way is written: the lines
// up to it are in the camera, the rest of the file is not sent.
TEST_F(WindowDataTransferTest, EscapeStopsALineByLineCopyBetweenLines) {
    StartCamera();
    Connect(2);
    const auto words = Pattern(0x5555);
    Put(File("back.dat"), ExpectedFile(0x0C, 256, words));
    Camera([](sim::Camera& c) {
        std::fill(c.state().dsp_eeprom.begin(), c.state().dsp_eeprom.end(), 0);
        c.faults().delay = std::chrono::milliseconds(20);  // still under way when Escape comes
    });
    camera->ClearRecords();
    dialogs.QueueFileName(File("back.dat"));
    ::testing::internal::CaptureStderr();
    Group().ptocOk->click();
    // Four commands out means the line-by-line copy is under way when Escape comes.
    const bool under_way = WaitForCommands(4);
    const int in_flight = trans::SentAddress(window->Link());
    QTest::keyClick(window.get(), Qt::Key_Escape);
    const bool stopped = QTest::qWaitFor([&] { return Idle(); }, 10000);
    const std::string err = ::testing::internal::GetCapturedStderr();
    ASSERT_TRUE(under_way && stopped) << Diagnosis();
    const auto written = static_cast<std::size_t>(in_flight + 1);
    EXPECT_EQ(Commands().size(), written);
    std::vector<std::uint16_t> expected(256, 0);
    std::copy(words.begin(), words.begin() + static_cast<std::ptrdiff_t>(written),
              expected.begin());
    EXPECT_EQ(DspEeprom(256), expected);
    EXPECT_FALSE(Group().complete->Visible());
    // After the stop the input file is closed.
    EXPECT_FALSE(window->Copies().Input().open);
    char address[5];
    std::snprintf(address, sizeof address, "%04X", in_flight);
    EXPECT_NE(err.find(": PC->Camera stopped by the operator after the line for address " +
                       std::string(address) +
                       "; it and the lines before it are in the camera, the rest of the file "
                       "was not sent\n"),
              std::string::npos)
        << err;
}

// A block and the reset after it are never stopped: Escape while the block is on its way does
// nothing.
TEST_F(WindowDataTransferTest, EscapeDoesNotStopABlockCopy) {
    StartCamera();
    Connect(1);
    const auto words = Pattern(0x0101);
    Put(File("image.dat"), ExpectedFile(0x0C, 256, words));
    dialogs.QueueFileName(File("image.dat"));
    Page().ptocOk2->click();
    // The block is on the line as soon as the click returns, so Escape arrives while it is still
    // under way.
    ASSERT_TRUE(window->Link().CommandBusy);
    QTest::keyClick(window.get(), Qt::Key_Escape);
    ASSERT_TRUE(WaitIdleWith([&] { return Page().complete2->Visible(); })) << Diagnosis();
    // The reset still follows after Escape.
    EXPECT_TRUE(QTest::qWaitFor([&] { return Resets() == 1; }, 5000));
    EXPECT_EQ(DspEeprom(256), std::vector<std::uint16_t>(words.begin(), words.begin() + 256));
}

TEST_F(WindowDataTransferTest, EmptyFileSendsNothingAndShowsNothing) {
    StartCamera();
    Connect(2);
    Put(File("empty.dat"), "");
    camera->ClearRecords();
    dialogs.QueueFileName(File("empty.dat"));
    Group().ptocOk->click();
    // The empty file is read at the click itself. Nothing is sent and the line is not left busy.
    EXPECT_FALSE(window->Link().CommandBusy);
    EXPECT_TRUE(camera->Received().empty());
    // The only dialog call is the file dialog: no box follows.
    EXPECT_EQ(dialogs.Calls().size(), 1);
    EXPECT_EQ(window->Trans().TransMode, trans::kModeIdle);
}

}  // namespace
