#include "PostgresPool.h"

#include "SyncStore.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <poll.h>
#include <stdexcept>

namespace tilva::syncserver {

namespace {

// The request's deadline passed: the connection is in the middle of a statement.
class TimedOut : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// The link to the database broke.
class Lost : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// The database refused a statement; the connection itself is sound.
class SqlFailed : public std::runtime_error
{
public:
    SqlFailed(const std::string &what, std::string state)
        : std::runtime_error(what)
        , sqlstate(std::move(state))
    {}
    std::string sqlstate;
};

bool isCancellation(const std::string &state)
{
    // query_canceled (statement_timeout), lock_not_available (lock_timeout), and the
    // connection-level classes.
    return state == "57014" || state == "55P03" || state.rfind("08", 0) == 0
           || state.rfind("57P", 0) == 0;
}

// Left to libpq, notices ("relation already exists, skipping") would go to standard error.
void dropNotice(void *, const char *) {}

} // namespace

PostgresResult::PostgresResult(PGresult *result)
    : result_(result)
{}

int PostgresResult::size() const
{
    return result_ ? PQntuples(result_.get()) : 0;
}

bool PostgresResult::isNull(int row, int column) const
{
    return PQgetisnull(result_.get(), row, column) != 0;
}

std::string_view PostgresResult::text(int row, int column) const
{
    return {PQgetvalue(result_.get(), row, column),
            static_cast<std::size_t>(PQgetlength(result_.get(), row, column))};
}

std::int64_t PostgresResult::number(int row, int column) const
{
    const auto value = text(row, column);
    std::int64_t out = 0;
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), out);
    if (error != std::errc() || end != value.data() + value.size()) {
        throw StoreError("Nombre illisible dans la réponse de PostgreSQL : " + std::string(value));
    }
    return out;
}

int PostgresResult::affected() const
{
    if (!result_) {
        return 0;
    }
    const std::string_view count = PQcmdTuples(result_.get());
    int out = 0;
    std::from_chars(count.data(), count.data() + count.size(), out);
    return out;
}

PostgresConnection::PostgresConnection(const std::string &url, Clock::time_point deadline)
    : connection_(PQconnectStart(url.c_str()))
    , deadline_(deadline)
{
    if (connection_ == nullptr) {
        throw std::bad_alloc();
    }
    // The steps libpq's manual gives for PQconnectPoll: wait for the socket as it asks, until
    // it answers OK or FAILED, or the deadline passes.
    PostgresPollingStatusType status = PGRES_POLLING_WRITING;
    try {
        while (PQstatus(connection_) != CONNECTION_BAD && status != PGRES_POLLING_OK
               && status != PGRES_POLLING_FAILED) {
            wait(status == PGRES_POLLING_READING ? POLLIN : POLLOUT);
            status = PQconnectPoll(connection_);
        }
        if (PQstatus(connection_) != CONNECTION_OK) {
            throw Lost(PQerrorMessage(connection_));
        }
        if (PQsetnonblocking(connection_, 1) != 0) {
            throw Lost(PQerrorMessage(connection_));
        }
    } catch (...) {
        PQfinish(connection_);
        throw;
    }
    PQsetNoticeProcessor(connection_, dropNotice, nullptr);
}

PostgresConnection::~PostgresConnection()
{
    PQfinish(connection_);
}

bool PostgresConnection::isOpen() const
{
    return PQstatus(connection_) == CONNECTION_OK;
}

bool PostgresConnection::inTransaction() const
{
    return PQtransactionStatus(connection_) != PQTRANS_IDLE;
}

void PostgresConnection::wait(short events)
{
    const auto left
        = std::chrono::ceil<std::chrono::milliseconds>(deadline_ - Clock::now()).count();
    if (left <= 0) {
        throw TimedOut("délai dépassé");
    }
    pollfd socket{PQsocket(connection_), events, 0};
    if (::poll(&socket, 1, static_cast<int>(std::min<long long>(left, 60000))) < 0
        && errno != EINTR) {
        throw Lost("attente impossible sur la connexion");
    }
}

