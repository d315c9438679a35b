// Reading a .dat file whole and writing one without ever losing the file it replaces.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "datfile/dat_format.h"

namespace datfile {

// A .dat file holds at most 512 lines of 32 bytes; anything past this is no data file and
// is refused rather than read for ever.
inline constexpr std::size_t kMaxInputSize = 1 << 20;

// Opens `path` read-only and reads it whole in a few reads. False, with `in` closed, when it
// cannot be opened or read, is not a regular file, or is larger than kMaxInputSize; `why`,
// if given, then says which, in English.
bool OpenDatInput(const std::string& path, DatInput& in, std::string* why = nullptr);

// Replaces the file `path` with `content` so that nothing is lost and nothing is redirected.
// `path` is opened as the shell's `>` opens it, O_CREAT included: a symbolic link is followed by
// the kernel, with its protections (fs.protected_symlinks, fs.protected_regular,
// fs.protected_fifos), and a file this user may not write is refused. The file it leads to is
// replaced by a new file renamed over it once that is written and synced, when the new file can
// carry the earlier one's owner, group, permissions, ACL and extended attributes and the earlier
// one has no other hard link; otherwise the content is written into the earlier file, whose
// content is kept aside (in a synced backup beside it, removed once the new content is synced,
// and in memory) and put back whole should the write fail. A new file gets 0666 less the umask;
// a symbolic link to nothing is refused. A device or a pipe is written as it is. The folder is
// synced after a rename. A temporary an earlier save left behind is removed, a backup it left is
// named on standard error, and so is a folder that takes no backup. On failure `why`, if given,
// says what failed, in English.
bool WriteFileReplacing(const std::string& path, const std::string& content,
                        std::string* why = nullptr);

// The backups of the earlier content that saves of `path` cut short (killed, or the power cut)
// left beside it, oldest name first: the file itself may hold part of a new content then.
std::vector<std::string> LeftBackups(const std::string& path);

}  // namespace datfile
