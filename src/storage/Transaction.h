#pragma once

#include <filesystem>
#include <memory>
#include <mutex>
#include <string>

namespace tilva::storage {

class Connection;

// Makes a group of statements atomic. The outermost transaction on a connection opens with
// BEGIN IMMEDIATE, so a read followed by a write never fails for want of the write lock (the
// busy timeout covers another process holding it), and holds the connection for its whole
// length: other threads' calls wait. A transaction started on the same thread inside another
// joins it, under a savepoint, so its failure undoes only its own part.
//
// commit() makes the work durable; a transaction left without commit() (an exception, an
// early return) rolls back.
class Transaction final
{
public:
    explicit Transaction(std::shared_ptr<Connection> connection);
    ~Transaction();
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;

    void commit();

    // The connection of an open transaction of this thread on that file, if any: the
    // statements of a transaction must run on its own connection even if its handle was
    // closed meanwhile, and a second service over the same file joins it instead of waiting
    // for it.
    static std::shared_ptr<Connection> activeOnThisThread(const std::filesystem::path &file);

private:
    void rollback() noexcept;

    std::shared_ptr<Connection> connection_;
    std::unique_lock<std::recursive_mutex> lock_;
    int level_ = 0;
    bool finished_ = false;
};

} // namespace tilva::storage
