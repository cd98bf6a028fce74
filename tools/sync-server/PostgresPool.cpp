#include "PostgresPool.h"

#include "SyncStore.h"

#include <pqxx/pqxx>

#include <libpq-fe.h>

#include <algorithm>
#include <poll.h>
#include <sys/socket.h>

namespace tilva::syncserver {

namespace {

bool isCancellation(const pqxx::sql_error &e)
{
    // query_canceled (statement_timeout), lock_not_available (lock_timeout), and the
    // connection-level classes.
    const auto &state = e.sqlstate();
    return state == "57014" || state == "55P03" || state.rfind("08", 0) == 0
           || state.rfind("57P", 0) == 0;
}

} // namespace

DeadlineConnect::DeadlineConnect(const std::string &options,
                                 std::chrono::steady_clock::time_point deadline)
    : pqxx::connectionpolicy(options)
    , deadline_(deadline)
{}

pqxx::connectionpolicy::handle DeadlineConnect::do_startconnect(handle orig)
{
    if (orig != nullptr) {
        return orig;
    }
    PGconn *connection = PQconnectStart(options().c_str());
    if (connection == nullptr) {
        throw std::bad_alloc();
    }
    // The steps libpq's manual gives for PQconnectPoll: wait for the socket as it asks, until
    // it answers OK or FAILED, or the deadline passes.
    PostgresPollingStatusType status = PGRES_POLLING_WRITING;
    while (PQstatus(connection) != CONNECTION_BAD && status != PGRES_POLLING_OK
           && status != PGRES_POLLING_FAILED) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(
            deadline_ - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            PQfinish(connection);
            throw pqxx::broken_connection("délai de connexion dépassé");
        }
        pollfd wait{PQsocket(connection),
                    static_cast<short>(status == PGRES_POLLING_READING ? POLLIN : POLLOUT), 0};
        if (::poll(&wait, 1, static_cast<int>(std::min<long long>(left.count(), 60000))) < 0
            && errno != EINTR) {
            break;
        }
        if (wait.revents != 0) {
            status = PQconnectPoll(connection);
        }
    }
    if (PQstatus(connection) != CONNECTION_OK) {
        const std::string why = PQerrorMessage(connection);
        PQfinish(connection);
        throw pqxx::broken_connection(why);
    }
    return connection;
}

DeadlineConnection::DeadlineConnection(const std::string &options,
                                       std::chrono::steady_clock::time_point deadline)
    : pqxx::connection_base(policy_)
    , policy_(options, deadline)
{
    // Reopened on its own once broken, it would meet the passed deadline and fail at once.
    init();
}

DeadlineConnection::~DeadlineConnection()
{
    close();
}

PostgresPool::PostgresPool(std::string url, int size, std::chrono::milliseconds timeout)
    : url_(std::move(url))
    , size_(std::max(1, size))
    , timeout_(timeout)
    , watchdog_([this] { watch(); })
{}

PostgresPool::~PostgresPool()
{
    {
        std::lock_guard lock(watchMutex_);
        stopping_ = true;
    }
    watchWake_.notify_all();
    watchdog_.join();
}

void PostgresPool::run(const std::function<void(pqxx::connection_base &)> &work)
{
    const auto deadline = Clock::now() + timeout_;
    auto connection = take(deadline);
    const int ticket = arm(connection->sock(), deadline);
    try {
        work(*connection);
    } catch (const pqxx::broken_connection &e) {
        disarm(ticket);
        connection.reset();
        give(nullptr);
        // The database went away (a restart, a network cut): the idle connections went with
        // it, and are opened afresh rather than each failing one request.
        dropIdle();
        throw StoreUnavailable(std::string("Connexion à PostgreSQL perdue : ") + e.what());
    } catch (const pqxx::sql_error &e) {
        const bool fired = disarm(ticket);
        const bool unavailable = fired || isCancellation(e);
        // A connection whose socket was shut down is useless; a plain SQL error leaves it
        // sound, its transaction rolled back.
        if (fired || !connection->is_open()) {
            connection.reset();
        }
        give(std::move(connection));
        // The server is shutting down or the link is gone: so are the idle connections.
        if (e.sqlstate().rfind("57P", 0) == 0 || e.sqlstate().rfind("08", 0) == 0) {
            dropIdle();
        }
        if (unavailable) {
            throw StoreUnavailable(std::string("PostgreSQL ne répond pas à temps : ") + e.what());
        }
        throw StoreError(std::string("Erreur PostgreSQL : ") + e.what());
    } catch (const StoreError &) {
        // The work refused what it was given: the connection is sound, its transaction rolled
        // back.
        if (disarm(ticket)) {
            connection.reset();
        }
        give(std::move(connection));
        throw;
    } catch (const std::exception &e) {
        const bool fired = disarm(ticket);
        connection.reset();
        give(nullptr);
        if (fired || dynamic_cast<const pqxx::failure *>(&e) != nullptr) {
            throw StoreUnavailable(std::string("PostgreSQL ne répond pas à temps : ") + e.what());
        }
        throw;
    }
    if (disarm(ticket)) {
        // The work finished just as the deadline passed: the socket is gone, not the work.
        connection.reset();
    }
    give(std::move(connection));
}

