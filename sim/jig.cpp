/*
 * Builds a list of cameras from a jig file and plays them on the line from a thread of its own.
 * Each non-blank line gives a gap, a stay and options laid over camsim's own, and a bad option or
 * EEPROM file fails the whole jig. Run takes the cameras in order: the jig stays empty for the
 * gap, the camera is put on the server and polled until the tool is done, the stay passes, then
 * TakeOff saves it. Stop sets a flag under the mutex, wakes any wait, joins and reports whether
 * every save worked.
 */
#include "sim/jig.h"

#include <cctype>
#include <fstream>
#include <sstream>
#include <utility>

namespace sim {

namespace {

using std::chrono::milliseconds;

// The longest gap or stay a line may give: an hour.
constexpr long kLongestMs = 3'600'000;
// How often the jig looks whether the tool is done with the camera on it.
constexpr milliseconds kLook{10};

// Words separated by blanks; a "quoted" word may hold blanks; # begins a comment.
bool SplitWords(const std::string& line, std::vector<std::string>& words) {
    // For `0.5 2 --id "A B" # note` the words are 0.5, 2, --id and A B. A quote inside an unquoted
    // word is kept as part of that word; an unclosed quote fails the line.
    std::size_t i = 0;
    while (i < line.size()) {
        if (std::isspace(static_cast<unsigned char>(line[i]))) {
            ++i;
        } else if (line[i] == '#') {
            break;
        } else if (line[i] == '"') {
            const std::size_t end = line.find('"', i + 1);
            if (end == std::string::npos)
                return false;
            words.push_back(line.substr(i + 1, end - i - 1));
            i = end + 1;
        } else {
            std::size_t end = i;
            while (end < line.size() && !std::isspace(static_cast<unsigned char>(line[end])))
                ++end;
            words.push_back(line.substr(i, end - i));
            i = end;
        }
    }
    return true;
}

// Seconds as "2" or "0.5", to the millisecond.
bool ParseSeconds(const std::string& text, milliseconds& out) {
    // Digits build a count and the scale-up follows. "0.5" reads 5 with one decimal and becomes
    // 500, while "2" has none and becomes 2000. A fourth decimal, a second point or any other
    // character fails.
    long ms = 0;
    int decimals = -1;  // digits after the point; -1 before it
    for (const char c : text) {
        if (c == '.' && decimals < 0) {
            decimals = 0;
        } else if (std::isdigit(static_cast<unsigned char>(c)) && decimals < 3) {
            ms = ms * 10 + (c - '0');
            decimals += decimals >= 0;
            // Checked inside the loop as well, so a long string of digits is refused before ms can
            // overflow.
            if (ms > kLongestMs)
                return false;
        } else {
            return false;
        }
    }
    // ".5" passes as 500 ms, but an empty text, "." and "2." do not.
    if (text.empty() || text == "." || text.back() == '.')
        return false;
    for (int d = decimals < 0 ? 0 : decimals; d < 3; ++d)
        ms *= 10;
    if (ms > kLongestMs)
        return false;
    out = milliseconds(ms);
    return true;
}

}  // namespace

std::string ParseJig(const std::string& text, const CamsimOptions& defaults,
                     std::vector<JigCamera>& cameras) {
    std::istringstream lines(text);
    std::string line;
    for (int number = 1; std::getline(lines, line); ++number) {
        const std::string at = "line " + std::to_string(number) + ": ";
        std::vector<std::string> words;
        if (!SplitWords(line, words))
            return at + "a quote is not closed";
        if (words.empty())
            continue;
        JigCamera camera{.start = CameraStart(defaults)};
        if (words.size() < 2 || !ParseSeconds(words[0], camera.gap) ||
            !ParseSeconds(words[1], camera.stay))
            return at + "give GAP and STAY in seconds (e.g. 0.5 2) before the options";
        // Each line starts from camsim's own options with held cleared, so --held holds only for
        // the line that gives it.
        CamsimOptions options = defaults;
        options.held = false;
        const std::string error = ParseJigCameraOptions({words.begin() + 2, words.end()}, options);
        if (!error.empty())
            return at + error.substr(error.find(": ") + 2);
        camera.start = CameraStart(std::move(options));
        // Loading here reports a missing or bad EEPROM file with its line number before any camera
        // runs.
        if (const std::string load_error = camera.start.Load(); !load_error.empty())
            return at + load_error;
        cameras.push_back(std::move(camera));
    }
    if (cameras.empty())
        return "no camera comes: every line is empty or a comment";
    return {};
}

std::string ReadJig(const std::string& path, const CamsimOptions& defaults,
                    std::vector<JigCamera>& cameras) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return "cannot read the jig file " + path;
    std::ostringstream text;
    text << in.rdbuf();
    const std::string error = ParseJig(text.str(), defaults, cameras);
    return error.empty() ? error : path + ": " + error;
}

