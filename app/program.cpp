// Program start, shared by the four programs: each is a main() that names its layout's
// operating mode and its own name (app/layout_main.cpp). The command line is read before Qt
// starts, so the usage, the version and a mistyped option need no display.
#include "app/program.h"

#include <QApplication>
#include <QIcon>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "app/program_options.h"
#include "app/tvamof.h"
#include "link/line_trace.h"
#include "link/port_probe.h"
#include "serial/end_signals.h"
#include "serial/qt_end_signals.h"
#include "transactions/trace_words.h"
#include "ui/dialogs.h"
#include "ui/font.h"
#include "ui/qt_dialogs.h"

namespace app {

namespace {

// Ended by a signal: said so in the exit status, as the shell would (130 for Ctrl+C).
int EndStatus(int status) {
    return serial::EndSignal() != 0 ? 128 + serial::EndSignal() : status;
}

}  // namespace

void SetUpApplication(QApplication& application) {
    QApplication::setApplicationName(QString::fromUtf16(ui::kApplicationTitle));
    QApplication::setApplicationDisplayName(QString::fromUtf16(ui::kApplicationTitle));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/camadjust.svg")));
    ui::ApplyApplicationLook(application);
}

int RunProgram(int mode, const char* program, int argc, char** argv) {
    // From the first instruction on, Ctrl+C, a kill or the terminal hanging up end the program
    // through the window's own end, whenever the window can take it.
    serial::InstallEndSignals({.restart = true, .ignore_sigpipe = true});
    const app::CommandLine line = app::ParseCommandLine(program, {argv + 1, argv + argc});
    switch (line.action) {
        case app::CommandLine::Action::kPrint:
            std::fputs(line.text.c_str(), stdout);
            return 0;
        case app::CommandLine::Action::kFail:
            std::fprintf(stderr, "%s: %s\n%sTry '%s --help' for more.\n",
                         program_invocation_short_name, line.text.c_str(),
                         app::Synopsis(program).c_str(), program);
            return 2;
        case app::CommandLine::Action::kStart:
            break;
    }
    serial::PortDevices devices = app::PortDevicesFor(line.options);
    const std::unique_ptr<camlink::LineTrace> trace = camlink::OpenRequestedTrace(
        line.options.trace, line.options.trace_append, program,
        devices.Label(1) + " or " + devices.Label(2), trans::TraceWords());

    // COM1 `auto`: the adapters are asked before the window opens, the probes in the trace.
    camlink::ResolveAuto(devices, 1, trace.get(), [](const std::string& said) {
        std::fprintf(stderr, "%s: %s\n", program_invocation_short_name, said.c_str());
    });

    ui::KeepDesktopLookOut();
    QApplication application(argc, argv);
    SetUpApplication(application);
    ui::QtDialogs dialogs(nullptr);
    // A signal while the window is being built (inside the open-error box of COM1, with COM2
    // connecting behind it) closes the boxes so the building ends; the window then ends as
    // at every other way out.
    app::Tvamof* window = nullptr;
    serial::QtEndSignals end_signals([&window, &dialogs](int) {
        if (window != nullptr) {
            window->CloseWindow();
        } else {
            dialogs.CloseAll();
        }
    });
    app::Tvamof vamof(mode, dialogs, devices, {}, trace.get());
    window = &vamof;
    if (serial::EndSignal() != 0)
        vamof.CloseWindow();
    // Giving up on the connection while the window was being built (inside the open-error
    // box of COM1) has ended the program already.
    if (vamof.Ended())
        return EndStatus(0);
    vamof.show();
    return EndStatus(QApplication::exec());
}

}  // namespace app
