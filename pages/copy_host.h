// What the copies between camera and file need of the main window beyond what every page
// needs: which page is on show, the page control, the camera reset, and the block frame send.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace pages {

class CopyHost {
  public:
    virtual ~CopyHost() = default;

    virtual int ActivePage() const = 0;
    virtual void SetPageControlEnabled(bool enabled) = 0;
    // The window's Reset button: sends the reset command when nothing else runs.
    virtual void CameraResetClick() = 0;
    // Block frames: BeginBlock takes the line like a command (false, with "Busy" shown, when
    // a command is in flight); WriteBlock writes the frame, its first `first_write` bytes in
    // one write and the rest in a second.
    virtual bool BeginBlock() = 0;
    virtual void WriteBlock(const std::vector<std::uint8_t>& frame, std::size_t first_write) = 0;
    // One line in English for the technician's terminal: why a file could not be read or
    // written. Nothing by default.
    virtual void Diagnostic(const std::string& /*line*/) {}
};

}  // namespace pages