Jig::Jig(CameraServer& server, std::vector<JigCamera> cameras,
         std::function<void(const std::string&)> said, DonePredicate done)
    : server_(server),
      cameras_(std::move(cameras)),
      said_(std::move(said)),
      done_(std::move(done)) {
    // The line shows an empty jig from the start, held as the first camera asks. The thread starts
    // last, once every member it uses is set.
    server_.SetEmpty(true, !cameras_.empty() && cameras_[0].start.options().held);
    thread_ = std::thread([this] { Run(); });
}

Jig::~Jig() {
    Stop();
}

bool Jig::Stop() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Set under the mutex so Wait's predicate sees it, and the notify ends a gap or stay
        // early. The joinable check lets Stop and the destructor both run.
        stop_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable())
        thread_.join();
    return saved_all_;
}

bool Jig::Stopping() {
    std::lock_guard<std::mutex> lock(mutex_);
    return stop_;
}

bool Jig::Wait(milliseconds d) {
    std::unique_lock<std::mutex> lock(mutex_);
    // True when Stop ended the wait, false when the whole time passed.
    return wake_.wait_for(lock, d, [this] { return stop_; });
}

void Jig::Run() {
    for (std::size_t i = 0; i < cameras_.size(); ++i) {
        const JigCamera& c = cameras_[i];
        const std::string name = "camera " + std::to_string(i + 1);
        server_.SetEmpty(true, c.start.options().held);
        if (Wait(c.gap))
            return;
        server_.PutCamera(c.start.options().id, [&c](Camera& camera) { c.start.Prepare(camera); });
        server_.SetEmpty(false);
        said_(name + " comes");
        // The tool is done with it when it only asks whether a camera is there.
        bool done = false;
        // Waiting in kLook slices lets a stop be noticed within about 10 ms even while the tool
        // keeps the camera busy.
        while (!done && !Stopping()) {
            done = server_.WaitFor(
                [this, i] {
                    return done_ ? done_(i)
                                 : server_.Access([](const Camera& k) { return k.ToolDone(); });
                },
                kLook);
        }
        // The stay is waited only when the tool finished. A stop takes the camera off at once, and
        // it is still saved.
        if (done)
            Wait(c.stay);
        TakeOff(i);
        if (Stopping())
            return;
    }
    server_.SetEmpty(true, false);
    said_("every camera has come and gone; the jig stays empty");
}

void Jig::TakeOff(std::size_t i) {
    const JigCamera& c = cameras_[i];
    // While this camera is saved, the line already shows the next camera's held state; after the
    // last camera the jig is empty and not held.
    const bool held_next = i + 1 < cameras_.size() && cameras_[i + 1].start.options().held;
    server_.SetEmpty(true, held_next);
    const std::string errors =
        server_.Access([&c](const Camera& camera) { return c.start.Save(camera); });
    said_("camera " + std::to_string(i + 1) + " goes");
    if (!errors.empty()) {
        // One failed save is enough for Stop to return false.
        saved_all_ = false;
        said_(errors);
    }
}

}  // namespace sim
