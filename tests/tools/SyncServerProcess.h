#pragma once

#include <csignal>
#include <filesystem>
#include <string>
#include <sys/types.h>
#include <vector>

namespace tilva::testing {

// Runs tilva-sync-server as a child process on a free loopback port ("--port 0") over the
// given store, and stops it when destroyed. The constructor returns once the server listens.
// Its request log goes to this process's standard error, or nowhere with `discardLog`.
class SyncServerProcess
{
public:
    // `db` is a SQLite file or a "postgresql://" address. `environment` ("NAME=VALUE") is added
    // to the child's own, never to this process's.
    SyncServerProcess(const std::string &executable, const std::string &db,
                      const std::vector<std::string> &extraArgs = {}, bool discardLog = false,
                      const std::vector<std::string> &environment = {});
    ~SyncServerProcess();
    SyncServerProcess(const SyncServerProcess &) = delete;
    SyncServerProcess &operator=(const SyncServerProcess &) = delete;

    const std::string &host() const { return host_; }
    int port() const { return port_; }
    pid_t pid() const { return pid_; }
    // "http://127.0.0.1:PORT" ("https://" when started with --tls-cert), the form
    // TILVA_API_URL takes.
    std::string url() const;

    // Sends the signal and waits for the exit; answers the exit status, or -1 when the process
    // had to be killed or did not exit normally. Later calls answer the same status.
    int stop(int signal = SIGTERM);

private:
    pid_t pid_ = -1;
    int output_ = -1;
    std::string host_;
    int port_ = 0;
    int status_ = -1;
    bool tls_ = false;
};

} // namespace tilva::testing
