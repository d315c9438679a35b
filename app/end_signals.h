// Ctrl+C in the terminal, the terminal hanging up, or a plain kill end the program the way its
// own Exit does, so the port's settings are put back and its lock file removed as at every
// other way out. A second such signal ends the program at once.
#pragma once

#include <functional>

namespace app {

// From now on SIGINT, SIGTERM and SIGHUP run `end` on the event thread. Needs the application.
void EndOnSignals(std::function<void()> end);
// The signal that asked the program to end, 0 when none did.
int EndingSignal();

}  // namespace app
