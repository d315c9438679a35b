// What the four programs run: the window in one layout, or the answer to the command line.
#pragma once

namespace app {

// Runs the program named `program` with the window in the layout of operating mode `mode`
// (app/layout.h) and returns its exit status.
int RunProgram(int mode, const char* program, int argc, char** argv);

}  // namespace app
