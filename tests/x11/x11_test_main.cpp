// Test main for the checks on a real X11 desktop: a virtual X server with a window manager of
// its own (X11Session), the xcb platform, and the application set up as the programs set it up.
// Listing the tests (the build does it) needs no display.
//
// --desktop-font=POINTS gives the desktop the font size an operator may have chosen: the
// application runs under qt6ct's platform theme (as under KDE or LXQt, whose settings reach Qt
// programs the same way) configured, in a folder of the test's own, for DejaVu Sans at POINTS.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "app/program.h"
#include "tests/support/qt_checks.h"
#include "tests/x11/x11_session.h"
#include "ui/font.h"

namespace {

// A qt6ct configuration of its own, removed with the test.
class DesktopFont {
  public:
    explicit DesktopFont(const std::string& points) {
        if (!folder_.isValid())
            return;
        QDir(folder_.path()).mkpath(QStringLiteral("qt6ct"));
        QFile conf(folder_.filePath(QStringLiteral("qt6ct/qt6ct.conf")));
        if (!conf.open(QIODevice::WriteOnly))
            return;
        const QByteArray font = "\"DejaVu Sans," + QByteArray::fromStdString(points) +
                                ",-1,5,400,0,0,0,0,0,0,0,0,0,0,1\"";
        conf.write("[Appearance]\nstyle=Fusion\n[Fonts]\ngeneral=" + font + "\nfixed=" + font +
                   "\n");
        qputenv("XDG_CONFIG_HOME", folder_.path().toLocal8Bit());
        qputenv("QT_QPA_PLATFORMTHEME", "qt6ct");
    }

  private:
    QTemporaryDir folder_;
};

}  // namespace

int main(int argc, char** argv) {
    bool listing = false;
    std::string desktop_font;
    for (int i = 1; i < argc; ++i) {
        listing = listing || std::strcmp(argv[i], "--gtest_list_tests") == 0;
        if (std::strncmp(argv[i], "--desktop-font=", 15) == 0)
            desktop_font = argv[i] + 15;
    }
    ::testing::InitGoogleTest(&argc, argv);
    if (listing)
        return RUN_ALL_TESTS();
    std::unique_ptr<DesktopFont> font;
    if (!desktop_font.empty())
        font = std::make_unique<DesktopFont>(desktop_font);

    testsupport::X11Session session;
    if (session.Display().empty()) {
        std::fprintf(stderr, "x11_tests: Xvfb did not start (scripts/install-deps installs it)\n");
        return 1;
    }
    qputenv("QT_QPA_PLATFORM", "xcb");
    ui::KeepDesktopLookOut();
    QApplication application(argc, argv);
    app::SetUpApplication(application);
    ::testing::UnitTest::GetInstance()->listeners().Append(new testsupport::QtChecks);
    const int result = RUN_ALL_TESTS();
    return result != 0 || QTest::currentTestFailed() ? 1 : 0;
}
