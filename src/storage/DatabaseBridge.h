#pragma once

#include "storage/DbValue.h"

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

namespace tilva::storage {

class Connection;

// The bridge over SQLite: load, execute, select, close. A connection text "sqlite:NAME" names
// the file NAME inside the bridge's data folder (created with its parents when missing). Calls
// are safe from any thread: each connection serialises its use, and a transaction holds the
// connection for its whole length (see Transaction).
class DatabaseBridge
{
public:
    explicit DatabaseBridge(std::filesystem::path dataDir);
    DatabaseBridge(const DatabaseBridge &) = delete;
    DatabaseBridge &operator=(const DatabaseBridge &) = delete;

    const std::filesystem::path &dataDir() const { return dataDir_; }

    // Opens (or reuses) the database and answers its handle: the connection text itself.
    // Throws DatabaseError with the reason when the folder or file cannot be made or opened.
    std::string load(const std::string &connection);
    // Throws DatabaseError "database " + handle + " not loaded" for an unknown handle, and a
    // DatabaseError holding SQLite's message when SQLite rejects the statement.
    ExecResult execute(const std::string &handle, const std::string &sql,
                       const DbParams &params = {});
    DbRows select(const std::string &handle, const std::string &sql, const DbParams &params = {});
    // Closes that database, or every open one when no handle is given. Answers true.
    bool close(const std::optional<std::string> &handle = std::nullopt);

    // The open connection of a handle, for the transaction helper. Throws like execute.
    std::shared_ptr<Connection> connection(const std::string &handle);

private:
    const std::filesystem::path dataDir_;
    std::mutex mutex_;
    std::unordered_map<std::string, std::shared_ptr<Connection>> connections_;
};

} // namespace tilva::storage
