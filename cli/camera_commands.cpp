// identify, read, write, verify and station: each connects to the camera on the port, runs its
// copy through the session, and reports it (progress, error line, JSON, log row).
#include "cli/camera_commands.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <QSocketNotifier>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <optional>
#include <set>

#include "cli/report.h"
#include "cli/session.h"
#include "copies/eeprom_copy.h"
#include "datfile/dat_format.h"
#include "datfile/dat_io.h"
#include "link/hex.h"
#include "link/line_trace.h"
#include "serial/comm.h"

namespace cli {

namespace {

using std::chrono::milliseconds;
using Result = Session::Result;

// The window waits 3 s for the camera on a port; a camera just reset may take longer to come
// back; a station asks whether a camera is there once a second and takes it for gone when
// three questions in a row go unanswered.
constexpr milliseconds kConnectWait{3000};
// Used both by a verify's reconnect after the reset and by a station after a plain block write.
constexpr milliseconds kAfterResetWait{10000};
constexpr milliseconds kPollPeriod{1000};
constexpr int kPollsUnansweredForGone = 3;

// Self-pipe: the handler writes one byte to this end, and a notifier on the read end wakes the
// event loop. g_signal keeps the number for the 128+n exit status.
int g_signal_write = -1;
volatile sig_atomic_t g_signal = 0;

// Only signal-safe calls are made. errno is saved and restored because write may change it under
// the interrupted code. A failed write on the non-blocking pipe is ignored, because a full pipe
// already holds a wake-up.
void OnSignal(int number) {
    const int saved = errno;
    g_signal = number;
    const char b = 's';
    (void)!write(g_signal_write, &b, 1);
    errno = saved;
}

// Any device other than the MPU's is named as the DSP EEPROM.
std::string EepromName(const copies::Eeprom& e) {
    return e.device == copies::kMpuEeprom.device ? "MPU EEPROM" : "DSP EEPROM";
}

// What the file's loaded lines name as their device, when they all name one EEPROM.
std::optional<copies::Eeprom> FileEeprom(const std::string& bytes) {
    // The set collapses repeats: one device on every loaded line leaves one entry, while a file
    // mixing devices, or loading no line, leaves a size other than 1 and yields no answer.
    std::set<int> devices;
    datfile::DatInput in;
    in.bytes = bytes;
    std::string line;
    datfile::Image image{};
    datfile::DatLoadImage(in, line, image, [&](const datfile::LoadedLine& l) {
        if (l.result == datfile::LoadResult::kLoaded)
            devices.insert(camlink::HexPairToByte(&(*l.text)[2]));
    });
    if (devices.size() != 1)
        return std::nullopt;
    if (*devices.begin() == copies::kMpuEeprom.device)
        return copies::kMpuEeprom;
    if (*devices.begin() == copies::kDspEeprom.device)
        return copies::kDspEeprom;
    return std::nullopt;
}

// The words the block copy takes from the file, by address (a later line wins).
std::map<std::uint16_t, std::uint16_t> ImageWords(const std::string& bytes, datfile::Image& image) {
    // The map keeps addresses in ascending order. LoadFile relies on begin() being the lowest
    // address, and VerifyCamera relies on reading them in that order.
    std::map<std::uint16_t, std::uint16_t> words;
    datfile::DatInput in;
    in.bytes = bytes;
    std::string line;
    datfile::DatLoadImage(in, line, image, [&](const datfile::LoadedLine& l) {
        if (l.result == datfile::LoadResult::kLoaded)
            words[l.address] = l.word;
    });
    return words;
}

// What a line-by-line copy of the file sends: the lines, those of them that write an EEPROM
// word, and the empty line it would stop at with lines after it (0: none).
struct LineCopy {
    int lines = 0;
    int writes = 0;
    std::size_t stops_at = 0;
};
LineCopy DryLineCopy(const std::string& bytes) {
    datfile::DatInput in;
    in.bytes = bytes;
    in.open = true;
    std::string line;
    datfile::Payload payload{};
    LineCopy copy;
    while (datfile::DatReadLine(in, line, payload) == 1) {
        ++copy.lines;
        copy.writes += payload[0] == 0x21 && (payload[1] == copies::kDspEeprom.device ||
                                              payload[1] == copies::kMpuEeprom.device);
    }
    // Set only when reading ended on an empty line with the input still open and more lines after
    // it.
    if (in.open && datfile::LinesFollow(in))
        copy.stops_at = datfile::LineNumber(in);
    return copy;
}

// Whether the shell's ">" could write the file: an existing file must be writable, a new one
// needs a folder it may be created in. Told before a read of the camera, not after it.
bool OutputWritable(const std::string& path, std::string& why) {
    // For an existing file only its write permission counts. For a new one the folder comes from
    // the path: "out.dat" gives ".", "/out.dat" gives "/", "a/b/out.dat" gives "a/b". The folder
    // needs write and search permission.
    if (access(path.c_str(), F_OK) == 0) {
        if (access(path.c_str(), W_OK) == 0)
            return true;
        why = "cannot write " + path + ": " + std::strerror(errno);
        return false;
    }
    const std::size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "."
                               : slash == 0               ? "/"
                                                          : path.substr(0, slash);
    if (access(folder.c_str(), W_OK | X_OK) == 0)
        return true;
    why = "cannot create " + path + ": " + std::strerror(errno);
    return false;
}

// Values outside the switch are named as lost.
const char* ResultName(Result r) {
    switch (r) {
        case Result::kDone:
            return "ok";
        case Result::kRefused:
            return "refused";
        case Result::kNoCamera:
            return "no-camera";
        case Result::kLost:
            return "lost";
        case Result::kInterrupted:
            return "interrupted";
    }
    return "lost";
}

// An interrupted run exits with 128 plus the signal's number, as a shell reports it: SIGINT (2)
// gives 130.
int StatusOf(Result r) {
    switch (r) {
        case Result::kDone:
            return kExitDone;
        case Result::kRefused:
            return kExitProblems;
        case Result::kNoCamera:
        case Result::kLost:
            return kExitNoCamera;
        case Result::kInterrupted:
            return 128 + static_cast<int>(g_signal);
    }
    return kExitNoCamera;
}

// One run of camadjust-cli against the camera on the port.
class CameraRun {
  public:
    // The port is the device path of port 1, and the session writes to the same trace as the run.
    CameraRun(const Options& o, camlink::LineTrace* trace)
        : o_(o), port_(serial::TComm::DevicePath(1)), trace_(trace), session_(trace) {}

