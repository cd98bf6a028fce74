#include "storage/FailedCommit.h"

#include "common/Logger.h"

namespace tilva::storage {

namespace {

// Copies the log into the database file, syncs it and empties the log: afterwards the file
// holds exactly what this process reads, and a commit that failed leaves nothing behind.
bool checkpointed(DatabaseService &database)
{
    try {
        const DbRows rows = database.ready().query("PRAGMA wal_checkpoint(TRUNCATE)");
        return !rows.empty() && rows.front()[0].toInt() == 0;
    } catch (const std::exception &error) {
        common::logger().error("Échec du point de contrôle après une validation refusée", error);
        return false;
    }
}

bool holds(DatabaseService &database, std::string_view table, const std::string &id)
{
    try {
        return !database.ready()
                    .query("SELECT id FROM " + std::string(table) + " WHERE id = ?", {id})
                    .empty();
    } catch (const std::exception &error) {
        common::logger().error("Erreur relecture " + std::string(table), error);
        return false;
    }
}

} // namespace

domain::SaleRepository::CommitOutcome
settleFailedCommit(DatabaseService &database, std::string_view table, const std::string &id)
{
    using Outcome = domain::SaleRepository::CommitOutcome;
    // The commit's frames may sit in the log past what this process reads; an emptied log
    // leaves no doubt.
    if (checkpointed(database)) {
        return holds(database, table, id) ? Outcome::Stored : Outcome::Absent;
    }
    // The disk still fails: open the file afresh, which reads the log as the next start will.
    database.close();
    if (!holds(database, table, id)) {
        return Outcome::Absent;
    }
    return checkpointed(database) ? Outcome::Stored : Outcome::StoredDiskFailing;
}

} // namespace tilva::storage
