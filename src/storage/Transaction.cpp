/*
 * Opens, commits and undoes nested units of work on one connection. The connection's depth counter
 * picks between a real transaction and a numbered savepoint, and a per-thread list lets
 * activeOnThisThread find the connection again. Nested transactions must end in reverse order of
 * opening.
 */
#include "storage/Transaction.h"

#include "common/Logger.h"
#include "storage/Connection.h"

#include <algorithm>
#include <string>
#include <vector>

namespace tilva::storage {

namespace {

// The raw pointers stay valid because each entry's Transaction holds a shared_ptr until its
// destructor erases the entry.
thread_local std::vector<Connection *> openTransactions;

std::string savepointName(int level)
{
    return "tilva_sp_" + std::to_string(level);
}

} // namespace

Transaction::Transaction(std::shared_ptr<Connection> connection)
    : connection_(std::move(connection))
    , lock_(connection_->mutex())
{
    // Read under the lock. The counter rises only after the statement succeeds, so a failed BEGIN
    // leaves it unchanged.
    level_ = connection_->transactionDepth_;
    if (level_ == 0) {
        connection_->execute("BEGIN IMMEDIATE");
    } else {
        connection_->execute("SAVEPOINT " + savepointName(level_));
    }
    ++connection_->transactionDepth_;
    openTransactions.push_back(connection_.get());
}

Transaction::~Transaction()
{
    if (!finished_) {
        rollback();
    }
    --connection_->transactionDepth_;
    const auto it
        = std::find(openTransactions.rbegin(), openTransactions.rend(), connection_.get());
    // erase needs a forward iterator; next(it).base() designates the same element.
    if (it != openTransactions.rend()) {
        openTransactions.erase(std::next(it).base());
    }
}

void Transaction::commit()
{
    if (finished_) {
        return;
    }
    if (level_ == 0) {
        connection_->execute("COMMIT");
    } else {
        connection_->execute("RELEASE " + savepointName(level_));
    }
    // A COMMIT that throws skips this, so the destructor rolls back.
    finished_ = true;
}

void Transaction::rollback() noexcept
{
    finished_ = true;
    try {
        // SQLite may already have rolled the whole transaction back after some errors.
        if (!connection_->inTransaction()) {
            return;
        }
        if (level_ == 0) {
            connection_->execute("ROLLBACK");
        } else {
            const std::string name = savepointName(level_);
            // ROLLBACK TO leaves the savepoint open; RELEASE removes it.
            connection_->execute("ROLLBACK TO " + name);
            connection_->execute("RELEASE " + name);
        }
    } catch (const std::exception &error) {
        common::logger().error("Échec de l'annulation de la transaction", error);
    }
}

std::shared_ptr<Connection> Transaction::activeOnThisThread(const std::filesystem::path &file)
{
    for (auto it = openTransactions.rbegin(); it != openTransactions.rend(); ++it) {
        if ((*it)->file() == file) {
            return (*it)->shared_from_this();
        }
    }
    return nullptr;
}

} // namespace tilva::storage