    int Run();

  private:
    int Identify();
    int Read();
    int Write();
    int Verify();
    int Station();

    // The file of write, verify and station, read once; false (the error said) when it
    // cannot be read or would set no word.
    bool LoadFile(bool for_writing);
    // Connects for `record`; false (the error said, the record finished) when no camera.
    bool Connect(Record& record, milliseconds wait);
    // Writes the file to the camera connected, and verifies it when asked.
    Result WriteCamera(Record& record, bool verify);
    Result VerifyCamera(Record& record);
    // Ends the record (the error line is the caller's): the JSON object, the log row. False,
    // said in one line, when the log cannot be written.
    bool Report(Record& record, Result result, std::chrono::steady_clock::time_point start);
    Record NewRecord(const std::string& operation, const std::string& file);
    std::string Where() const;
    void InstallSignals();
    // Whether a camera answers, asked once. The question takes at least kPollPeriod, also
    // when the camera answers at once if `whole_period`.
    Result Poll(bool whole_period);
    // A line in the line trace, when one is written: the copy `what` of `file` has started or
    // ended (`how`), worded as the window's copies word theirs.
    void TraceCopy(const std::string& what, const std::string& file, const std::string& how);

    // A reference: the options must outlive the run, which RunCameraCommand ensures by holding
    // both for one call.
    const Options& o_;
    std::string port_;
    camlink::LineTrace* trace_;
    Session session_;
    std::unique_ptr<QSocketNotifier> signals_;
    // Empty until LoadFile or a successful Read fills it; NewRecord hashes it when it is not
    // empty.
    std::string file_bytes_;
    copies::Eeprom eeprom_ = copies::kDspEeprom;
    // Index into copies::kBlockTypes, set by LoadFile from the --block name.
    int block_type_ = copies::kDefaultBlockType;
    // Filled by ImageWords from the file; the block copy is built from it.
    datfile::Image image_{};
    std::map<std::uint16_t, std::uint16_t> file_words_;
    // Set by Report when a log row cannot be appended; Station turns it into a file-error exit
    // after its loop.
    bool log_failed_ = false;
};

// Signals are installed before any command runs, so each can be interrupted. Any command other
// than the four named falls through to Station.
int CameraRun::Run() {
    InstallSignals();
    if (o_.command == "identify")
        return Identify();
    if (o_.command == "read")
        return Read();
    if (o_.command == "write")
        return Write();
    if (o_.command == "verify")
        return Verify();
    return Station();
}

// If the pipe cannot be made, no handler is installed and SIGINT and SIGTERM keep their default
// action.
void CameraRun::InstallSignals() {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    g_signal_write = fds[1];
    struct sigaction sa {};
    sa.sa_handler = OnSignal;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
    signals_ = std::make_unique<QSocketNotifier>(fds[0], QSocketNotifier::Read);
    QObject::connect(signals_.get(), &QSocketNotifier::activated, [this, fd = fds[0]] {
        char b[16];
        // The read end is non-blocking, so this drains every pending byte and stops when the pipe
        // is empty; several signals make one interruption.
        while (read(fd, b, sizeof b) > 0) {
        }
        // The station's notice is printed only for the first interruption.
        if (!session_.Interrupted() && o_.command == "station")
            std::fprintf(stderr,
                         "camadjust-cli: %s: stopping; a camera being written is finished "
                         "first\n",
                         port_.c_str());
        session_.Interrupt();
    });
}

std::string CameraRun::Where() const {
    return session_.CameraId().empty()
               ? port_
               : port_ + ": camera \"" + camlink::PrintableText(session_.CameraId()) + "\"";
}

// For a read, nothing is loaded yet when its record is made, so Read sets the checksum once the
// file has been written.
Record CameraRun::NewRecord(const std::string& operation, const std::string& file) {
    Record r;
    r.time = IsoTime(std::chrono::system_clock::now());
    r.port = port_;
    r.operation = operation;
    r.file = file;
    // Of the file read; a read's file has its checksum once it is written.
    if (!file_bytes_.empty())
        r.sha256 = Sha256Hex(file_bytes_);
    return r;
}

// A result the caller already set, such as "file-error" or "mismatch", is kept; otherwise it comes
// from the session's result. The JSON object is flushed per record, so a consumer of a station's
// output sees each camera as it ends.
bool CameraRun::Report(Record& r, Result result, std::chrono::steady_clock::time_point start) {
    r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    r.camera = session_.CameraId();
    if (r.result.empty())
        r.result = ResultName(result);
    if (o_.json) {
        std::fputs(JsonObject(r).c_str(), stdout);
        std::fflush(stdout);
    }
    if (o_.log.empty())
        return true;
    std::string why;
    if (AppendToFile(o_.log, CsvRow(r), &why))
        return true;
    Error(o_.log, "cannot append the log row: " + why);
    log_failed_ = true;
    return false;
}

// On failure the record is reported here, so callers only return the exit status.
bool CameraRun::Connect(Record& record, milliseconds wait) {
    const auto start = std::chrono::steady_clock::now();
    const Result r = session_.Connect(wait);
    if (r == Result::kDone)
        return true;
    record.message = session_.Problem();
    Error(port_, session_.Problem());
    Report(record, r, start);
    return false;
}

int CameraRun::Identify() {
    Record record = NewRecord("identify", {});
    const auto start = std::chrono::steady_clock::now();
    if (!Connect(record, kConnectWait))
        return kExitNoCamera;
    // With --json the identification is carried by the record's camera field instead.
    if (!o_.json)
        std::printf("%s\n", camlink::PrintableText(session_.CameraId()).c_str());
    return Report(record, Result::kDone, start) ? kExitDone : kExitFileError;
}

int CameraRun::Read() {
    eeprom_ = o_.eeprom == "mpu" ? copies::kMpuEeprom : copies::kDspEeprom;
    Record record = NewRecord("read", o_.output);
    const auto start = std::chrono::steady_clock::now();
    // The output is checked before connecting, so a camera is never read for a file that cannot be
    // written.
    if (std::string why; !OutputWritable(o_.output, why)) {
        Error({}, why + "; the camera was not read");
        return kExitFileError;
    }
    if (!Connect(record, kConnectWait))
        return kExitNoCamera;
    Progress progress("read " + EepromName(eeprom_), copies::kWordsRead, "words");
    // The callback refers to the local progress, so it is cleared right after the read, before
    // progress goes out of scope.
    session_.OnProgress = [&](int done) { progress.Update(done); };
    const char* copy = copies::CameraToPcCopy(eeprom_);
    TraceCopy(copy, o_.output, copies::kCopyStarted);
    copies::ReadBack table{};
    const Result r = session_.ReadEeprom(eeprom_, table);
    session_.OnProgress = nullptr;
    if (r != Result::kDone) {
        TraceCopy(copy, o_.output, copies::FileNotWritten(session_.Problem()));
        record.message = session_.Problem();
        Error(Where() + ": address " + camlink::WordToHex(session_.LastAddress()),
              session_.Problem() + "; " + o_.output + " left as it was");
        Report(record, r, start);
        return StatusOf(r);
    }
    const std::string text = copies::ReadBackText(eeprom_, table);
    std::string why;
    const bool written = datfile::WriteFileReplacing(o_.output, text, &why);
    TraceCopy(copy, o_.output,
              written ? std::string(copies::kFileWritten) : copies::FileNotWritten(why));
    if (!written) {
        // Set ahead of Report, so the record does not take "ok" from the session's successful
        // result.
        record.result = "file-error";
        record.message = why;
        Error({}, why);
        Report(record, r, start);
        return kExitFileError;
    }
    progress.Finish(std::to_string(copies::kWordsRead) + " words read, " +
                    std::to_string(eeprom_.words_in_file) + " lines written to " + o_.output);
    // Kept, so the record's checksum is that of the text just written.
    file_bytes_ = text;
    record.sha256 = Sha256Hex(text);
    record.words = eeprom_.words_in_file;
    return Report(record, r, start) ? kExitDone : kExitFileError;
}

// The file is always o_.args[0]. Without --eeprom the EEPROM is the one the file's lines name, or
// the DSP when they name none or several. With --eeprom the option wins, with a warning when the
// file names the other one.
bool CameraRun::LoadFile(bool for_writing) {
    const std::string& path = o_.args[0];
    datfile::DatInput in;
    std::string why;
    if (!datfile::OpenDatInput(path, in, &why)) {
        Error({}, why);
        return false;
    }
    file_bytes_ = std::move(in.bytes);
    const std::optional<copies::Eeprom> named = FileEeprom(file_bytes_);
    if (o_.eeprom.empty()) {
        eeprom_ = named.value_or(copies::kDspEeprom);
    } else {
        eeprom_ = o_.eeprom == "mpu" ? copies::kMpuEeprom : copies::kDspEeprom;
        if (named && named->device != eeprom_.device) {
            std::fprintf(
                stderr,
                "camadjust-cli: %s: warning: its lines name the %s; using the %s as asked\n",
                path.c_str(), EepromName(*named).c_str(), EepromName(eeprom_).c_str());
        }
    }
    // A --block value matching none of the three names leaves the default block type.
    for (int i = 0; i < 3; ++i) {
        if (o_.block == copies::kBlockTypes[i].name)
            block_type_ = i;
    }
    // Starts the image from zero, so words the file does not set go out as 0 in a block copy.
    image_.fill(0);
    file_words_ = ImageWords(file_bytes_, image_);
    // A line-by-line write is checked only by its dry run; the block checks below do not apply to
    // it.
    if (for_writing && o_.lines) {
        const LineCopy copy = DryLineCopy(file_bytes_);
        if (copy.stops_at != 0) {
            Error(path, "the copy would stop at the empty line " + std::to_string(copy.stops_at) +
                            " and leave the lines after it unsent; nothing sent");
            return false;
        }
        if (copy.writes == 0) {
            Error(path, "no line writes an EEPROM word (21 0C or 21 40); nothing sent");
            return false;
        }
        return true;
    }
    // A block write needs at least one word inside its block; a verify only needs one address
    // below 512. For example, with a 256-word block and a file whose lowest address is 0100,
    // nothing is sent and the message names block 0000-00FF.
    const std::size_t block_words = for_writing ? copies::kBlockTypes[block_type_].words : 512;
    const bool sets_a_word = !file_words_.empty() && file_words_.begin()->first < block_words;
    if (!sets_a_word) {
        Error(path, for_writing
                        ? "sets no word of the " + EepromName(eeprom_) + "'s block 0000-" +
                              camlink::WordToHex(static_cast<std::uint16_t>(block_words - 1)) +
                              "; nothing sent"
                        : "sets no word; nothing to verify");
        return false;
    }
    return true;
}

Result CameraRun::WriteCamera(Record& record, bool verify) {
    Result r;
    const std::string& file = o_.args[0];
    const char* copy = o_.lines ? copies::kLineByLineCopy : copies::BlockCopyTo(eeprom_);
    TraceCopy(copy, file, copies::kCopyStarted);
    // In line mode the progress total is the dry run's line count, and the record's word count is
    // the number of lines sent.
    if (o_.lines) {
        datfile::DatInput in;
        in.bytes = file_bytes_;
        in.open = true;
        Progress progress("write " + o_.args[0] + " line by line", DryLineCopy(file_bytes_).lines,
                          "lines");
        session_.OnProgress = [&](int done) { progress.Update(done); };
        int sent = 0;
        r = session_.WriteLines(in, sent);
        session_.OnProgress = nullptr;
        record.words = sent;
        if (r == Result::kDone)
            progress.Finish(std::to_string(sent) + " lines written");
    } else {
        const std::size_t words = copies::kBlockTypes[block_type_].words;
        Progress progress("write " + EepromName(eeprom_), 1, "block");
        r = session_.WriteBlock(copies::BlockCopy(eeprom_, block_type_, image_));
        // The block's word count is recorded whether or not the write went through.
        record.words = static_cast<int>(words);
        if (r == Result::kDone)
            progress.Finish(std::to_string(words) + " words in one block, camera reset");
    }
    if (r != Result::kDone) {
        TraceCopy(copy, file, copies::CopyStopped(session_.Problem()));
        record.message = session_.Problem();
        Error(Where(), session_.Problem());
        return r;
    }
    TraceCopy(copy, file, o_.lines ? copies::kEveryLineWritten : copies::kBlockTaken);
    if (!verify)
        return r;
    // The camera was reset: it answers again once it has started.
    const Result back = session_.Connect(kAfterResetWait);
    if (back != Result::kDone) {
        record.message = "after the reset: " + session_.Problem();
        Error(Where(), record.message);
        // A camera that was there before the write and does not come back counts as lost, not as
        // absent.
        return back == Result::kNoCamera ? Result::kLost : back;
    }
    return VerifyCamera(record);
}

Result CameraRun::VerifyCamera(Record& record) {
    std::vector<std::uint16_t> addresses;
    for (const auto& [address, word] : file_words_)
        addresses.push_back(address);
    Progress progress("verify " + EepromName(eeprom_), static_cast<int>(addresses.size()), "words");
    session_.OnProgress = [&](int done) { progress.Update(done); };
    const std::string copy = "verify of the " + EepromName(eeprom_) + " against";
    TraceCopy(copy, o_.args[0], copies::kCopyStarted);
    std::vector<std::uint16_t> words;
    // The words come back in the order of the addresses, which is ascending, as the map holds
    // them.
    const Result r = session_.ReadWords(eeprom_.device, addresses, words);
    session_.OnProgress = nullptr;
    if (r != Result::kDone) {
        TraceCopy(copy, o_.args[0], copies::CopyStopped(session_.Problem()));
        record.message = session_.Problem();
        Error(Where() + ": address " + camlink::WordToHex(session_.LastAddress()),
              session_.Problem());
        return r;
    }
    for (std::size_t i = 0; i < addresses.size(); ++i) {
        // Each address came from file_words_, so this lookup never adds an entry.
        const std::uint16_t expected = file_words_[addresses[i]];
        if (words[i] != expected)
            record.differences.push_back({eeprom_.device, addresses[i], words[i], expected});
    }
    // The difference lines go to stdout only without --json; with it they are in the record.
    if (!o_.json) {
        for (const Difference& d : record.differences) {
            std::printf("%s %s camera %s file %s\n", camlink::ByteToHex(d.device).c_str(),
                        camlink::WordToHex(d.address).c_str(), camlink::WordToHex(d.camera).c_str(),
                        camlink::WordToHex(d.file).c_str());
        }
        std::fflush(stdout);
    }
    const std::string compared = std::to_string(record.differences.size()) + " of " +
                                 std::to_string(addresses.size()) + " words differ";
    TraceCopy(copy, o_.args[0], compared);
    if (!record.differences.empty()) {
        record.result = "mismatch";
        record.message = compared;
        Error(Where(), record.message + " from " + o_.args[0]);
        // A mismatch is refused, which exits with kExitProblems.
        return Result::kRefused;
    }
    progress.Finish(std::to_string(addresses.size()) + " words as " + o_.args[0] + " has them");
    return r;
}

int CameraRun::Write() {
    // The file is loaded and checked before connecting, so a file that cannot be used never
    // reaches a camera.
    if (!LoadFile(true))
        return kExitFileError;
    Record record = NewRecord("write", o_.args[0]);
    const auto start = std::chrono::steady_clock::now();
    if (!Connect(record, kConnectWait))
        return kExitNoCamera;
    const Result r = WriteCamera(record, false);
    const bool logged = Report(record, r, start);
    // A failed copy's status comes first; a log that could not be written only matters when the
    // copy went through.
    return r != Result::kDone ? StatusOf(r) : logged ? kExitDone : kExitFileError;
}

int CameraRun::Verify() {
    if (!LoadFile(false))
        return kExitFileError;
    Record record = NewRecord("verify", o_.args[0]);
    const auto start = std::chrono::steady_clock::now();
    if (!Connect(record, kConnectWait))
        return kExitNoCamera;
    const Result r = VerifyCamera(record);
    // The word count is the number of addresses in the file, whatever the outcome.
    record.words = static_cast<int>(file_words_.size());
    const bool logged = Report(record, r, start);
    return r != Result::kDone ? StatusOf(r) : logged ? kExitDone : kExitFileError;
}

void CameraRun::TraceCopy(const std::string& what, const std::string& file,
                          const std::string& how) {
    if (trace_ != nullptr)
        trace_->Copy(what, file, how);
}

// Returns at once on an interruption, or on an answer when whole_period is false. Otherwise it
// pauses for the rest of the period. For example, a connect that fails after 300 ms is followed by
// a 700 ms pause; one that used the whole second gets none.
Result CameraRun::Poll(bool whole_period) {
    const auto start = std::chrono::steady_clock::now();
    const Result r = session_.Connect(kPollPeriod);
    if (r == Result::kInterrupted || (r == Result::kDone && !whole_period))
        return r;
    const auto rest = kPollPeriod - std::chrono::duration_cast<milliseconds>(
                                        std::chrono::steady_clock::now() - start);
    if (rest.count() > 0 && session_.Pause(rest) == Result::kInterrupted)
        return Result::kInterrupted;
    return r;
}

int CameraRun::Station() {
    if (!LoadFile(true))
        return kExitFileError;
    std::string why;
    // Appending empty text checks that the log can be written before any camera is touched.
    if (!o_.log.empty() && !AppendToFile(o_.log, {}, &why)) {
        Error(o_.log, "cannot append to the log: " + why);
        return kExitFileError;
    }
    const std::string operation = o_.verify ? "write+verify" : "write";
    int served = 0;
    int failed = 0;
    // A count of 0 serves cameras until the station is interrupted.
    while (!session_.Interrupted() && (o_.count == 0 || served < o_.count)) {
        std::fprintf(stderr, "camadjust-cli: %s: waiting for a camera\n", port_.c_str());
        // A camera answers.
        Result r = Result::kNoCamera;
        while (r != Result::kDone && r != Result::kInterrupted)
            r = Poll(false);
        if (r == Result::kInterrupted)
            break;

        // Clears a line-gone flag left by the polling, so the flag reflects only this camera once
        // it is served.
        session_.TakeLineGone();
        Record record = NewRecord(operation, o_.args[0]);
        const auto start = std::chrono::steady_clock::now();
        std::fprintf(stderr, "camadjust-cli: %s: camera \"%s\" (%d)\n", port_.c_str(),
                     camlink::PrintableText(session_.CameraId()).c_str(), served + 1);
        r = WriteCamera(record, o_.verify);
        ++served;
        failed += r != Result::kDone;
        // A log row that cannot be written ends the station.
        if (!Report(record, r, start))
            break;
        if (o_.count != 0 && served == o_.count)
            break;

        // That camera goes away: it stops answering, or its line goes with it (a device that
        // hangs up or can no longer be opened). A camera just reset may be silent while it
        // starts: it is given as long to answer again as a verify gives it.
        std::fprintf(stderr, "camadjust-cli: %s: done; waiting for the camera to go\n",
                     port_.c_str());
        // After a plain block write the camera resets and may be silent while it starts. Waiting
        // for it to answer here keeps that silence from counting as the camera being gone. Only an
        // interruption is acted on.
        if (r == Result::kDone && !o_.verify && !o_.lines &&
            session_.Connect(kAfterResetWait) == Result::kInterrupted)
            break;
        // The camera counts as gone after three unanswered questions in a row, or when the line
        // reports it gone. An answer restarts the count: answered, silent, silent, answered gives
        // 0, 1, 2, 0.
        for (int unanswered = 0;
             unanswered < kPollsUnansweredForGone && !session_.TakeLineGone();) {
            const Result poll = Poll(true);
            // This leaves only the inner loop; the outer loop then ends because the session is
            // interrupted.
            if (poll == Result::kInterrupted)
                break;
            unanswered = poll == Result::kDone ? 0 : unanswered + 1;
        }
        // Clears the flag that ended the wait, so it does not end the next camera's wait early.
        session_.TakeLineGone();
    }
    session_.Close();
    std::fprintf(stderr, "camadjust-cli: %s: station ends: %d camera%s, %d failed\n", port_.c_str(),
                 served, served == 1 ? "" : "s", failed);
    // A log failure outranks failed cameras in the exit status.
    if (log_failed_)
        return kExitFileError;
    return failed > 0 ? kExitProblems : kExitDone;
}

}  // namespace

int RunCameraCommand(const Options& options, camlink::LineTrace* trace) {
    CameraRun run(options, trace);
    return run.Run();
}

}  // namespace cli
