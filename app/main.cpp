// Program start: one program per window layout, chosen when the program is built
// (CAMADJUST_LAYOUT is the layout's operating mode). Of the command line it reads only
// --help and --version, before Qt starts, so they work without a display.
#include <QApplication>

#include <cstdio>

#include "app/tvamof.h"
#include "app/usage.h"
#include "ui/dialogs.h"
#include "ui/font.h"
#include "ui/qt_dialogs.h"

int main(int argc, char** argv) {
    if (const auto reply = app::CommandLineReply({argv + 1, argv + argc})) {
        std::fputs(reply->c_str(), stdout);
        return 0;
    }
    QApplication application(argc, argv);
    QApplication::setApplicationName(QString::fromUtf16(ui::kApplicationTitle));
    QApplication::setApplicationDisplayName(QString::fromUtf16(ui::kApplicationTitle));
    ui::ApplyApplicationFont(application);
    ui::QtDialogs dialogs(nullptr);
    app::Tvamof vamof(CAMADJUST_LAYOUT, dialogs);
    // Giving up on the connection while the window was being built (inside the open-error
    // box of COM1) has ended the program already.
    if (vamof.Ended())
        return 0;
    vamof.show();
    return QApplication::exec();
}
