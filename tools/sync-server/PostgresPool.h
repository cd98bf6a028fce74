#pragma once

#include <pqxx/connection>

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

// A bounded set of connections to one PostgreSQL database, shared by the request threads.
// `run` lends one connection to a piece of work under a deadline: waiting for a free
// connection, connecting and the work itself all end by then. A connection whose work passes
// the deadline has its socket shut down, which makes libpq fail at once instead of waiting on
// a database that does not answer; such a connection, or one that failed, is not reused.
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

    std::unique_ptr<pqxx::connection> take(Clock::time_point deadline);
    void give(std::unique_ptr<pqxx::connection> connection);
    void dropIdle();
    int arm(int fd, Clock::time_point deadline);
    bool disarm(int ticket);
    void watch();

    std::string url_;
    int size_;
    std::chrono::milliseconds timeout_;

    std::mutex mutex_;
    std::condition_variable freed_;
    std::vector<std::unique_ptr<pqxx::connection>> idle_;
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
