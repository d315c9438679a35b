// Line settings for the camera's side of the line: raw bytes at 9600 bit/s, 8N1.
#pragma once

#include <string>

namespace sim {

// Puts a tty (or a pseudo-terminal, through either side) into raw 9600 8N1 without flow
// control. Returns false with errno set when the descriptor refuses.
bool ConfigureRawLine(int fd);

// Opens a tty for the camera and configures it as above. Returns the descriptor (non-blocking,
// close-on-exec) or -1 with `error` filled in.
int OpenCameraDevice(const std::string& path, std::string& error);

}  // namespace sim
