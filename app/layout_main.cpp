// main() of each of the four programs: all they differ in is the layout's operating mode and
// their name, given by the build (CAMADJUST_LAYOUT, CAMADJUST_PROGRAM). Everything else is
// compiled once, in the app library.
#include "app/program.h"

int main(int argc, char** argv) {
    return app::RunProgram(CAMADJUST_LAYOUT, CAMADJUST_PROGRAM, argc, argv);
}
