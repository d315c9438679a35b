// Opening a file the program writes as it runs (the line trace, the station's log) so that the
// open itself never waits and never makes the program's terminal: a FIFO nobody reads is
// refused at once rather than waited on, as a service engineer's `--trace /tmp/fifo` with no
// reader yet would otherwise hang the window before it is shown.
#pragma once

#include <string>

namespace camlink {

// Opens `path` for writing, created 0666 less the umask, with `flags` added (O_APPEND, O_TRUNC).
// The descriptor stays non-blocking: a FIFO or terminal that is full makes a write fail with
// EAGAIN rather than wait. -1 when it cannot be opened, with `why` in a few words (the
// system's, or "a FIFO nobody reads").
int OpenOutputFile(const std::string& path, int flags, std::string* why);

}  // namespace camlink
