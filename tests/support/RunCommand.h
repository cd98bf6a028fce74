#pragma once

#include <string>
#include <utility>
#include <vector>

namespace tilva::testing {

struct CommandResult
{
    // The exit code, or -1 when the program did not exit normally (a crash, a signal).
    int exitCode = -1;
    int signal = 0;
    std::string out;
    std::string err;
};

// Runs a program to its end with this process's environment, the given variables set over it,
// and collects its standard output and standard error.
CommandResult runCommand(const std::string &executable, const std::vector<std::string> &args,
                         const std::vector<std::pair<std::string, std::string>> &env = {});

} // namespace tilva::testing