std::unique_ptr<DeadlineConnection> PostgresPool::take(Clock::time_point deadline)
{
    {
        std::unique_lock lock(mutex_);
        if (!freed_.wait_until(lock, deadline,
                               [this] { return !idle_.empty() || open_ < size_; })) {
            throw StoreUnavailable("Aucune connexion à PostgreSQL libre à temps");
        }
        if (!idle_.empty()) {
            auto connection = std::move(idle_.back());
            idle_.pop_back();
            return connection;
        }
        ++open_;
    }
    std::unique_ptr<DeadlineConnection> connection;
    int ticket = 0;
    try {
        connection = std::make_unique<DeadlineConnection>(url_, deadline);
        // The database gives up on its own side too, so that nothing it runs outlives the
        // request that asked for it; the setting itself is watched like the work.
        ticket = arm(connection->sock(), deadline);
        const auto limit = std::to_string(timeout_.count());
        pqxx::nontransaction setup(*connection);
        setup.exec("SET statement_timeout = " + limit + "; SET lock_timeout = " + limit
                   + "; SET idle_in_transaction_session_timeout = " + limit);
        setup.commit();
        if (disarm(ticket)) {
            throw pqxx::broken_connection("délai dépassé");
        }
        return connection;
    } catch (const std::exception &e) {
        if (ticket != 0) {
            disarm(ticket);
        }
        connection.reset();
        give(nullptr);
        throw StoreUnavailable(std::string("Connexion à PostgreSQL impossible : ") + e.what());
    }
}

void PostgresPool::dropIdle()
{
    std::vector<std::unique_ptr<DeadlineConnection>> dropped;
    {
        std::lock_guard lock(mutex_);
        dropped.swap(idle_);
        open_ -= static_cast<int>(dropped.size());
    }
    freed_.notify_all();
}

void PostgresPool::give(std::unique_ptr<DeadlineConnection> connection)
{
    {
        std::lock_guard lock(mutex_);
        if (connection && connection->is_open()) {
            idle_.push_back(std::move(connection));
        } else {
            --open_;
        }
    }
    freed_.notify_one();
}

int PostgresPool::arm(int fd, Clock::time_point deadline)
{
    int ticket = 0;
    {
        std::lock_guard lock(watchMutex_);
        ticket = ++nextTicket_;
        watched_.emplace(ticket, Watched{fd, deadline});
    }
    watchWake_.notify_all();
    return ticket;
}

bool PostgresPool::disarm(int ticket)
{
    // Under the lock, so the watchdog never shuts down a socket after its connection closed
    // and the descriptor went to someone else.
    std::lock_guard lock(watchMutex_);
    const auto it = watched_.find(ticket);
    const bool fired = it != watched_.end() && it->second.fired;
    if (it != watched_.end()) {
        watched_.erase(it);
    }
    return fired;
}

void PostgresPool::watch()
{
    std::unique_lock lock(watchMutex_);
    while (!stopping_) {
        auto next = Clock::time_point::max();
        const auto now = Clock::now();
        for (auto &[ticket, entry] : watched_) {
            if (entry.fired) {
                continue;
            }
            if (entry.deadline <= now) {
                ::shutdown(entry.fd, SHUT_RDWR);
                entry.fired = true;
            } else {
                next = std::min(next, entry.deadline);
            }
        }
        if (next == Clock::time_point::max()) {
            watchWake_.wait(lock);
        } else {
            watchWake_.wait_until(lock, next);
        }
    }
}

} // namespace tilva::syncserver
