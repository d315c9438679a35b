// What the four programs run: the window in one layout, or the answer to the command line.
#pragma once

class QApplication;

namespace app {

// What every program gives its application before the window is built: names, font, style,
// palette and icon. ui::KeepDesktopLookOut() comes before the application is made.
void SetUpApplication(QApplication& application);

// Runs the program named `program` with the window in the layout of operating mode `mode`
// (app/layout.h) and returns its exit status.
int RunProgram(int mode, const char* program, int argc, char** argv);

}  // namespace app
