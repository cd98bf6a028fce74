#include "SyncServerProcess.h"

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <stdexcept>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char **environ;

namespace tilva::testing {

namespace {

using Clock = std::chrono::steady_clock;

// Generous: a loaded CI machine may be slow to start a process; a healthy run takes milliseconds.
constexpr auto startLimit = std::chrono::seconds(10);
constexpr auto stopLimit = std::chrono::seconds(10);

int remainingMs(Clock::time_point deadline)
{
    const auto left
        = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

} // namespace

SyncServerProcess::SyncServerProcess(const std::string &executable, const std::string &db,
                                     const std::vector<std::string> &extraArgs, bool discardLog,
                                     const std::vector<std::string> &environment)
{
    std::vector<std::string> args = {executable, "--host", "127.0.0.1", "--port", "0", "--db", db};
    for (const auto &arg : extraArgs) {
        tls_ = tls_ || arg == "--tls-cert";
    }
    args.insert(args.end(), extraArgs.begin(), extraArgs.end());
    std::vector<char *> argv;
    for (auto &arg : args) {
        argv.push_back(arg.data());
    }
    argv.push_back(nullptr);
    std::vector<std::string> settings = environment;
    std::vector<char *> envp;
    for (char **inherited = environ; *inherited; ++inherited) {
        envp.push_back(*inherited);
    }
    for (auto &setting : settings) {
        envp.push_back(setting.data());
    }
    envp.push_back(nullptr);

    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
        throw std::runtime_error("pipe2 failed");
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    if (discardLog) {
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    }
    const int rc
        = posix_spawn(&pid_, executable.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    output_ = fds[0];
    if (rc != 0) {
        pid_ = -1;
        close(output_);
        throw std::runtime_error("cannot start " + executable);
    }

    // The first line of standard output names the address: "listening HOST:PORT".
    std::string line;
    const auto deadline = Clock::now() + startLimit;
    while (line.find('\n') == std::string::npos) {
        pollfd pfd{output_, POLLIN, 0};
        const int ready = poll(&pfd, 1, remainingMs(deadline));
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        char buffer[256];
        const ssize_t n = ready > 0 ? read(output_, buffer, sizeof buffer) : 0;
        if (n <= 0) {
            stop(SIGKILL);
            throw std::runtime_error("sync server did not report its port; output: " + line);
        }
        line.append(buffer, static_cast<std::size_t>(n));
    }
    line.resize(line.find('\n'));
    const auto space = line.find(' ');
    const auto colon = line.rfind(':');
    if (line.rfind("listening ", 0) != 0 || colon == std::string::npos || colon < space) {
        stop(SIGKILL);
        throw std::runtime_error("unexpected first line from the sync server: " + line);
    }
    host_ = line.substr(space + 1, colon - space - 1);
    port_ = std::stoi(line.substr(colon + 1));
}

SyncServerProcess::~SyncServerProcess()
{
    stop();
}

std::string SyncServerProcess::url() const
{
    return (tls_ ? "https://" : "http://") + host_ + ":" + std::to_string(port_);
}

int SyncServerProcess::stop(int signal)
{
    if (pid_ > 0) {
        kill(pid_, signal);
        const auto deadline = Clock::now() + stopLimit;
        int status = 0;
        pid_t done = 0;
        while ((done = waitpid(pid_, &status, WNOHANG)) == 0 && remainingMs(deadline) > 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        if (done == 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, &status, 0);
            status_ = -1;
        } else {
            status_ = done > 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
        pid_ = -1;
    }
    if (output_ >= 0) {
        close(output_);
        output_ = -1;
    }
    return status_;
}

} // namespace tilva::testing
