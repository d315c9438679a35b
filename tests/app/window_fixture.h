// Builds the real main window offscreen with scripted dialogs and short timer intervals, its
// COM ports pointed wherever the test says.
#pragma once

#include <QTest>

#include <cstdlib>
#include <memory>
#include <string>

#include "app/tvamof.h"
#include "ui/scripted_dialogs.h"

namespace testsupport {

// Timer intervals short enough for tests; the programs use the real ones.
inline app::Intervals FastIntervals() {
    app::Intervals i;
    i.send_timer = 10;
    i.reply_timer = 10;
    i.deadtimer = 1;
    i.awc_timer = 60;
    return i;
}

// For a window that must find its camera: connection ticks long enough that a loaded machine
// (or a sanitizer build) answers the identification request before the tool moves on to COM2.
inline app::Intervals UnhurriedIntervals() {
    app::Intervals i = FastIntervals();
    i.send_timer = 100;
    return i;
}

class WindowFixture {
  public:
    // COM ports: an empty path means a device that does not exist.
    void PointPorts(const std::string& com1, const std::string& com2 = {}) {
        devices.Set(1, com1.empty() ? "/nonexistent/com1" : com1);
        devices.Set(2, com2.empty() ? "/nonexistent/com2" : com2);
    }

    app::Tvamof& Open(int mode, app::Intervals intervals = FastIntervals()) {
        window = std::make_unique<app::Tvamof>(mode, dialogs, devices, intervals, trace);
        window->show();
        return *window;
    }

    int CountBoxes(const QString& text, const QString& title = {}) const {
        int n = 0;
        for (const auto& call : dialogs.Calls()) {
            if (call.text == text && (title.isEmpty() || call.title == title))
                ++n;
        }
        return n;
    }

    ui::ScriptedDialogs dialogs;
    // Never the PC's own ports: nothing that exists until PointPorts says otherwise.
    serial::PortDevices devices = [] {
        serial::PortDevices d;
        d.Set(1, "/nonexistent/com1");
        d.Set(2, "/nonexistent/com2");
        return d;
    }();
    camlink::LineTrace* trace = nullptr;  // the line trace the window writes, if any
    std::unique_ptr<app::Tvamof> window;
};

}  // namespace testsupport
