// The probe of `auto` (see port_probe.h). Each device is opened as the tool opens a port, with
// the port's notifications on its watcher thread: nothing else runs while the probe waits.
#include "link/port_probe.h"

#include <algorithm>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <set>

#include "link/control_bytes.h"
#include "link/hex.h"
#include "link/line_trace.h"
#include "serial/comm.h"
#include "serial/end_signals.h"

namespace camlink {

namespace {

namespace fs = std::filesystem;

// How often a probe waiting for an answer looks whether an end signal has come.
constexpr std::chrono::milliseconds kSignalLook{20};

// ttyUSB2 before ttyUSB10.
bool NaturalLess(const std::string& a, const std::string& b) {
    // The stem is everything before the first digit, or the whole name when there is none. Two
    // names with the same stem and a number each compare by length first, so ttyUSB2 (7
    // characters) comes before ttyUSB10 (8). Names with different stems, or without digits,
    // compare as plain text.
    const auto digits = [](const std::string& s) { return s.find_first_of("0123456789"); };
    const std::string stem_a = a.substr(0, digits(a));
    const std::string stem_b = b.substr(0, digits(b));
    if (stem_a != stem_b || a.size() == stem_a.size() || b.size() == stem_b.size())
        return a < b;
    return std::make_pair(a.size(), a) < std::make_pair(b.size(), b);
}

// Resolves links to the real device path. On any error it returns an empty string instead of
// throwing.
std::string Canonical(const fs::path& p) {
    std::error_code error;
    const fs::path c = fs::canonical(p, error);
    return error ? std::string() : c.string();
}

// Either found, with the identification in camera, or not found, with why saying what happened.
struct Answer {
    bool found = false;
    std::string camera;
    std::string why;
};

// Opens `device` as COM1 of a port of its own and sends one ENQ. It then waits up to `wait` for an
// ACK, keeping the bytes that came before it as the identification.
Answer Probe(const std::string& device, LineTrace* trace, std::chrono::milliseconds wait) {
    const std::string label = std::string(kAutoDevice) + " (" + device + ")";
    serial::TComm comm;  // notifications on the watcher thread
    serial::PortDevices devices;
    devices.Set(1, device);
    comm.SetDevices(devices);
    std::mutex mutex;
    std::condition_variable answered;
    std::string text;  // what came before ACK
    bool acked = false;
    // Runs on the watcher thread. The trace gets every byte read. Under the lock, bytes up to the
    // first ACK go into text, and anything after that ACK in the same read is dropped. Only the
    // ACK wakes the waiting thread.
    comm.OnCommReceive = [&](serial::TComm& port, std::uint16_t size) {
        std::vector<std::uint8_t> bytes(size);
        port.Read(bytes.data(), size);
        if (trace)
            trace->Bytes(TraceDirection::kFromCamera, bytes.data(), bytes.size());
        std::lock_guard<std::mutex> lock(mutex);
        for (const std::uint8_t b : bytes) {
            if (acked)
                break;
            if (b == ACK)
                acked = true;
            else
                text.push_back(static_cast<char>(b));
        }
        if (acked)
            answered.notify_all();
    };
    try {
        // A device that cannot be opened gets no enquiry: its reason comes from the port.
        comm.Open();
    } catch (const serial::ECommError&) {
        if (trace)
            trace->PortOpenFailed(label, comm.WhyNotOpen());
        return {false, {}, comm.WhyNotOpen()};
    }
    if (trace) {
        trace->PortOpened(label);
        trace->Bytes(TraceDirection::kToCamera, &ENQ, 1);
    }
    Answer answer;
    try {
        // A failed write throws ECommError, which is caught below.
        comm.Write(&ENQ, 1);
        // An end signal (Ctrl+C while the adapters are asked) ends the wait: the program then
        // ends through its own end.
        const auto deadline = std::chrono::steady_clock::now() + wait;
        // The wait runs in slices of at most kSignalLook so an end signal is seen within about 20
        // ms. With a 500 ms wait and silence, that is about 25 wakes before the deadline breaks
        // the loop.
        std::unique_lock<std::mutex> lock(mutex);
        while (!acked && serial::EndSignal() == 0) {
            const auto now = std::chrono::steady_clock::now();
            if (now >= deadline)
                break;
            answered.wait_until(lock, std::min(deadline, now + kSignalLook));
        }
        // An ACK that came together with an end signal still counts as a camera found.
        if (!acked && serial::EndSignal() != 0) {
            answer.why = "interrupted";
        } else if (acked) {
            answer.found = true;
            // The identification is at most 16 characters, as the link keeps it.
            answer.camera = text.size() > 16 ? text.substr(text.size() - 16) : text;
        } else {
            // Silence and an answer without ACK are told apart, because the second means some
            // other device replied.
            answer.why = text.empty() ? "no answer within " + std::to_string(wait.count()) + " ms"
                                      : "answered " + PrintableText(text) +
                                            " without the acknowledgement a camera sends";
        }
    } catch (const serial::ECommError&) {
        answer.why = "cannot send the enquiry";
    }
    // Reached after a failed write too, so the port is closed on every path past a successful
    // open.
    comm.Close();
    if (trace)
        trace->PortClosed(label);
    return answer;
}

}  // namespace

// The error_code overload makes a missing folder yield no entries instead of throwing. Each by-id
// name also records its resolved target, so the /dev pass can skip adapters already listed.
// Example: a by-id link to /dev/ttyUSB0, with ttyUSB0 and ttyUSB1 in /dev, gives the by-id name,
// then /dev/ttyUSB1.
std::vector<std::string> ProbeCandidates(const ProbeFolders& folders) {
    std::vector<std::string> by_id;
    std::set<std::string> reached;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folders.by_id, error)) {
        by_id.push_back(entry.path().string());
        reached.insert(Canonical(entry.path()));
    }
    std::sort(by_id.begin(), by_id.end());
    std::vector<std::string> others;
    for (const auto& entry : fs::directory_iterator(folders.dev, error)) {
        const std::string name = entry.path().filename().string();
        // rfind with position 0 is a starts-with test, so only ttyUSB* and ttyACM* names pass.
        if ((name.rfind("ttyUSB", 0) == 0 || name.rfind("ttyACM", 0) == 0) &&
            reached.count(Canonical(entry.path())) == 0)
            others.push_back(name);
    }
    // The by-id names sort as plain text, the /dev names naturally, and the /dev names come after
    // all by-id names.
    std::sort(others.begin(), others.end(), NaturalLess);
    for (const std::string& name : others)
        by_id.push_back((fs::path(folders.dev) / name).string());
    return by_id;
}

