#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace tilva::syncserver {

struct Options
{
    std::string host = "127.0.0.1";
    int port = 3001; // 0: the system picks a free port
    std::string db = "tilva-sync.db";
    std::size_t maxBody = std::size_t{64} * 1024 * 1024;
    bool help = false;
};

// Reads the command line (without the program name). On a bad argument, answers nothing and
// sets `error` to a French message.
std::optional<Options> parseOptions(const std::vector<std::string> &args, std::string &error);

std::string usage(const std::string &program);

} // namespace tilva::syncserver
