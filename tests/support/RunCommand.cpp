/*
 * Starts a program with posix_spawn, collects what it prints and reports how it ended. Standard
 * output comes through a pipe read to its end before the process is waited for; standard error
 * goes to a temporary file read afterwards.
 */
#include "RunCommand.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <spawn.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace tilva::testing {

namespace {

std::string readAll(int fd)
{
    std::string text;
    char buffer[4096];
    while (true) {
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n > 0) {
            text.append(buffer, static_cast<std::size_t>(n));
        } else if (n == 0 || errno != EINTR) {
            // End of file and real errors both end the reading; only an interrupted read is tried
            // again.
            break;
        }
    }
    return text;
}

} // namespace

CommandResult runCommand(const std::string &executable, const std::vector<std::string> &args,
                         const std::vector<std::pair<std::string, std::string>> &env)
{
    std::vector<std::string> entries;
    for (char **e = environ; *e; ++e) {
        const std::string entry = *e;
        bool replaced = false;
        for (const auto &[name, value] : env) {
            // Comparing with the '=' included keeps a given PATH from also replacing PATHEXT.
            replaced = replaced || entry.rfind(name + "=", 0) == 0;
        }
        if (!replaced) {
            entries.push_back(entry);
        }
    }
    for (const auto &[name, value] : env) {
        entries.push_back(name + "=" + value);
    }
    std::vector<char *> envp;
    for (auto &entry : entries) {
        // These pointers lead into `entries`, which must not grow or change from here until the
        // spawn.
        envp.push_back(entry.data());
    }
    envp.push_back(nullptr);
    std::vector<std::string> argvText{executable};
    argvText.insert(argvText.end(), args.begin(), args.end());
    std::vector<char *> argv;
    for (auto &arg : argvText) {
        argv.push_back(arg.data());
    }
    argv.push_back(nullptr);

    // Standard error goes to a file: read after the exit, it cannot fill a pipe meanwhile.
    FILE *errFile = std::tmpfile();
    int out[2];
    // Close-on-exec keeps the pipe's own descriptors out of the program; the copies made by dup2
    // stay open in it.
    if (!errFile || pipe2(out, O_CLOEXEC) != 0) {
        throw std::runtime_error("cannot prepare the output of " + executable);
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, fileno(errFile), STDERR_FILENO);
    pid_t pid = -1;
    const int rc
        = posix_spawn(&pid, executable.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // While the parent held the write end, readAll() would never see the end of the output.
    close(out[1]);
    if (rc != 0) {
        close(out[0]);
        std::fclose(errFile);
        throw std::runtime_error("cannot start " + executable);
    }
    CommandResult result;
    // Read before waiting: a program that fills the pipe blocks until someone empties it, and
    // would never exit.
    result.out = readAll(out[0]);
    close(out[0]);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(status)) {
        result.exitCode = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        result.signal = WTERMSIG(status);
    }
    // The program's writes moved the file offset it shares with this descriptor, so reading has to
    // start again from the beginning.
    lseek(fileno(errFile), 0, SEEK_SET);
    result.err = readAll(fileno(errFile));
    std::fclose(errFile);
    return result;
}

} // namespace tilva::testing
