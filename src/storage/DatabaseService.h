#pragma once

#include "storage/DatabaseBridge.h"
#include "storage/DbValue.h"
#include "storage/Transaction.h"

#include <filesystem>
#include <functional>
#include <future>
#include <mutex>
#include <optional>
#include <string>
#include <type_traits>

namespace tilva::storage {

// The handle on the database of one data folder, over a bridge of its own. initialize()
// loads "sqlite:tilva.db", creates the tables and indexes and applies the migrations. One
// service per folder, made by DatabaseServiceFactory and handed by reference to every
// repository; safe to use from any thread.
class DatabaseService final
{
public:
    static constexpr const char *kConnection = "sqlite:tilva.db";

    // Touches nothing on disk: the folder and file are made by the first load.
    explicit DatabaseService(std::filesystem::path dataDir);
    DatabaseService(const DatabaseService &) = delete;
    DatabaseService &operator=(const DatabaseService &) = delete;

    const std::filesystem::path &dataDir() const { return bridge_.dataDir(); }
    DatabaseBridge &bridge() { return bridge_; }

    // The bridge handle; none before initialize() and after close().
    std::optional<std::string> db() const;

    // On failure logs "Échec de l'initialisation de la base de données SQL" with the error,
    // keeps no handle and rethrows.
    void initialize();
    // The service, initialised by the first call that needs it: what every repository
    // operation starts with, so that a failed initialisation is that operation's own failure.
    // Callers arriving while the initialisation runs wait for it and share its outcome (one
    // load, one schema run); after a failure, or after close(), the next call starts afresh.
    DatabaseService &ready();

    // Both throw DatabaseError "Base de données non initialisée" without a handle, and the
    // bridge's DatabaseError (holding SQLite's message) when SQLite rejects the statement.
    DbRows query(const std::string &sql, const DbParams &params = {});
    void execute(const std::string &sql, const DbParams &params = {});
    // execute() with the counts, for a write that must know whether it matched a row.
    ExecResult executeWithResult(const std::string &sql, const DbParams &params = {});

    // Closes every open database of the bridge and forgets the handle; nothing without one.
    void close();

    // Runs work() as one transaction (see Transaction) and answers what it answers: committed
    // when it returns, rolled back and rethrown when it throws. A call inside work() on the
    // same thread joins it; other threads' calls wait until it ends.
    template<class F>
    std::invoke_result_t<F &> transaction(F &&work)
    {
        Transaction transaction(bridge_.connection(handle()));
        if constexpr (std::is_void_v<std::invoke_result_t<F &>>) {
            std::invoke(work);
            transaction.commit();
        } else {
            std::invoke_result_t<F &> result = std::invoke(work);
            transaction.commit();
            return result;
        }
    }

private:
    std::string handle() const;

    DatabaseBridge bridge_;
    mutable std::mutex mutex_;
    std::optional<std::string> db_;
    // Set once ready() has initialised the service; cleared by close().
    bool ready_ = false;
    std::shared_future<void> pending_;
};

} // namespace tilva::storage
