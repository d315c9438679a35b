// The line trace of a whole run: the window against the virtual camera, each writing its own
// trace. The tool's trace, parsed back, must hold exactly the bytes the camera received and
// sent, in the camera's own log and in its records, and say what happened besides the bytes.
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

#include "link/hex.h"
#include "link/line_trace.h"
#include "pages/data_write.h"
#include "tests/app/camera_fixture.h"
#include "transactions/command_set.h"
#include "transactions/trace_words.h"
#include "ui/button.h"
#include "ui/label.h"

namespace {

using testsupport::CameraWindowFixture;

// What the byte lines of a trace carry, each direction's bytes in line order.
struct ParsedTrace {
    std::vector<std::uint8_t> to_camera;
    std::vector<std::uint8_t> from_camera;
    std::string text;
    std::vector<std::string> byte_lines;  // without their times
};

ParsedTrace Parse(const std::string& path) {
    std::ifstream in(path);
    ParsedTrace t{{}, {}, {std::istreambuf_iterator<char>(in), {}}, {}};
    static const std::regex kLine(
        R"(^ *[0-9]+\.[0-9]{3}  (to camera|from camera) +((?:[0-9A-F]{2} )*[0-9A-F]{2}) \| .+$)");
    std::size_t at = 0;
    while (at < t.text.size()) {
        std::size_t end = t.text.find('\n', at);
        if (end == std::string::npos)
            end = t.text.size();
        const std::string line = t.text.substr(at, end - at);
        at = end + 1;
        std::smatch m;
        if (!std::regex_match(line, m, kLine))
            continue;
        t.byte_lines.push_back(line.substr(line.find(m[1].str())));
        auto& bytes = m[1] == "to camera" ? t.to_camera : t.from_camera;
        const std::string hex = m[2];
        for (std::size_t i = 0; i < hex.size(); i += 3)
            bytes.push_back(static_cast<std::uint8_t>(std::stoul(hex.substr(i, 2), nullptr, 16)));
    }
    return t;
}

class WindowTraceTest : public ::testing::Test, public CameraWindowFixture {
  protected:
    // The window and the camera let go of the traces before they close.
    ~WindowTraceTest() override {
        window.reset();
        camera.reset();
    }

    std::string File(const char* name) const {
        return dir.filePath(QString::fromLatin1(name)).toStdString();
    }
    pages::DataWritePage& Page() { return window->DataWrite(); }

    QTemporaryDir dir;
    std::unique_ptr<camlink::LineTrace> tool_trace;
    std::unique_ptr<camlink::LineTrace> camera_trace;
};

TEST_F(WindowTraceTest, TheToolsTraceHoldsTheBytesTheCameraLoggedAndWhatHappened) {
    const camlink::LineTrace::Options options{.words = trans::TraceWords()};
    const int camera_fd = open(File("camera.log").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(camera_fd, 0);
    camera_trace = camlink::LineTrace::ToDescriptor(camera_fd, options);
    tool_trace = camlink::LineTrace::OpenFile(File("tool.log"), options);
    ASSERT_TRUE(tool_trace);
    trace = tool_trace.get();
    sim::ServerOptions server;
    server.trace = camera_trace.get();
    StartCamera(server);

    Connect(1);  // Adjust mode, on the Data Write page
    // A Camera->PC copy whose first reply is cut short and whose next arrives damaged: a resend
    // and a NAK on the way.
    Camera([](sim::Camera& c) {
        c.faults().truncate = 1;
        c.faults().corrupt_crc = 2;  // the first one goes with the cut-off end
    });
    dialogs.QueueFileName(QString::fromStdString(File("dsp.dat")));
    Page().CtopOK2->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return Idle() && Page().complete2->Visible(); }, 60000))
        << Diagnosis();
    // The file back into the camera as one block, which ends with the reset.
    dialogs.QueueFileName(QString::fromStdString(File("dsp.dat")));
    Page().ptocOk2->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return Idle() && Page().complete2->Visible(); }, 10000))
        << Diagnosis();

    // Everything the tool wrote has reached the camera before it hangs up.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            tool_trace->Flush();
            return camera->Received().size() == Parse(File("tool.log")).to_camera.size();
        },
        10000));
    camera->HangUp();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return CountBoxes(" Serial Port not connected ", "Comm.ERR") == 1; }, 10000));
    window.reset();
    camera.reset();
    tool_trace.reset();
    camera_trace.reset();
    close(camera_fd);

    const ParsedTrace tool = Parse(File("tool.log"));
    const ParsedTrace logged = Parse(File("camera.log"));
    EXPECT_EQ(tool.to_camera, logged.to_camera);
    EXPECT_EQ(tool.from_camera, logged.from_camera);
    // One decoder on both sides: the camera's log describes every byte as the tool's trace does,
    // the faults it commits too.
    EXPECT_EQ(tool.byte_lines, logged.byte_lines);
    EXPECT_GT(tool.to_camera.size(), 256u * 19);

    for (const std::string& expected : std::initializer_list<std::string>{
             "port         COM1 (",
             "to camera    05 | ENQ",
             "from camera  43 41 4D 53 49 4D 2D 30 31 | identification text \"CAMSIM-01\"",
             "command 31 0C 00 FF: read DSP EEPROM 00FF, CRC good",
             ", CRC bad (carries ",
             "to camera    15 | NAK",
             "| frame cut short (9 bytes of 19)",
             "link         no reply within 10 s (the camera's ACK came, its reply did not): the "
             "command goes out once more",
             "block frame: DSP EEPROM block, type FF, 256 words (code 72), CRC good",
             "reply to the DSP EEPROM block, type FF, 256 words: done, CRC good",
             "command F1: reset, CRC good",
             "Camera->PC of the DSP EEPROM into " + File("dsp.dat") + ": started",
             "Camera->PC of the DSP EEPROM into " + File("dsp.dat") + ": file written",
             "PC->Camera into the DSP EEPROM, one block, from " + File("dsp.dat") + ": started",
             ") hung up",
             "link         giving up: COM1 (",
             ") closed",
         }) {
        EXPECT_NE(tool.text.find(expected), std::string::npos) << expected << "\n" << tool.text;
    }
    // Each reply says what it brought.
    EXPECT_TRUE(std::regex_search(
        tool.text, std::regex("reply to read DSP EEPROM 00FF: done, [0-9A-F]{4}, CRC good\n")))
        << tool.text;
}

