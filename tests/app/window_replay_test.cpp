// A window session recorded with the line trace in the field and played again by the virtual
// camera at the desk: the same operator's steps put the same bytes on the line, write the same
// file and show the same boxes, the camera's faults included, though the desk's camera has none.
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "link/line_trace.h"
#include "pages/data_write.h"
#include "pages/menu1.h"
#include "sim/replay.h"
#include "tests/app/camera_fixture.h"
#include "tests/support/traced_bytes.h"
#include "transactions/sequencer.h"
#include "transactions/trace_words.h"
#include "ui/button.h"
#include "ui/label.h"
#include "ui/track_bar.h"

namespace {

using testsupport::CameraWindowFixture;
using testsupport::TracedBytes;

std::string Contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

class WindowReplayTest : public ::testing::Test, public CameraWindowFixture {
  protected:
    std::string File(const char* name) const {
        return dir.filePath(QString::fromLatin1(name)).toStdString();
    }

    // The operator's session, traced into `log`: Menu1's tint one step up, Menu1's Save
    // (which the field's camera refuses), then a Camera->PC copy into `dat`.
    void Session(const std::string& log, const std::string& dat) {
        tool_trace = camlink::LineTrace::OpenFile(
            log, {.words = trans::TraceWords(), .program = "camadjust-debug 0.2", .port = "COM1"});
        ASSERT_TRUE(tool_trace);
        trace = tool_trace.get();
        Connect(2);  // the layout with Menu1 and Data Write
        ClickTab(trans::kPageMenu1);
        ASSERT_TRUE(QTest::qWaitFor([&] { return Idle(); }, 10000)) << Diagnosis();
        window->Menu1().Bar_tint->setFocus(Qt::MouseFocusReason);
        QTest::keyClick(window->Menu1().Bar_tint, Qt::Key_Right);
        ASSERT_TRUE(QTest::qWaitFor([&] { return Idle(); }, 10000)) << Diagnosis();
        QTest::mouseClick(window->Menu1().menu1_save, Qt::LeftButton);
        ASSERT_TRUE(QTest::qWaitFor([&] { return Idle() && !dialogs.Calls().empty(); }, 10000))
            << Diagnosis();
        ClickTab(trans::kPageDataWrite);
        ASSERT_TRUE(QTest::qWaitFor([&] { return Idle(); }, 10000)) << Diagnosis();
        dialogs.QueueFileName(QString::fromStdString(dat));
        window->DataWrite().CtopOK2->click();
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return Idle() && window->DataWrite().complete2->Visible(); }, 60000))
            << Diagnosis();
        window.reset();
        camera.reset();
        tool_trace.reset();
    }

    QTemporaryDir dir;
    std::unique_ptr<camlink::LineTrace> tool_trace;
};

TEST_F(WindowReplayTest, TheSessionPlayedAgainGivesTheSameBytesTheSameFileAndTheSameBoxes) {
    // The field's camera: its first reply cut short (a resend) and the next two damaged (NAKs),
    // Save refused.
    StartCamera();
    Camera([](sim::Camera& c) {
        c.state().dsp_eeprom[0x0010] = 0xBEEF;
        c.faults().truncate = 1;
        c.faults().corrupt_crc = 2;  // the first one goes with the cut-off end
        c.faults().status.push_back({{0x21, 0x39}, 0xE0, 1});
    });
    ASSERT_NO_FATAL_FAILURE(Session(File("field.log"), File("field.dat")));
    const auto field_boxes = dialogs.Calls();
    dialogs.ClearCalls();
    const std::string field_log = Contents(File("field.log"));
    ASSERT_NE(field_log.find("to camera    15 | NAK"), std::string::npos) << field_log;
    ASSERT_NE(field_log.find("frame cut short"), std::string::npos) << field_log;
    ASSERT_NE(field_log.find(": refused E0, CRC good"), std::string::npos) << field_log;

    std::vector<std::string> said;
    std::string error;
    const auto replay = sim::Replay::Load(
        {File("field.log")},
        {.words = trans::TraceWords(), .say = [&](const std::string& s) { said.push_back(s); }},
        error);
    ASSERT_TRUE(replay) << error;
    sim::ServerOptions desk;
    desk.id = replay->id();
    desk.replay = replay.get();
    StartCamera(desk);
    ASSERT_NO_FATAL_FAILURE(Session(File("desk.log"), File("desk.dat")));

    ASSERT_EQ(said.size(), 1u);
    EXPECT_EQ(said[0].rfind("the recording has played to its end (line ", 0), 0u) << said[0];
    EXPECT_FALSE(replay->Left());
    for (const auto kind :
         {camlink::TraceRecordKind::kToCamera, camlink::TraceRecordKind::kFromCamera}) {
        EXPECT_EQ(TracedBytes(File("desk.log"), kind), TracedBytes(File("field.log"), kind));
    }
    EXPECT_EQ(Contents(File("desk.dat")), Contents(File("field.dat")));
    EXPECT_NE(Contents(File("desk.dat")).find("BEEF"), std::string::npos);
    ASSERT_EQ(dialogs.Calls().size(), field_boxes.size());
    for (int i = 0; i < field_boxes.size(); ++i) {
        EXPECT_EQ(dialogs.Calls()[i].text, field_boxes[i].text);
        EXPECT_EQ(dialogs.Calls()[i].title, field_boxes[i].title);
    }
}

}  // namespace
