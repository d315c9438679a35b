// The real main window against the virtual camera on a pseudo-terminal, with helpers to wait
// for the link and to look at what went over the line.
#pragma once

#include <QRadioButton>
#include <QTabBar>
#include <QTest>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "sim/pty_camera.h"
#include "tests/app/window_fixture.h"
#include "ui/page_control.h"
#include "ui/radio_group.h"

namespace testsupport {

using Payload = sim::Payload;

inline Payload P(std::initializer_list<std::uint8_t> bytes) {
    Payload p{};
    std::copy(bytes.begin(), bytes.end(), p.begin());
    return p;
}

class CameraWindowFixture : public WindowFixture {
  public:
    ~CameraWindowFixture() { window.reset(); }  // the tool lets go of the line first

    // Starts the camera; COM1 points at it unless on_com2.
    sim::PtyCamera& StartCamera(sim::ServerOptions options = {}, bool on_com2 = false) {
        camera = std::make_unique<sim::PtyCamera>(std::move(options));
        if (on_com2) {
            PointPorts({}, camera->SlavePath());
        } else {
            PointPorts(camera->SlavePath());
        }
        return *camera;
    }

    // Opens the window and waits until the link is up and the page's read sequence is over.
    app::Tvamof& Connect(int mode, app::Intervals intervals = UnhurriedIntervals()) {
        app::Tvamof& w = Open(mode, intervals);
        EXPECT_TRUE(QTest::qWaitFor([&] { return Idle(); }, 5000)) << Diagnosis();
        return w;
    }

    std::string Diagnosis() const {
        std::string text = "link state " + std::to_string(window->Link().LinkState) + ", busy " +
                           std::to_string(window->Link().CommandBusy) + ", trans mode " +
                           std::to_string(window->Trans().TransMode) + "; camera got";
        for (std::uint8_t b : camera->Received())
            text += " " + std::to_string(b);
        text += "; sent";
        for (std::uint8_t b : camera->Sent())
            text += " " + std::to_string(b);
        return text;
    }

    // Idle as the operator sees it: the tabs are given back once the event loop's turn that
    // handled the last reply has ended.
    bool Idle() const {
        return window->Link().LinkState == 1 && !window->Link().CommandBusy &&
               window->Trans().TransMode == 1 && window->PageControl1().isEnabled();
    }

    std::vector<Payload> Commands() const { return camera->Commands(); }

    // The operator's mouse on a tab and on a radio item.
    void ClickTab(int page) {
        auto* tabs = window->PageControl1().tabBar();
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(page).center());
    }
    void ClickItem(ui::RadioGroup* group, int item) {
        QTest::mouseClick(group->Button(item), Qt::LeftButton);
    }

    // Waits (spinning the event loop) until the camera has received n commands in all.
    bool WaitForCommands(std::size_t n, int timeout_ms = 5000) {
        return QTest::qWaitFor([&] { return camera->Commands().size() >= n; }, timeout_ms);
    }

    // The single bytes the tool sent between its command frames (ENQ, ACK, NAK).
    std::vector<std::uint8_t> ControlBytes() const {
        const auto received = camera->Received();
        std::vector<std::uint8_t> control;
        for (std::size_t i = 0; i < received.size(); ++i) {
            if (received[i] == 0x02) {
                i += 18;
            } else {
                control.push_back(received[i]);
            }
        }
        return control;
    }

    std::size_t Count(std::uint8_t byte) const {
        const auto control = ControlBytes();
        return static_cast<std::size_t>(std::count(control.begin(), control.end(), byte));
    }

    template <typename F>
    void Camera(F&& f) {
        camera->Access([&](sim::Camera& c) {
            f(c);
            return 0;
        });
    }

    std::unique_ptr<sim::PtyCamera> camera;
};

}  // namespace testsupport
