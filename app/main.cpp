// Program start: one program per window layout, chosen when the program is built
// (CAMADJUST_LAYOUT is the layout's operating mode). It reads no command line.
#include <QApplication>

#include "app/tvamof.h"
#include "ui/dialogs.h"
#include "ui/font.h"
#include "ui/qt_dialogs.h"

int main(int argc, char** argv) {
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
