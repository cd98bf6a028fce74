#pragma once

#include <pqxx/connection_base>
#include <pqxx/connectionpolicy>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace tilva::syncserver {

// Opens a connection with libpq's non-blocking steps, giving up at a deadline: libpq's own
// connect_timeout counts whole seconds, per address, from the start of the connect step.
class DeadlineConnect : public pqxx::connectionpolicy
{
public:
    DeadlineConnect(const std::string &options, std::chrono::steady_clock::time_point deadline);
    handle do_startconnect(handle orig) override;

private:
    std::chrono::steady_clock::time_point deadline_;
};

// A connection opened before a deadline; never reopened later on its own.
class DeadlineConnection : public pqxx::connection_base
{
public:
    DeadlineConnection(const std::string &options, std::chrono::steady_clock::time_point deadline);
    ~DeadlineConnection();
    DeadlineConnection(const DeadlineConnection &) = delete;
    DeadlineConnection &operator=(const DeadlineConnection &) = delete;

private:
    DeadlineConnect policy_;
};

// A bounded set of connections to one PostgreSQL database, shared by the request threads.
// `run` lends one connection to a piece of work under one deadline: waiting for a free
// connection, connecting, setting the session's limits and the work itself all end by then. A
// connection whose work passes the deadline has its socket shut down, which makes libpq fail
// at once instead of waiting on a database that does not answer; such a connection, or one
// that failed, is not reused.
class PostgresPool
{
public:
    PostgresPool(std::string url, int size, std::chrono::milliseconds timeout);
    ~PostgresPool();
    PostgresPool(const PostgresPool &) = delete;
    PostgresPool &operator=(const PostgresPool &) = delete;

    // Throws StoreUnavailable when no connection is to be had in time, when the database does
    // not answer in time or the connection breaks; StoreError for any other failure.
    void run(const std::function<void(pqxx::connection_base &)> &work);

private:
    using Clock = std::chrono::steady_clock;

    std::unique_ptr<DeadlineConnection> take(Clock::time_point deadline);
    void give(std::unique_ptr<DeadlineConnection> connection);
    void dropIdle();
    int arm(int fd, Clock::time_point deadline);
    bool disarm(int ticket);
    void watch();

    std::string url_;
    int size_;
    std::chrono::milliseconds timeout_;

    std::mutex mutex_;
    std::condition_variable freed_;
    std::vector<std::unique_ptr<DeadlineConnection>> idle_;
    int open_ = 0; // idle, lent or being opened

    struct Watched
    {
        int fd;
        Clock::time_point deadline;
        bool fired = false;
    };
    std::mutex watchMutex_;
    std::condition_variable watchWake_;
    std::map<int, Watched> watched_;
    int nextTicket_ = 0;
    bool stopping_ = false;
    std::thread watchdog_;
};

} // namespace tilva::syncserver
