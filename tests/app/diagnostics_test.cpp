// What a technician sees from a terminal: the diagnostic lines on standard error while the
// boxes keep their texts, and the programs' --help and --version.
#include <QProcess>
#include <QTest>

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "camadjust/version.h"
#include "tests/app/camera_fixture.h"
#include "tests/app/window_fixture.h"
#include "ui/label.h"
#include "ui/status_bar.h"

namespace {

// The lines this test program wrote under its own name.
std::vector<std::string> OwnLines(const std::string& captured) {
    const std::string prefix = std::string(program_invocation_short_name) + ": ";
    std::vector<std::string> lines;
    std::istringstream in(captured);
    for (std::string line; std::getline(in, line);) {
        if (line.rfind(prefix, 0) == 0)
            lines.push_back(line.substr(prefix.size()));
    }
    return lines;
}

TEST(Diagnostics, NoCameraOnEitherPortSaysWhyAndWhichPortsWereTried) {
    testsupport::WindowFixture f;
    f.PointPorts({}, "/dev/null");
    ::testing::internal::CaptureStderr();
    f.Open(0);
    const bool gave_up = QTest::qWaitFor(
        [&] { return f.CountBoxes(" Serial Port not connected ", "Comm.ERR") == 1; }, 5000);
    const std::vector<std::string> lines = OwnLines(::testing::internal::GetCapturedStderr());
    ASSERT_TRUE(gave_up);

    const std::vector<std::string> expected = {
        "cannot open COM1 (/nonexistent/com1): No such file or directory",
        "no camera answered on COM1 (/nonexistent/com1) within 3 s; trying COM2 (/dev/null)",
        "cannot open COM2 (/dev/null): not a terminal (a serial device is needed)",
        "giving up: no camera answered on COM1 (/nonexistent/com1) or COM2 (/dev/null)",
    };
    EXPECT_EQ(lines, expected);
    // The boxes keep their own texts.
    EXPECT_EQ(f.CountBoxes(QString::fromUtf8("オープンエラー ErrorCode = -1.")), 2);
}

TEST(Diagnostics, UnpluggedCameraIsNamedAtTheGiveUp) {
    testsupport::CameraWindowFixture f;
    const std::string device = f.StartCamera().SlavePath();
    f.Connect(0);
    ::testing::internal::CaptureStderr();
    f.camera->HangUp();
    const bool gave_up = QTest::qWaitFor(
        [&] { return f.CountBoxes(" Serial Port not connected ", "Comm.ERR") == 1; }, 5000);
    const std::vector<std::string> lines = OwnLines(::testing::internal::GetCapturedStderr());
    ASSERT_TRUE(gave_up);
    EXPECT_EQ(lines, std::vector<std::string>{"giving up: COM1 (" + device +
                                              ") hung up (the adapter was unplugged or the line "
                                              "closed)"});
}

// At link-up the terminal and the title say which camera answered on which device; the title
// label with its double-click and the status panels keep what they showed.
TEST(Diagnostics, LinkUpNamesCameraAndDeviceOnTheTerminalAndInTheTitle) {
    testsupport::CameraWindowFixture f;
    const std::string device = f.StartCamera().SlavePath();
    ::testing::internal::CaptureStderr();
    app::Tvamof& w = f.Connect(1);
    const std::vector<std::string> lines = OwnLines(::testing::internal::GetCapturedStderr());

    EXPECT_EQ(lines, std::vector<std::string>{"connected to CAMSIM-01 on COM1 (" + device + ")"});
    EXPECT_EQ(w.windowTitle(), QString::fromStdString("CAMSIM-01 — " + device));
    EXPECT_EQ(w.findChild<ui::Label*>("Label8")->Caption(),
              QStringLiteral("        Camera Adjust Tool"));
    EXPECT_EQ(w.StatusBar1().PanelText(0), QStringLiteral("COM1 - 9600bps"));
    EXPECT_EQ(w.StatusBar1().PanelText(3), QStringLiteral("CAMSIM-01"));
}

// An identification with control bytes reaches the terminal, the title and panel 3 as hex,
// never as the bytes, each written alike.
TEST(Diagnostics, AnOddIdentificationCannotActOnTheTerminal) {
    testsupport::CameraWindowFixture f;
    sim::ServerOptions options;
    options.id = "CAM\x1B[31m\x07\x7F";
    const std::string device = f.StartCamera(options).SlavePath();
    ::testing::internal::CaptureStderr();
    app::Tvamof& w = f.Connect(0);
    const std::vector<std::string> lines = OwnLines(::testing::internal::GetCapturedStderr());
    const std::string shown = "CAM\\x1B[31m\\x07\\x7F";
    EXPECT_EQ(lines,
              std::vector<std::string>{"connected to " + shown + " on COM1 (" + device + ")"});
    EXPECT_EQ(w.windowTitle(), QString::fromStdString(shown + " — " + device));
    EXPECT_EQ(w.StatusBar1().PanelText(3), QString::fromStdString(shown));
}

struct ProgramRun {
    int exit_code = -1;
    QString out;
    QString err;
};

// A program started without a display: what the command line decides must not need one (Qt
// would end the program on its own when it finds no display).
ProgramRun RunProgram(const QString& program, const QStringList& arguments) {
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("DISPLAY");
    env.remove("WAYLAND_DISPLAY");
    env.remove("QT_QPA_PLATFORM");
    process.setProcessEnvironment(env);
    process.start(QStringLiteral(CAMADJUST_BIN_DIR) + "/" + program, arguments);
    ProgramRun run;
    if (process.waitForFinished(10000) && process.exitStatus() == QProcess::NormalExit) {
        run.exit_code = process.exitCode();
        run.out = QString::fromUtf8(process.readAllStandardOutput());
        run.err = QString::fromUtf8(process.readAllStandardError());
    }
    return run;
}

TEST(Diagnostics, HelpAndVersionPrintAndExitWithoutADisplay) {
    const ProgramRun help = RunProgram("camadjust", {"--help"});
    EXPECT_EQ(help.exit_code, 0);
    for (const char* needle : {"camadjust-adjust", "camadjust-debug", "camadjust-all", "--com1",
                               "CAMADJ_COM1", "CAMADJ_COM2", "README.md", "camsim --help"}) {
        EXPECT_TRUE(help.out.contains(QLatin1String(needle))) << needle;
    }
    // One version, the build's, named by every program.
    for (const char* program :
         {"camadjust", "camadjust-adjust", "camadjust-debug", "camadjust-all", "camsim"}) {
        const ProgramRun version = RunProgram(program, {"--version"});
        EXPECT_EQ(version.exit_code, 0) << program;
        EXPECT_EQ(version.out.toStdString(),
                  std::string(program) + " " + camadjust::kVersion + "\n");
    }
}

TEST(Diagnostics, AMistakeOnTheCommandLineIsOneLineAndTheUsageWithoutADisplay) {
    for (const QStringList& arguments :
         {QStringList{"--bogus"}, QStringList{"/dev/ttyUSB0", "/dev/ttyUSB1"}}) {
        const ProgramRun run = RunProgram("camadjust-adjust", arguments);
        EXPECT_EQ(run.exit_code, 2);
        EXPECT_TRUE(run.out.isEmpty());
        const QStringList lines = run.err.split('\n');
        ASSERT_GE(lines.size(), 2);
        EXPECT_TRUE(lines[0].startsWith("camadjust-adjust: ")) << lines[0].toStdString();
        EXPECT_TRUE(lines[1].startsWith("Usage: camadjust-adjust ")) << lines[1].toStdString();
    }
}

}  // namespace
