/*
 * Holds the handle of one local database and sends SQL through the bridge with it. The first
 * ready() call runs initialize(), which loads the file, then creates the schema and runs the
 * migrations; threads arriving meanwhile wait on the same shared future. The mutex guards the
 * handle, the ready flag and that future, and queries hold it only while copying the handle.
 */
#include "storage/DatabaseService.h"

#include "common/Logger.h"
#include "storage/Migrations.h"
#include "storage/Schema.h"

namespace tilva::storage {

DatabaseService::DatabaseService(std::filesystem::path dataDir)
    : bridge_(std::move(dataDir))
{}

std::optional<std::string> DatabaseService::db() const
{
    std::lock_guard lock(mutex_);
    return db_;
}

std::string DatabaseService::handle() const
{
    std::lock_guard lock(mutex_);
    if (!db_) {
        throw DatabaseError("Base de données non initialisée");
    }
    return *db_;
}

void DatabaseService::initialize()
{
    try {
        const std::string handle = bridge_.load(kConnection);
        {
            // Published before the schema work, because query() below already reads it through
            // handle().
            std::lock_guard lock(mutex_);
            db_ = handle;
        }
        // On a new file each CREATE would commit on its own, every one synced to disk: dozens of
        // syncs before the first screen. As one transaction it is one sync, and all or nothing.
        if (query("SELECT 1 FROM sqlite_master LIMIT 1").empty()) {
            transaction([this] {
                schema::create(*this);
                migrations::run(*this);
            });
        } else {
            schema::create(*this);
            migrations::run(*this);
        }
    } catch (const std::exception &error) {
        common::logger().error("Échec de l'initialisation de la base de données SQL", error);
        std::lock_guard lock(mutex_);
        // Without a handle, later queries throw instead of running on a half-prepared schema.
        db_.reset();
        throw;
    }
}

DatabaseService &DatabaseService::ready()
{
    std::unique_lock lock(mutex_);
    if (ready_) {
        return *this;
    }
    if (pending_.valid()) {
        // Each waiter copies the future, so clearing the member cannot disturb it; get() rethrows
        // a failed initialisation.
        const auto pending = pending_;
        lock.unlock();
        pending.get();
        return *this;
    }
    std::promise<void> promise;
    pending_ = promise.get_future().share();
    lock.unlock();

    // Initialised outside the lock, which initialize() and the waiters' checks take.
    try {
        initialize();
    } catch (...) {
        lock.lock();
        // Cleared before the waiters wake, so a later call starts a new attempt.
        pending_ = {};
        lock.unlock();
        promise.set_exception(std::current_exception());
        throw;
    }
    lock.lock();
    // Stays false if close() has dropped the handle meanwhile; the next ready() then initialises
    // again.
    ready_ = db_.has_value();
    pending_ = {};
    lock.unlock();
    promise.set_value();
    return *this;
}

DbRows DatabaseService::query(const std::string &sql, const DbParams &params)
{
    return bridge_.select(handle(), sql, params);
}

void DatabaseService::execute(const std::string &sql, const DbParams &params)
{
    bridge_.execute(handle(), sql, params);
}

ExecResult DatabaseService::executeWithResult(const std::string &sql, const DbParams &params)
{
    return bridge_.execute(handle(), sql, params);
}

void DatabaseService::close()
{
    std::lock_guard lock(mutex_);
    ready_ = false;
    if (!db_) {
        return;
    }
    bridge_.close();
    db_.reset();
}

} // namespace tilva::storage