// A copy the camera refuses ends in the trace after the refused reply.
TEST_F(WindowTraceTest, ARefusedCopySaysWhereItStopped) {
    tool_trace = camlink::LineTrace::OpenFile(File("tool.log"), {.words = trans::TraceWords()});
    trace = tool_trace.get();
    StartCamera();
    Connect(1);
    Camera([](sim::Camera& c) {
        c.faults().status.push_back({{0x31, 0x0C, 0x00, 0x10}, 0xE0, 1});
    });
    dialogs.QueueFileName(QString::fromStdString(File("dsp.dat")));
    Page().CtopOK2->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return CountBoxes(" Error ", "ERR") == 1; }, 10000))
        << Diagnosis();
    tool_trace->Flush();
    const std::string text = Parse(File("tool.log")).text;
    const std::size_t refused = text.find("reply to read DSP EEPROM 0010: refused E0, CRC good\n");
    // The same line as camadjust-cli's for the same refusal.
    const std::size_t stopped =
        text.find("copy         Camera->PC of the DSP EEPROM into " + File("dsp.dat") +
                  ": file not written: the camera refused read DSP EEPROM 0010 (status E0)\n");
    ASSERT_NE(refused, std::string::npos) << text;
    EXPECT_GT(stopped, refused) << text;
    EXPECT_NE(stopped, std::string::npos);
}

// A copy the operator stops ends in the trace after the reply to its last read, with the words
// copies/ gives it.
TEST_F(WindowTraceTest, ACopyStoppedByTheOperatorSaysSo) {
    tool_trace = camlink::LineTrace::OpenFile(File("tool.log"), {.words = trans::TraceWords()});
    trace = tool_trace.get();
    StartCamera();
    Connect(1);
    dialogs.QueueFileName(QString::fromStdString(File("dsp.dat")));
    Page().CtopOK2->click();
    ASSERT_TRUE(WaitForCommands(0x10));
    QTest::keyClick(window.get(), Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Idle(); }, 10000)) << Diagnosis();
    const std::string last =
        "read DSP EEPROM " + camlink::WordToHex(trans::SentAddress(window->Link()));
    tool_trace->Flush();
    const std::string text = Parse(File("tool.log")).text;
    const std::size_t reply = text.find("reply to " + last + ": done");
    const std::size_t stopped = text.find("copy         Camera->PC of the DSP EEPROM into " +
                                          File("dsp.dat") + ": stopped by the operator\n");
    ASSERT_NE(reply, std::string::npos) << text;
    EXPECT_GT(stopped, reply) << text;
    EXPECT_NE(stopped, std::string::npos);
}

}  // namespace
