#pragma once

#include <libpq-fe.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace tilva::syncserver {

// The answer to one statement, freed with this object whatever happens to the connection.
class PostgresResult
{
public:
    explicit PostgresResult(PGresult *result = nullptr);

    int size() const;
    bool empty() const { return size() == 0; }
    bool isNull(int row, int column) const;
    std::string_view text(int row, int column) const;
    std::int64_t number(int row, int column) const;
    // Rows the statement inserted, updated or deleted.
    int affected() const;

private:
    struct Clear
    {
        void operator()(PGresult *result) const { PQclear(result); }
    };
    std::unique_ptr<PGresult, Clear> result_;
};

// A connection lent to one request. Every statement runs through libpq's asynchronous calls
// and ends by the request's deadline: waiting on a database that does not answer stops there.
class PostgresConnection
{
public:
    using Clock = std::chrono::steady_clock;

    // Opens with libpq's non-blocking steps: its own connect_timeout counts whole seconds, per
    // address, from the start of the connect step.
    PostgresConnection(const std::string &url, Clock::time_point deadline);
    ~PostgresConnection();
    PostgresConnection(const PostgresConnection &) = delete;
    PostgresConnection &operator=(const PostgresConnection &) = delete;

    // Runs one statement with text parameters ($1, $2…), or several separated by ";" when
    // there are none; answers the last one's result.
    PostgresResult exec(const std::string &sql, const std::vector<std::string> &params = {});

    bool isOpen() const;
    bool inTransaction() const;
    void setDeadline(Clock::time_point deadline) { deadline_ = deadline; }

private:
    void wait(short events);

    PGconn *connection_;
    Clock::time_point deadline_;
};

// A bounded set of connections to one PostgreSQL database, shared by the request threads.
// `run` lends one connection to a piece of work under one deadline: waiting for a free
// connection, connecting, setting the session's limits and the work itself all end by then. A
// connection whose work passed the deadline or failed is closed, not reused; one left inside a
// transaction is rolled back first.
class PostgresPool
{
public:
    PostgresPool(std::string url, int size, std::chrono::milliseconds timeout);
    ~PostgresPool();
    PostgresPool(const PostgresPool &) = delete;
    PostgresPool &operator=(const PostgresPool &) = delete;

    // Throws StoreUnavailable when no connection is to be had in time, when the database does
    // not answer in time or the connection breaks; StoreError for any other failure.
    void run(const std::function<void(PostgresConnection &)> &work);

private:
    using Clock = PostgresConnection::Clock;

    std::unique_ptr<PostgresConnection> take(Clock::time_point deadline);
    void give(std::unique_ptr<PostgresConnection> connection);
    void dropIdle();

    std::string url_;
    int size_;
    std::chrono::milliseconds timeout_;

    std::mutex mutex_;
    std::condition_variable freed_;
    std::vector<std::unique_ptr<PostgresConnection>> idle_;
    int open_ = 0; // idle, lent or being opened
};

} // namespace tilva::syncserver