PostgresResult PostgresConnection::exec(const std::string &sql,
                                        const std::vector<std::string> &params)
{
    int sent = 0;
    if (params.empty()) {
        sent = PQsendQuery(connection_, sql.c_str());
    } else {
        std::vector<const char *> values;
        values.reserve(params.size());
        for (const auto &param : params) {
            values.push_back(param.c_str());
        }
        sent = PQsendQueryParams(connection_, sql.c_str(), static_cast<int>(values.size()), nullptr,
                                 values.data(), nullptr, nullptr, 0);
    }
    if (sent == 0) {
        throw Lost(PQerrorMessage(connection_));
    }
    // Non-blocking: what does not fit the socket is sent as the server reads, reading its
    // answers meanwhile so that neither side waits on the other.
    while (true) {
        const int flushed = PQflush(connection_);
        if (flushed == 0) {
            break;
        }
        if (flushed < 0) {
            throw Lost(PQerrorMessage(connection_));
        }
        wait(POLLIN | POLLOUT);
        if (PQconsumeInput(connection_) == 0) {
            throw Lost(PQerrorMessage(connection_));
        }
    }
    // Every result is read to the end and freed; the first error is told.
    PostgresResult last;
    std::string error, state;
    while (true) {
        while (PQisBusy(connection_) != 0) {
            wait(POLLIN);
            if (PQconsumeInput(connection_) == 0) {
                throw Lost(PQerrorMessage(connection_));
            }
        }
        PGresult *next = PQgetResult(connection_);
        if (next == nullptr) {
            break;
        }
        PostgresResult result(next);
        const auto status = PQresultStatus(next);
        if (status == PGRES_COPY_IN || status == PGRES_COPY_OUT || status == PGRES_COPY_BOTH) {
            throw Lost("échange COPY inattendu");
        }
        if ((status == PGRES_FATAL_ERROR || status == PGRES_NONFATAL_ERROR) && error.empty()) {
            error = PQresultErrorMessage(next);
            const char *code = PQresultErrorField(next, PG_DIAG_SQLSTATE);
            state = code ? code : "";
        }
        last = std::move(result);
    }
    if (!isOpen()) {
        throw Lost(error.empty() ? PQerrorMessage(connection_) : error);
    }
    if (!error.empty()) {
        throw SqlFailed(error, state);
    }
    return last;
}

PostgresPool::PostgresPool(std::string url, int size, std::chrono::milliseconds timeout)
    : url_(std::move(url))
    , size_(std::max(1, size))
    , timeout_(timeout)
{}

PostgresPool::~PostgresPool() = default;

namespace {

// Leaves the connection outside any transaction, as the next request expects it; false when
// it cannot be, and the connection is to be closed.
bool settle(PostgresConnection &connection)
{
    if (!connection.isOpen()) {
        return false;
    }
    if (!connection.inTransaction()) {
        return true;
    }
    try {
        connection.exec("ROLLBACK");
        return !connection.inTransaction();
    } catch (const std::exception &) {
        return false;
    }
}

} // namespace

void PostgresPool::run(const std::function<void(PostgresConnection &)> &work)
{
    const auto deadline = Clock::now() + timeout_;
    auto connection = take(deadline);
    connection->setDeadline(deadline);
    try {
        work(*connection);
    } catch (const TimedOut &e) {
        connection.reset();
        give(nullptr);
        throw StoreUnavailable(std::string("PostgreSQL ne répond pas à temps : ") + e.what());
    } catch (const Lost &e) {
        connection.reset();
        give(nullptr);
        // The database went away (a restart, a network cut): the idle connections went with
        // it, and are opened afresh rather than each failing one request.
        dropIdle();
        throw StoreUnavailable(std::string("Connexion à PostgreSQL perdue : ") + e.what());
    } catch (const SqlFailed &e) {
        if (!settle(*connection)) {
            connection.reset();
        }
        give(std::move(connection));
        // The server is shutting down or the link is gone: so are the idle connections.
        if (e.sqlstate.rfind("57P", 0) == 0 || e.sqlstate.rfind("08", 0) == 0) {
            dropIdle();
        }
        if (isCancellation(e.sqlstate)) {
            throw StoreUnavailable(std::string("PostgreSQL ne répond pas à temps : ") + e.what());
        }
        throw StoreError(std::string("Erreur PostgreSQL : ") + e.what());
    } catch (const StoreError &) {
        // The work refused what it was given: the connection is sound once rolled back.
        if (!settle(*connection)) {
            connection.reset();
        }
        give(std::move(connection));
        throw;
    } catch (...) {
        connection.reset();
        give(nullptr);
        throw;
    }
    if (!settle(*connection)) {
        connection.reset();
    }
    give(std::move(connection));
}

std::unique_ptr<PostgresConnection> PostgresPool::take(Clock::time_point deadline)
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
    try {
        auto connection = std::make_unique<PostgresConnection>(url_, deadline);
        // The database gives up on its own side too, so that nothing it runs outlives the
        // request that asked for it.
        const auto limit = std::to_string(timeout_.count());
        connection->exec("SET statement_timeout = " + limit + "; SET lock_timeout = " + limit
                         + "; SET idle_in_transaction_session_timeout = " + limit);
        return connection;
    } catch (const std::exception &e) {
        give(nullptr);
        throw StoreUnavailable(std::string("Connexion à PostgreSQL impossible : ") + e.what());
    }
}

void PostgresPool::dropIdle()
{
    std::vector<std::unique_ptr<PostgresConnection>> dropped;
    {
        std::lock_guard lock(mutex_);
        dropped.swap(idle_);
        open_ -= static_cast<int>(dropped.size());
    }
    freed_.notify_all();
}

void PostgresPool::give(std::unique_ptr<PostgresConnection> connection)
{
    {
        std::lock_guard lock(mutex_);
        if (connection && connection->isOpen()) {
            idle_.push_back(std::move(connection));
        } else {
            --open_;
        }
    }
    freed_.notify_one();
}

} // namespace tilva::syncserver
