// Which device each "COM" + number stands for. The front ends fill it once, at start, from
// their command line and the environment; the port itself reads neither. A port without a
// device of its own is /dev/ttyS<n-1>, the PC's own serial port of that number. A port may
// also stand for no device at all, with the reason (`auto` found no camera): opening it then
// fails with that reason.
#pragma once

#include <cstdint>
#include <map>
#include <string>

namespace serial {

class PortDevices {
  public:
    // COM<port> is `path`; an empty path leaves the port at its default.
    void Set(std::uint8_t port, const std::string& path);
    // COM<port> stands for no device: `shown` names it in labels ("auto"), `why` says why.
    void SetNone(std::uint8_t port, const std::string& shown, const std::string& why);

    // The device COM<port> opens, or what stands in its place when it has none.
    std::string Path(std::uint8_t port) const;
    // Why COM<port> has no device; empty when it has one.
    std::string WhyNone(std::uint8_t port) const;
    // "COM1 (/dev/ttyUSB0)": the port and the device it stands for.
    std::string Label(std::uint8_t port) const;

  private:
    struct Entry {
        std::string path;
        std::string why_none;
    };
    std::map<std::uint8_t, Entry> given_;
};

}  // namespace serial
