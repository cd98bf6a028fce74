#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace tilva::testing {

// A throwaway PostgreSQL server for the tests of one program: initdb into a temporary folder
// and pg_ctl start on a free loopback port, its socket in that folder too, stopped and removed
// when the program ends. Run as the unprivileged "postgres" user when the tests run as root,
// since PostgreSQL refuses to run as root.
class PostgresServer
{
public:
    // The program's one server, started on first use; nullptr when PostgreSQL cannot be found
    // or started, with the reason in `why`. Tests run it without flushing to disk; `durable`
    // (taken at the first call) keeps PostgreSQL's own flushing, for measurements.
    static PostgresServer *shared(std::string &why, bool durable = false);

    // A new, empty database; answers its "postgresql://" address.
    std::string createDatabase();
    // Runs SQL text against a database, for checks; answers the first column of each row.
    std::vector<std::string> query(const std::string &url, const std::string &sql);

    // Stops the server, dropping every connection, and starts it again on the same port.
    bool restart();

    // Stops every process of the server (SIGSTOP) so that it no longer answers, and lets it go
    // on again.
    void freeze();
    void thaw();

    ~PostgresServer();
    PostgresServer(const PostgresServer &) = delete;
    PostgresServer &operator=(const PostgresServer &) = delete;

private:
    PostgresServer() = default;
    bool start(std::string &why, bool durable);
    std::string urlOf(const std::string &database) const;
    void signalAll(int signal);

    std::filesystem::path bin_;
    std::filesystem::path dir_;
    int port_ = 0;
    std::string serverOptions_;
    bool asPostgresUser_ = false;
    bool running_ = false;
    int databases_ = 0;
};

} // namespace tilva::testing
