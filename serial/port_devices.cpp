// The COM numbers' devices (see port_devices.h).
#include "serial/port_devices.h"

namespace serial {

void PortDevices::Set(std::uint8_t port, const std::string& path) {
    // Erasing instead of storing an empty path returns the port to /dev/ttyS<n-1>, with no reason
    // kept.
    if (path.empty()) {
        given_.erase(port);
        return;
    }
    given_[port] = {path, {}};
}

void PortDevices::SetNone(std::uint8_t port, const std::string& shown, const std::string& why) {
    // The shown name goes in the path field, so Path and Label return it, as in "COM2 (auto)".
    given_[port] = {shown, why};
}

std::string PortDevices::Path(std::uint8_t port) const {
    if (const auto found = given_.find(port); found != given_.end())
        return found->second.path;
    // COM1 maps to /dev/ttyS0.
    return "/dev/ttyS" + std::to_string(static_cast<int>(port) - 1);
}

std::string PortDevices::WhyNone(std::uint8_t port) const {
    const auto found = given_.find(port);
    return found != given_.end() ? found->second.why_none : std::string();
}

std::string PortDevices::Label(std::uint8_t port) const {
    return "COM" + std::to_string(port) + " (" + Path(port) + ")";
}

}  // namespace serial
