#include "storage/DatabaseBridge.h"

#include "common/Logger.h"
#include "common/Paths.h"
#include "storage/Connection.h"
#include "storage/Transaction.h"

#include <system_error>
#include <vector>

namespace tilva::storage {

namespace {

constexpr std::string_view kScheme = "sqlite:";

std::filesystem::path resolve(const std::string &connection)
{
    if (connection.rfind(kScheme, 0) != 0 || connection.size() == kScheme.size()) {
        throw DatabaseError("unsupported connection text: " + connection);
    }
    return common::dataDir() / connection.substr(kScheme.size());
}

DatabaseError notLoaded(const std::string &handle)
{
    return DatabaseError("database " + handle + " not loaded");
}

} // namespace

DatabaseBridge &DatabaseBridge::instance()
{
    static DatabaseBridge bridge;
    return bridge;
}

std::string DatabaseBridge::load(const std::string &connection)
{
    common::logger().debug("Chargement de la base de données", connection);
    const std::filesystem::path file = resolve(connection);
    {
        std::lock_guard lock(mutex_);
        const auto it = connections_.find(connection);
        if (it != connections_.end() && it->second->file() == file) {
            return connection;
        }
    }
    if (file.has_parent_path()) {
        std::error_code ec;
        std::filesystem::create_directories(file.parent_path(), ec);
        if (ec) {
            throw DatabaseError("cannot create the folder " + file.parent_path().string() + ": "
                                + ec.message());
        }
    }
    // Opened outside the bridge's lock: other handles stay usable meanwhile.
    auto opened = std::make_shared<Connection>(connection, file);
    std::shared_ptr<Connection> replaced;
    {
        std::lock_guard lock(mutex_);
        auto &slot = connections_[connection];
        if (slot && slot->file() == file) {
            return connection; // another thread loaded it first; ours closes on return
        }
        // The data folder changed: later calls go to the new file. Calls already running on
        // the old connection finish there, and it closes with its last user.
        replaced = std::move(slot);
        slot = std::move(opened);
    }
    return connection;
}

std::shared_ptr<Connection> DatabaseBridge::connection(const std::string &handle)
{
    if (auto active = Transaction::activeOnThisThread(handle)) {
        return active;
    }
    std::lock_guard lock(mutex_);
    const auto it = connections_.find(handle);
    if (it == connections_.end()) {
        throw notLoaded(handle);
    }
    return it->second;
}

ExecResult DatabaseBridge::execute(const std::string &handle, const std::string &sql,
                                   const DbParams &params)
{
    return connection(handle)->execute(sql, params);
}

DbRows DatabaseBridge::select(const std::string &handle, const std::string &sql,
                              const DbParams &params)
{
    return connection(handle)->select(sql, params);
}

bool DatabaseBridge::close(const std::optional<std::string> &handle)
{
    std::vector<std::shared_ptr<Connection>> closing;
    {
        std::lock_guard lock(mutex_);
        if (handle) {
            const auto it = connections_.find(*handle);
            if (it == connections_.end()) {
                throw notLoaded(*handle);
            }
            closing.push_back(std::move(it->second));
            connections_.erase(it);
        } else {
            for (auto &[name, connection] : connections_) {
                closing.push_back(std::move(connection));
            }
            connections_.clear();
        }
    }
    // A call still running on one of them keeps it open until it returns.
    return true;
}

} // namespace tilva::storage
