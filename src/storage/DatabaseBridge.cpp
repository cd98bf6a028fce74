#include "storage/DatabaseBridge.h"

#include "common/Logger.h"
#include "storage/Connection.h"
#include "storage/Transaction.h"

#include <fcntl.h>
#include <unistd.h>

#include <system_error>
#include <vector>

namespace tilva::storage {

namespace {

constexpr std::string_view kScheme = "sqlite:";

DatabaseError notLoaded(const std::string &handle)
{
    return DatabaseError("database " + handle + " not loaded");
}

// The file a connection text names in the folder; none for a text of another form.
std::optional<std::filesystem::path> fileOf(const std::filesystem::path &dataDir,
                                            const std::string &connection)
{
    if (connection.rfind(kScheme, 0) != 0 || connection.size() == kScheme.size()) {
        return std::nullopt;
    }
    return dataDir / connection.substr(kScheme.size());
}

// The data folder holds the shop's sales and the till's sync token: only its owner may enter it,
// an existing folder included, and a new database (whose journals SQLite gives the same modes)
// is readable by its owner alone.
void keepPrivate(const std::filesystem::path &dataDir, const std::filesystem::path &file)
{
    std::error_code ec;
    if (std::filesystem::is_directory(dataDir, ec)) {
        std::filesystem::permissions(dataDir, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::replace, ec);
        if (ec) {
            common::logger().warn("Droits du dossier de données inchangés", ec.message());
        }
    }
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) {
        ::close(fd);
    }
}

} // namespace

DatabaseBridge::DatabaseBridge(std::filesystem::path dataDir)
    : dataDir_(std::move(dataDir))
{}

std::string DatabaseBridge::load(const std::string &connection)
{
    common::logger().debug("Chargement de la base de données", connection);
    const auto named = fileOf(dataDir_, connection);
    if (!named) {
        throw DatabaseError("unsupported connection text: " + connection);
    }
    const std::filesystem::path &file = *named;
    {
        std::lock_guard lock(mutex_);
        if (connections_.contains(connection)) {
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
    keepPrivate(dataDir_, file);
    // Opened outside the bridge's lock: other handles stay usable meanwhile.
    auto opened = std::make_shared<Connection>(connection, file);
    std::lock_guard lock(mutex_);
    // Another thread may have loaded it first; ours then closes on return.
    connections_.try_emplace(connection, std::move(opened));
    return connection;
}

std::shared_ptr<Connection> DatabaseBridge::connection(const std::string &handle)
{
    // A transaction of this thread on that file keeps its own connection, even if the handle
    // was closed and loaded again meanwhile.
    if (const auto file = fileOf(dataDir_, handle)) {
        if (auto active = Transaction::activeOnThisThread(*file)) {
            return active;
        }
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
