// A copy with the keyboard on a real desktop: the overwrite question answers No to Return and
// takes Yes only by Tab and Space; Escape stops a Camera->PC copy under way and leaves the
// earlier file as it was; the count on the bar reads at 4.5:1 in the server's pixels while the
// copy runs.
#include <QFile>
#include <QMessageBox>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <string>

#include "app/layout.h"
#include "pages/data_write.h"
#include "tests/support/text_contrast.h"
#include "tests/x11/x11_window.h"
#include "transactions/command_set.h"
#include "ui/label.h"
#include "ui/page_control.h"
#include "ui/progress_bar.h"

namespace {

class CopyKeysTest : public ::testing::Test, public testsupport::X11WindowFixture {
  protected:
    // A file from an earlier copy, where the copy is to go.
    QString Earlier() {
        const QString path = folder.filePath(QStringLiteral("camera.dat"));
        std::ofstream(path.toStdString(), std::ios::binary) << "earlier\r\n";
        return path;
    }
    static std::string Contents(const QString& path) {
        std::ifstream f(path.toStdString(), std::ios::binary);
        return {std::istreambuf_iterator<char>(f), {}};
    }
    static std::string FocusName() {
        QWidget* focus = QApplication::focusWidget();
        return focus != nullptr ? focus->objectName().toStdString() : "nowhere";
    }

    QTemporaryDir folder;
};

// Return on the overwrite question answers No: nothing is sent, the file stays as it was, and
// the focus is back on the copy's button.
TEST_F(CopyKeysTest, ReturnAnswersTheOverwriteQuestionNo) {
    app::Tvamof& w = OpenOnCamera(app::kModeAdjust);
    pages::DataWritePage& page = w.DataWrite();
    const QString path = Earlier();
    bool asked = false;
    AnswerFileDialog(path);
    WhenOpen<QMessageBox>([&asked] {
        asked = true;
        Press({QStringLiteral("Return")});
    });
    camera->ClearRecords();
    Click(page.CtopOK2);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return asked && QApplication::activeModalWidget() == nullptr; }, 20000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == page.CtopOK2; }, 5000))
        << FocusName();
    EXPECT_TRUE(Idle());
    EXPECT_TRUE(Commands().empty());
    EXPECT_EQ(Contents(path), "earlier\r\n");
    EXPECT_FALSE(w.Ended());
}

// Tab to Yes and Space replace the file; Escape during the copy stops it once the read under way
// is answered: the earlier file stays as it was, no "Complete", and the focus is back on the
// copy's button. While the copy runs (the page disabled), its count reads at 4.5:1.
TEST_F(CopyKeysTest, EscapeStopsACopyAndTheEarlierFileStays) {
    // The window waits for a slow reply as long as the program does.
    app::Intervals intervals = testsupport::UnhurriedIntervals();
    intervals.reply_timer = app::Intervals{}.reply_timer;
    app::Tvamof& w = OpenOnCamera(app::kModeAdjust, intervals);
    pages::DataWritePage& page = w.DataWrite();
    const QString path = Earlier();
    AnswerFileDialog(path);
    WhenOpen<QMessageBox>([] { Press({QStringLiteral("Tab"), QStringLiteral("space")}); });
    camera->ClearRecords();
    Click(page.CtopOK2);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Commands().size() >= 0x10; }, 20000)) << Diagnosis();
    // A slow camera from here on: the count stands still long enough to be measured.
    Camera([](sim::Camera& c) { c.faults().delay = std::chrono::milliseconds(1500); });
    ASSERT_FALSE(w.PageControl1().isEnabled()) << "the copy is not under way";
    const auto contrast = testsupport::TextContrast(page.ProgressBar3);
    ASSERT_TRUE(contrast.has_value()) << "no count on the bar";
    EXPECT_GE(*contrast, ui::kReadableContrast);

    Keys({"Escape"});
    const int in_flight = trans::SentAddress(w.Link());
    ASSERT_TRUE(QTest::qWaitFor([&] { return Idle(); }, 10000)) << Diagnosis();
    EXPECT_EQ(Commands().size(), static_cast<std::size_t>(in_flight + 1));
    EXPECT_EQ(Contents(path), "earlier\r\n");
    EXPECT_FALSE(page.complete2->isVisible());
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == page.CtopOK2; }, 5000))
        << FocusName();
    for (const std::string& name : ActingFocused())
        EXPECT_NE(name, "Exitbtn");
    EXPECT_FALSE(w.Ended());
}

}  // namespace
