// read, write and verify: one copy between the camera and a file each, and the writing and
// verifying that a station does for every camera.
#include <cstdio>

#include "cli/camera_run.h"
#include "copies/eeprom_copy.h"
#include "datfile/dat_io.h"
#include "link/hex.h"

namespace cli {

// Reads the whole chosen EEPROM (the MPU one for --eeprom mpu, the DSP one for anything else) into
// o_.output, replacing the file only once every word has come back; a failed connect has already
// been reported by Connect, so only its status is returned.
int CameraRun::Read() {
    file_.eeprom = o_.eeprom == "mpu" ? copies::kMpuEeprom : copies::kDspEeprom;
    Record record = NewRecord("read", o_.output);
    const auto start = std::chrono::steady_clock::now();
    if (const Result r = Connect(record, kConnectWait); r != Result::kDone)
        return StatusOf(r);
    Progress progress(std::string("read ") + file_.eeprom.name, copies::kWordsRead, "words");
    session_.OnProgress = [&](int done) { progress.Update(done); };
    const char* copy = copies::CameraToPcCopy(file_.eeprom);
    TraceCopy(copy, o_.output, copies::kCopyStarted);
    copies::ReadBack table{};
    // On failure the file is not touched and the message names the last address asked, taken from
    // the session, so a script sees where the read stopped.
    const Result r = session_.ReadEeprom(file_.eeprom, table);
    session_.OnProgress = nullptr;
    if (r != Result::kDone) {
        const std::string at = "address " + camlink::WordToHex(session_.LastAddress());
        TraceCopy(copy, o_.output, copies::FileNotWritten(at + ": " + session_.Problem()));
        record.message = at + ": " + session_.Problem();
        record.step = "read";
        Error(Where() + ": " + at, session_.Problem() + "; " + o_.output + " left as it was");
        Report(record, r, start);
        return StatusOf(r);
    }
    const std::string text = copies::ReadBackText(file_.eeprom, table);
    std::string why;
    // A write that fails after a good read ends as result "file-error" at step "save"; Report
    // keeps that result because it only names a result when none is set.
    const bool written = datfile::WriteFileReplacing(o_.output, text, &why);
    TraceCopy(copy, o_.output,
              written ? std::string(copies::kFileWritten) : copies::FileNotWritten(why));
    if (!written) {
        record.result = "file-error";
        record.message = why;
        record.step = "save";
        Error({}, why);
        Report(record, r, start);
        return kExitFileError;
    }
    progress.Finish(std::to_string(copies::kWordsRead) + " words read, " +
                    std::to_string(file_.eeprom.words_in_file) + " lines written to " + o_.output);
    // Kept as the file image so that the record's sha256 is of the bytes actually written:
    // NewRecord found file_.bytes empty and left it unset.
    file_.bytes = text;
    record.sha256 = Sha256Hex(text);
    record.words = file_.eeprom.words_in_file;
    // A read that succeeded but whose log row could not be appended still exits kExitFileError.
    return Report(record, r, start) ? kExitDone : kExitFileError;
}

// Writes the loaded file to the connected camera either line by line (--lines) or as one block,
// and only optionally verifies; it never calls Report, so the caller ends the record with whatever
// message and step are set here.
Result CameraRun::WriteCamera(Record& record, bool verify) {
    Result r;
    const std::string& file = o_.args[0];
    const char* copy = o_.lines ? copies::kLineByLineCopy : copies::BlockCopyTo(file_.eeprom);
    TraceCopy(copy, file, copies::kCopyStarted);
    if (o_.lines) {
        datfile::DatInput in;
        in.bytes = file_.bytes;
        in.open = true;
        Progress progress("write " + o_.args[0] + " line by line", file_.lines, "lines");
        session_.OnProgress = [&](int done) { progress.Update(done); };
        int sent = 0;
        r = session_.WriteLines(in, sent);
        session_.OnProgress = nullptr;
        // The count of lines sent is recorded even when the write stops partway, so the record
        // shows how far it got.
        record.words = sent;
        if (r == Result::kDone)
            progress.Finish(std::to_string(sent) + " lines written");
    } else {
        const std::size_t words = copies::kBlockTypes[file_.block_type].words;
        Progress progress(std::string("write ") + file_.eeprom.name, 1, "block");
        r = session_.WriteBlock(copies::BlockCopy(file_.eeprom, file_.block_type, file_.image));
        // The block's full word count is recorded whether or not the camera took it.
        record.words = static_cast<int>(words);
        if (r == Result::kDone)
            progress.Finish(std::to_string(words) + " words in one block, camera reset");
    }
    if (r != Result::kDone) {
        TraceCopy(copy, file, copies::CopyStopped(session_.Problem()));
        record.message = session_.Problem();
        // A block the camera took failed in its reset.
        record.step = !o_.lines && session_.BlockTaken() ? "reset" : "write";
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
        record.step = "reset";
        Error(Where(), record.message);
        // No camera after the reset becomes kLost, because a camera did answer before the write.
        return back == Result::kNoCamera ? Result::kLost : back;
    }
    return VerifyCamera(record);
}

// Reads back every address the file holds, in the order file_.words yields them, and compares each
// with the file; words[i] pairs with addresses[i].
Result CameraRun::VerifyCamera(Record& record) {
    std::vector<std::uint16_t> addresses;
    for (const auto& [address, word] : file_.words)
        addresses.push_back(address);
    Progress progress(std::string("verify ") + file_.eeprom.name,
                      static_cast<int>(addresses.size()), "words");
    session_.OnProgress = [&](int done) { progress.Update(done); };
    const std::string copy = std::string("verify of the ") + file_.eeprom.name + " against";
    TraceCopy(copy, o_.args[0], copies::kCopyStarted);
    std::vector<std::uint16_t> words;
    const Result r = session_.ReadWords(file_.eeprom.device, addresses, words);
    session_.OnProgress = nullptr;
    if (r != Result::kDone) {
        const std::string at = "address " + camlink::WordToHex(session_.LastAddress());
        TraceCopy(copy, o_.args[0], copies::CopyStopped(at + ": " + session_.Problem()));
        record.message = at + ": " + session_.Problem();
        record.step = "verify";
        Error(Where() + ": " + at, session_.Problem());
        return r;
    }
    for (std::size_t i = 0; i < addresses.size(); ++i) {
        const std::uint16_t expected = file_.words[addresses[i]];
        if (words[i] != expected)
            record.differences.push_back({file_.eeprom.device, addresses[i], words[i], expected});
    }
    if (!o_.json) {
        for (const Difference& d : record.differences) {
            // One line per differing word: device, address, the camera's word, then the file's
            // word, all in hex.
            std::printf("%s %s camera %s file %s\n", camlink::ByteToHex(d.device).c_str(),
                        camlink::WordToHex(d.address).c_str(), camlink::WordToHex(d.camera).c_str(),
                        camlink::WordToHex(d.file).c_str());
        }
        std::fflush(stdout);
    }
    const std::string compared = std::to_string(record.differences.size()) + " of " +
                                 std::to_string(addresses.size()) + " words differ";
    TraceCopy(copy, o_.args[0], compared);
    // Any difference, for example 3 of 120 words, makes the result "mismatch" and returns
    // kRefused, which StatusOf turns into kExitProblems.
    if (!record.differences.empty()) {
        record.result = "mismatch";
        record.message = compared;
        record.step = "verify";
        Error(Where(), record.message + " from " + o_.args[0]);
        return Result::kRefused;
    }
    progress.Finish(std::to_string(addresses.size()) + " words as " + o_.args[0] + " has them");
    return r;
}

int CameraRun::Write() {
    if (!LoadFileImage(o_, true, file_))
        return kExitFileError;
    Record record = NewRecord("write", o_.args[0]);
    const auto start = std::chrono::steady_clock::now();
    if (const Result r = Connect(record, kConnectWait); r != Result::kDone)
        return StatusOf(r);
    const Result r = WriteCamera(record, false);
    const bool logged = Report(record, r, start);
    // A failed copy's status comes before a log failure; only a successful write with no log row
    // gives kExitFileError.
    return r != Result::kDone ? StatusOf(r) : logged ? kExitDone : kExitFileError;
}

int CameraRun::Verify() {
    if (!LoadFileImage(o_, false, file_))
        return kExitFileError;
    Record record = NewRecord("verify", o_.args[0]);
    const auto start = std::chrono::steady_clock::now();
    if (const Result r = Connect(record, kConnectWait); r != Result::kDone)
        return StatusOf(r);
    const Result r = VerifyCamera(record);
    // Set after the comparison so the record counts every word compared, whatever the result.
    record.words = static_cast<int>(file_.words.size());
    const bool logged = Report(record, r, start);
    return r != Result::kDone ? StatusOf(r) : logged ? kExitDone : kExitFileError;
}

}  // namespace cli