// Interruption is reported ahead of the devices tried. An empty tried list with no interruption
// means there was no candidate at all.
std::string ProbeResult::Failure() const {
    if (!device.empty())
        return {};
    if (interrupted)
        return "the search for the camera on the USB serial adapters was interrupted";
    if (tried.empty())
        return "no USB serial adapter is plugged in (nothing under /dev/serial/by-id/, no "
               "/dev/ttyUSB* or /dev/ttyACM*)";
    std::string list;
    for (const Tried& t : tried)
        list += (list.empty() ? "" : "; ") + t.device + ": " + t.why;
    return "no camera answered on a USB serial adapter (" + list + ")";
}

ProbeResult FindCamera(const ProbeFolders& folders, LineTrace* trace,
                       const std::function<void(const std::string&)>& diagnostic,
                       std::chrono::milliseconds per_device) {
    ProbeResult result;
    // Probes one device at a time and returns at the first that answers. The rest of the list is
    // never opened.
    for (const std::string& device : ProbeCandidates(folders)) {
        const Answer answer = Probe(device, trace, per_device);
        if (answer.found) {
            result.device = device;
            result.camera = answer.camera;
            const std::string camera =
                answer.camera.empty() ? "without identification" : PrintableText(answer.camera);
            if (trace)
                trace->Event("probe", "camera " + camera + " found on " + device);
            diagnostic("camera " + camera + " found on " + device);
            return result;
        }
        result.tried.push_back({device, answer.why});
        if (trace)
            trace->Event("probe", device + ": " + answer.why);
        // The end signal is checked after the device is recorded and traced. The diagnostic line
        // for that device is skipped when the loop breaks.
        if (serial::EndSignal() != 0) {
            result.interrupted = true;
            break;
        }
        diagnostic("auto: " + device + ": " + answer.why);
    }
    if (trace)
        trace->Event("probe", result.Failure());
    return result;
}

void ResolveAuto(serial::PortDevices& devices, std::uint8_t port, LineTrace* trace,
                 const std::function<void(const std::string&)>& diagnostic,
                 const ProbeFolders& folders) {
    // Acts only when the port's path is the word auto and no reason is recorded for it. A port
    // that already carries a reason is left as it is.
    if (devices.Path(port) != kAutoDevice || !devices.WhyNone(port).empty())
        return;
    const ProbeResult found = FindCamera(folders, trace, diagnostic);
    if (found.device.empty()) {
        // The port keeps the word auto as its name, with the failure text as the reason.
        devices.SetNone(port, kAutoDevice, found.Failure());
    } else {
        devices.Set(port, found.device);
    }
}

}  // namespace camlink
