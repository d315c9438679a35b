// The dat commands as the program runs them: the files read whole, the results on standard
// output, the exit status as diff gives it.
#include <cstdio>

#include "cli/dat_commands.h"
#include "cli/options.h"
#include "cli/report.h"
#include "datfile/dat_io.h"

namespace cli {

int RunDatCommand(const Options& options) {
    const std::string& sub = options.args[0];
    std::vector<std::string> contents;
    for (std::size_t i = 1; i < options.args.size(); ++i) {
        datfile::DatInput in;
        std::string why;
        if (!datfile::OpenDatInput(options.args[i], in, &why)) {
            Error({}, why);
            return kExitFileError;
        }
        contents.push_back(std::move(in.bytes));
    }
    if (sub == "show") {
        std::fputs(DatShowText(contents[0]).c_str(), stdout);
        return kExitDone;
    }
    if (sub == "check") {
        const std::string& path = options.args[1];
        const bool problems = DatCheck(contents[0], [&](const DatProblem& p) {
            if (p.first == 0)
                std::printf("%s: %s\n", path.c_str(), p.what.c_str());
            else if (p.first == p.last)
                std::printf("%s:%zu: %s\n", path.c_str(), p.first, p.what.c_str());
            else
                std::printf("%s:%zu-%zu: %s\n", path.c_str(), p.first, p.last, p.what.c_str());
        });
        // A save cut short in the middle of writing into the file left the earlier content.
        const std::vector<std::string> backups = datfile::LeftBackups(options.args[1]);
        for (const std::string& backup : backups)
            std::printf("%s: a save of it was cut short; the content it had before is kept in %s\n",
                        options.args[1].c_str(), backup.c_str());
        return !problems && backups.empty() ? kExitDone : kExitProblems;
    }
    const std::vector<std::string> differences = DatDiff(contents[0], contents[1]);
    for (const std::string& d : differences)
        std::printf("%s\n", d.c_str());
    return differences.empty() ? kExitDone : kExitProblems;
}

}  // namespace cli
