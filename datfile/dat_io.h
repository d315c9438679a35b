// Reading a .dat file whole and writing one without ever losing the file it replaces.
#pragma once

#include <cstddef>
#include <string>

#include "datfile/dat_format.h"

namespace datfile {

// A .dat file holds at most 512 lines of 32 bytes; anything past this is no data file and
// is refused rather than read for ever.
inline constexpr std::size_t kMaxInputSize = 1 << 20;

// Opens `path` read-only and reads it whole in a few reads. False, with `in` closed, when it
// cannot be opened or read, is not a regular file, or is larger than kMaxInputSize; `why`,
// if given, then says which, in English.
bool OpenDatInput(const std::string& path, DatInput& in, std::string* why = nullptr);

// Writes `content` as the file `path`. An existing regular file (also one reached through a
// symbolic link, which is kept) is replaced only once the new content has been written and
// flushed beside it; on any failure the earlier file stays as it was and nothing is left
// behind. A target that is no regular file (a device, a pipe) is written in place. On failure
// `why`, if given, says what failed, in English.
bool WriteFileReplacing(const std::string& path, const std::string& content,
                        std::string* why = nullptr);

}  // namespace datfile
