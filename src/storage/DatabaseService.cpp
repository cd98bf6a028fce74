#include "storage/DatabaseService.h"

#include "common/Logger.h"
#include "storage/Migrations.h"
#include "storage/Schema.h"

namespace tilva::storage {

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
        const std::string handle = DatabaseBridge::instance().load(kConnection);
        {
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
        db_.reset();
        throw;
    }
}

DbRows DatabaseService::query(const std::string &sql, const DbParams &params)
{
    return DatabaseBridge::instance().select(handle(), sql, params);
}

void DatabaseService::execute(const std::string &sql, const DbParams &params)
{
    DatabaseBridge::instance().execute(handle(), sql, params);
}

ExecResult DatabaseService::executeWithResult(const std::string &sql, const DbParams &params)
{
    return DatabaseBridge::instance().execute(handle(), sql, params);
}

void DatabaseService::close()
{
    std::lock_guard lock(mutex_);
    if (!db_) {
        return;
    }
    DatabaseBridge::instance().close();
    db_.reset();
}

} // namespace tilva::storage
