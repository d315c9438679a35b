// Every text of every control reads at 4.5:1 or better against the pixels right beside it, in
// each of the four layouts: with the link idle (controls enabled), while a command is in flight
// (the page control disabled) and for the read-outs disabled for good. Measured in the pixels
// the X server shows, not in palette colours.
#include <QAbstractButton>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QStyle>
#include <QTabBar>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/layout.h"
#include "tests/app/camera_fixture.h"
#include "tests/support/text_contrast.h"
#include "ui/page_control.h"

namespace {

class ReadablePixelsTest : public ::testing::TestWithParam<int>,
                           public testsupport::CameraWindowFixture {};

// The controls on show that carry a text.
std::vector<QWidget*> TextControls(QWidget* window) {
    std::vector<QWidget*> controls;
    for (QWidget* w : window->findChildren<QWidget*>()) {
        if (!w->isVisible() || w->objectName().isEmpty())
            continue;
        if (qobject_cast<QLabel*>(w) || qobject_cast<QAbstractButton*>(w) ||
            qobject_cast<QLineEdit*>(w) || qobject_cast<QGroupBox*>(w) ||
            qobject_cast<QProgressBar*>(w) || qobject_cast<QPlainTextEdit*>(w) ||
            qobject_cast<QTabBar*>(w))
            controls.push_back(w);
    }
    return controls;
}

// Every control on show below `window`, below 4.5:1, with its contrast.
std::string Unreadable(QWidget* window) {
    std::string found;
    for (QWidget* control : TextControls(window)) {
        const auto contrast = testsupport::TextContrast(control);
        if (contrast && *contrast < ui::kReadableContrast) {
            found += " " + control->objectName().toStdString() + " " +
                     std::to_string(*contrast).substr(0, 4) +
                     (control->isEnabled() ? "" : " (disabled)");
        }
    }
    return found;
}

TEST_P(ReadablePixelsTest, EveryTextOnEveryPageReadsInEveryState) {
    StartCamera();
    app::Tvamof& w = Connect(GetParam());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w, 20000));
    ui::PageControl& pages = w.PageControl1();
    for (int page = 0; page < pages.PageCount(); ++page) {
        if (!pages.TabVisible(page))
            continue;
        w.SetActivePage(page);
        EXPECT_EQ(Unreadable(&w), "") << "page " << page << ", idle";
        // What the window shows while a command is in flight.
        w.SetPageControlEnabled(false);
        EXPECT_EQ(Unreadable(&w), "") << "page " << page << ", command in flight";
        w.SetPageControlEnabled(true);
    }
}

INSTANTIATE_TEST_SUITE_P(Layouts, ReadablePixelsTest,
                         ::testing::Values(app::kModeApplication, app::kModeAdjust, app::kModeDebug,
                                           app::kModeNone));

}  // namespace
