// camadjust-cli dat check on the largest file it reads (1 MiB) against a file as the tool writes
// it: peak memory (the kernel's maximum resident set) and the lines printed, side by side. A
// checker that keeps what it found, or says every line of a run, grows with the file.
//
//   dat_check_memory BIN_DIR
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

extern char** environ;

namespace {

struct Run {
    long peak_kib = -1;
    long lines = 0;
};

// Runs `dat check FILE` with standard output into a file, and reads what the kernel counted.
Run DatCheck(const std::string& program, const std::string& file, const std::string& out) {
    Run run;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const char* argv[] = {program.c_str(), "dat", "check", file.c_str(), nullptr};
    pid_t pid = 0;
    if (posix_spawn(&pid, program.c_str(), &actions, nullptr, const_cast<char**>(argv), environ) !=
        0)
        return run;
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid)
        return run;
    run.peak_kib = usage.ru_maxrss;
    std::ifstream printed(out);
    for (std::string line; std::getline(printed, line);)
        ++run.lines;
    return run;
}

void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: dat_check_memory BIN_DIR\n");
        return 2;
    }
    const std::string program = std::string(argv[1]) + "/camadjust-cli";
    char folder_template[] = "/tmp/dat_check_memory.XXXXXX";
    const char* folder = mkdtemp(folder_template);
    if (folder == nullptr)
        return 1;
    const std::string dir = folder;

    std::string golden;
    for (int a = 0; a < 256; ++a) {
        char line[40];
        std::snprintf(line, sizeof line, "210C%04XABCD000000000000000000\r\n", a);
        golden += line;
    }
    WriteFile(dir + "/golden.dat", golden);
    WriteFile(dir + "/line_feeds.dat", std::string(1 << 20, '\n'));
    std::string alternating;  // every line another problem than the one before
    while (alternating.size() < (1 << 20))
        alternating += "x\n\r\n";
    WriteFile(dir + "/alternating.dat", alternating);

    const Run base = DatCheck(program, dir + "/golden.dat", dir + "/out");
    const Run feeds = DatCheck(program, dir + "/line_feeds.dat", dir + "/out");
    const Run mixed = DatCheck(program, dir + "/alternating.dat", dir + "/out");
    for (const char* name : {"golden.dat", "line_feeds.dat", "alternating.dat", "out"})
        std::remove((dir + "/" + name).c_str());
    rmdir(folder);
    if (base.peak_kib <= 0 || feeds.peak_kib <= 0 || mixed.peak_kib <= 0) {
        std::fprintf(stderr, "dat_check_memory: camadjust-cli did not run\n");
        return 1;
    }
    std::printf(
        "dat check, peak memory: 256-line file %ld KiB, 1 MiB of LF %ld KiB (%.2fx), "
        "1 MiB of alternating problems %ld KiB (%.2fx); lines printed %ld, %ld, %ld\n",
        base.peak_kib, feeds.peak_kib, static_cast<double>(feeds.peak_kib) / base.peak_kib,
        mixed.peak_kib, static_cast<double>(mixed.peak_kib) / base.peak_kib, base.lines,
        feeds.lines, mixed.lines);
    std::printf("dat_check_peak_kib %ld\n", feeds.peak_kib);
    std::printf("dat_check_peak_ratio %.2f\n", static_cast<double>(feeds.peak_kib) / base.peak_kib);
    std::printf("dat_check_mixed_peak_ratio %.2f\n",
                static_cast<double>(mixed.peak_kib) / base.peak_kib);
    std::printf("dat_check_lines_1mib %ld\n", feeds.lines);
    std::printf("dat_check_lines_mixed %ld\n", mixed.lines);
    return 0;
}
