// The smallest client that carries out the tool's command exchange: one thread, blocking
// reads with a deadline, no notifications and no state machine. It is the yardstick the link
// layer's rate is measured against.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "link/frame.h"

namespace bench {

class MinimalClient {
  public:
    // Opens the camera's line raw at 9600 8N1; throws std::runtime_error when it cannot.
    explicit MinimalClient(const std::string& path);
    ~MinimalClient();
    MinimalClient(const MinimalClient&) = delete;
    MinimalClient& operator=(const MinimalClient&) = delete;

    // ENQ, then the identification text up to the camera's ACK; returns the text.
    std::string Connect();

    // Sends the finished command frame, reads the camera's ACK and its reply frame, checks
    // ETX and the CRC and acknowledges it. Returns the reply's status byte; throws
    // std::runtime_error on a malformed answer or when the camera stays silent.
    std::uint8_t Exchange(const camlink::CommandFrame& frame);

  private:
    void WriteAll(const std::uint8_t* bytes, std::size_t n);
    void ReadExact(std::uint8_t* bytes, std::size_t n);

    int fd_ = -1;
};

}  // namespace bench
