#include "storage/Backup.h"

#include "storage/Migrations.h"

#include <sqlite3.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <ctime>
#include <memory>
#include <string_view>
#include <system_error>
#include <vector>

namespace tilva::storage::backup {

namespace fs = std::filesystem;

namespace {

constexpr const char *kDatabaseName = "tilva.db";
constexpr const char *kLockName = "tilva.lock";
// Written by backupFileName and required by parseName: changing the prefix or suffix hides
// existing backups from rotate and lastBackupTime.
constexpr const char *kPrefix = "tilva-";
constexpr const char *kSuffix = ".db";
constexpr int kBusyTimeoutMs = 5000;

struct CloseDb
{
    void operator()(sqlite3 *db) const { sqlite3_close_v2(db); }
};
using Db = std::unique_ptr<sqlite3, CloseDb>;

// With a handle, rc is ignored and the connection's latest error is used; without one, only
// SQLite's general text for rc is available.
std::string sqliteMessage(sqlite3 *db, int rc)
{
    return db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
}

Db open(const fs::path &file, int flags)
{
    sqlite3 *raw = nullptr;
    const int rc = sqlite3_open_v2(file.c_str(), &raw, flags, nullptr);
    // Owned before rc is looked at, because SQLite usually hands back a connection even when
    // opening fails, and that one must be closed too.
    Db db(raw);
    if (rc != SQLITE_OK) {
        throw BackupError("Impossible d'ouvrir « " + file.string()
                          + " » : " + sqliteMessage(raw, rc));
    }
    // A lock held by another connection is retried for up to 5 seconds before a call gives up as
    // busy.
    sqlite3_busy_timeout(db.get(), kBusyTimeoutMs);
    sqlite3_extended_result_codes(db.get(), 1);
    return db;
}

// The rows of a one-column query, as text.
std::vector<std::string> column(sqlite3 *db, const char *sql)
{
    sqlite3_stmt *raw = nullptr;
    if (const int rc = sqlite3_prepare_v2(db, sql, -1, &raw, nullptr); rc != SQLITE_OK) {
        throw BackupError(std::string("Fichier illisible comme base de données : ")
                          + sqliteMessage(db, rc));
    }
    // From here the statement is finalized on every way out, the throw below included.
    std::unique_ptr<sqlite3_stmt, decltype(&sqlite3_finalize)> statement(raw, &sqlite3_finalize);
    std::vector<std::string> values;
    int rc = SQLITE_ROW;
    while ((rc = sqlite3_step(statement.get())) == SQLITE_ROW) {
        const auto *text = sqlite3_column_text(statement.get(), 0);
        // A NULL becomes an empty string; checkRestorable relies on this for MAX(version) over an
        // empty table.
        values.emplace_back(text ? reinterpret_cast<const char *>(text) : "");
    }
    // Any code but a row ends the loop, and only SQLITE_DONE means the query reached its end, so a
    // read that fails halfway is not taken for a short result.
    if (rc != SQLITE_DONE) {
        throw BackupError(std::string("Fichier illisible comme base de données : ")
                          + sqliteMessage(db, rc));
    }
    return values;
}

// A sound database answers a single row "ok"; a damaged one answers its problems, of which only
// the first goes into the message.
void checkIntegrity(sqlite3 *db)
{
    const auto result = column(db, "PRAGMA integrity_check");
    if (result.size() != 1 || result.front() != "ok") {
        throw BackupError("La base de données est endommagée (integrity_check : "
                          + (result.empty() ? std::string("aucune réponse") : result.front())
                          + ")");
    }
}

// Local time to the second, so 14:07:09 ends the text with 140709. Two instants within one second
// give the same text, which is why backupDataFolder looks for a free name.
std::string stamp(std::chrono::system_clock::time_point when)
{
    const std::time_t t = std::chrono::system_clock::to_time_t(when);
    std::tm local{};
    localtime_r(&t, &local);
    std::array<char, 32> text{};
    std::strftime(text.data(), text.size(), "%Y%m%d-%H%M%S", &local);
    return text.data();
}

struct Found
{
    fs::path file;
    std::chrono::system_clock::time_point when;
    // 1 for "tilva-…-HHMMSS.db", n for the n-th backup of that second ("…-HHMMSS-n.db").
    unsigned sequence = 1;
};

bool allDigits(std::string_view text)
{
    return !text.empty()
           && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// What a backup's name gives, for "tilva-YYYYMMDD-HHMMSS.db" or "tilva-YYYYMMDD-HHMMSS-n.db"
// and nothing else.
std::optional<Found> parseName(const fs::path &file)
{
    const std::string name = file.filename().string();
    const std::size_t prefix = std::char_traits<char>::length(kPrefix);
    const std::size_t suffix = std::char_traits<char>::length(kSuffix);
    if (name.size() < prefix + 15 + suffix || name.rfind(kPrefix, 0) != 0
        || name.compare(name.size() - suffix, suffix, kSuffix) != 0 || name[prefix + 8] != '-') {
        return std::nullopt;
    }
    const std::string digits = name.substr(prefix, 8) + name.substr(prefix + 9, 6);
    if (!allDigits(digits))
        return std::nullopt;
    unsigned sequence = 1;
    const std::string_view rest
        = std::string_view(name).substr(prefix + 15, name.size() - prefix - 15 - suffix);
    if (!rest.empty()) {
        if (rest.size() < 2 || rest.size() > 6 || rest[0] != '-' || !allDigits(rest.substr(1)))
            return std::nullopt;
        sequence = static_cast<unsigned>(std::stoul(std::string(rest.substr(1))));
    }
    std::tm local{};
    local.tm_year = std::stoi(digits.substr(0, 4)) - 1900;
    local.tm_mon = std::stoi(digits.substr(4, 2)) - 1;
    local.tm_mday = std::stoi(digits.substr(6, 2));
    local.tm_hour = std::stoi(digits.substr(8, 2));
    local.tm_min = std::stoi(digits.substr(10, 2));
    local.tm_sec = std::stoi(digits.substr(12, 2));
    local.tm_isdst = -1;
    const std::time_t t = std::mktime(&local);
    if (t == static_cast<std::time_t>(-1))
        return std::nullopt;
    return Found{file, std::chrono::system_clock::from_time_t(t), sequence};
}

// Newest first by the time in their names. A name later than `now` was given while the clock
// was ahead: it says nothing true about its age, so it ranks after every name that is not.
std::vector<Found> listBackups(const fs::path &folder, std::chrono::system_clock::time_point now)
{
    std::vector<Found> found;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        if (!it->is_regular_file(ec))
            continue;
        if (auto backup = parseName(it->path()))
            found.push_back(*backup);
    }
    // The name breaks ties so that the order never depends on the folder's.
    std::sort(found.begin(), found.end(), [now](const Found &a, const Found &b) {
        const bool aAhead = a.when > now;
        const bool bAhead = b.when > now;
        if (aAhead != bAhead)
            return bAhead;
        if (a.when != b.when)
            return a.when > b.when;
        if (a.sequence != b.sequence)
            return a.sequence > b.sequence;
        return a.file.filename() > b.file.filename();
    });
    return found;
}

// For cleanup only: it also runs inside a catch block, where a second failure must not replace the
// first. A missing file is no error.
void removeQuietly(const fs::path &file)
{
    std::error_code ignored;
    fs::remove(file, ignored);
}

// `base` itself when neither it nor its journal files exist, else `base-2`, `base-3`, … with the
// suffix put before `extension` (which `base` ends with).
fs::path freeName(const fs::path &base, const std::string &extension = {})
{
    const std::string text = base.string();
    const std::string stem = text.substr(0, text.size() - extension.size());
    std::error_code ec;
    for (unsigned n = 1;; ++n) {
        const fs::path candidate
            = n == 1 ? base : fs::path(stem + "-" + std::to_string(n) + extension);
        if (!fs::exists(candidate, ec) && !fs::exists(candidate.string() + "-wal", ec)
            && !fs::exists(candidate.string() + "-shm", ec)) {
            return candidate;
        }
    }
}

// A new file only its owner may read: the shop's sales and the till's token are in there.
void createPrivateFile(const fs::path &file)
{
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        throw BackupError("Impossible d'écrire « " + file.string()
                          + " » : " + std::generic_category().message(errno));
    }
    ::close(fd);
}

void createPrivateFolder(const fs::path &folder)
{
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (!ec)
        fs::permissions(folder, fs::perms::owner_all, fs::perm_options::replace, ec);
    if (ec) {
        throw BackupError("Impossible de créer le dossier « " + folder.string()
                          + " » : " + ec.message());
    }
}

// The journal files SQLite keeps beside a WAL database.
std::array<std::string, 2> journalSuffixes()
{
    return {"-wal", "-shm"};
}

} // namespace

fs::path backupsDir(const fs::path &dataDir)
{
    return dataDir / "backups";
}

std::string backupFileName(std::chrono::system_clock::time_point when)
{
    return kPrefix + stamp(when) + kSuffix;
}

void copyDatabase(const fs::path &source, const fs::path &target)
{
    std::error_code ec;
    if (!fs::is_regular_file(source, ec)) {
        throw BackupError("Base de données introuvable : " + source.string());
    }
    const fs::path partial = target.string() + ".part";
    removeQuietly(partial);
    try {
        // Read-write without create: a WAL database needs its shared-memory file to be read.
        Db from = open(source, SQLITE_OPEN_READWRITE);
        // Made by hand first: SQLite would give it the umask's modes, and its journal takes
        // the modes of the database file.
        createPrivateFile(partial);
        {
            Db to = open(partial, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
            sqlite3_backup *copy = sqlite3_backup_init(to.get(), "main", from.get(), "main");
            if (!copy) {
                throw BackupError("Sauvegarde impossible : " + sqliteMessage(to.get(), 0));
            }
            // All pages in one step: one read transaction, so the copy is one consistent state.
            int rc = sqlite3_backup_step(copy, -1);
            const int finished = sqlite3_backup_finish(copy);
            if (rc == SQLITE_DONE)
                rc = finished;
            if (rc != SQLITE_OK && rc != SQLITE_DONE) {
                throw BackupError("Sauvegarde impossible : " + sqliteMessage(to.get(), rc));
            }
            // A backup stands alone: no journal files to carry beside it.
            column(to.get(), "PRAGMA journal_mode=DELETE");
            checkIntegrity(to.get());
        }
        fs::rename(partial, target, ec);
        if (ec) {
            throw BackupError("Impossible d'écrire « " + target.string() + " » : " + ec.message());
        }
    } catch (...) {
        removeQuietly(partial);
        throw;
    }
}

fs::path backupDataFolder(const fs::path &dataDir, std::chrono::system_clock::time_point now)
{
    const fs::path folder = backupsDir(dataDir);
    createPrivateFolder(folder);
    // Two backups within one second: the later one is numbered, its name keeps the real time.
    const fs::path target = freeName(folder / backupFileName(now), kSuffix);
    copyDatabase(dataDir / kDatabaseName, target);
    rotate(folder, now, target);
    std::error_code ec;
    if (!fs::is_regular_file(target, ec)) {
        throw BackupError("La sauvegarde « " + target.string() + " » a disparu après la rotation");
    }
    return target;
}

void rotate(const fs::path &backupsFolder, std::chrono::system_clock::time_point now,
            const fs::path &justWritten, std::size_t keep)
{
    auto found = listBackups(backupsFolder, now);
    // The backup just written is kept first, whatever its name says.
    const auto written = std::find_if(found.begin(), found.end(), [&](const Found &f) {
        return !justWritten.empty() && f.file == justWritten;
    });
    if (written != found.end())
        std::rotate(found.begin(), written, written + 1);
    for (std::size_t i = keep; i < found.size(); ++i)
        removeQuietly(found[i].file);
}

std::optional<std::chrono::system_clock::time_point>
lastBackupTime(const fs::path &dataDir, std::chrono::system_clock::time_point now)
{
    const auto found = listBackups(backupsDir(dataDir), now);
    if (found.empty())
        return std::nullopt;
    return found.front().when;
}

void checkRestorable(const fs::path &file)
{
    std::error_code ec;
    if (!fs::is_regular_file(file, ec)) {
        throw BackupError("Fichier introuvable : " + file.string());
    }
    Db db = open(file, SQLITE_OPEN_READONLY);
    checkIntegrity(db.get());
    const auto tables = column(db.get(), "SELECT name FROM sqlite_master WHERE type = 'table'");
    for (const char *needed : {"products", "sales", "cashiers", "businesses"}) {
        if (std::find(tables.begin(), tables.end(), needed) == tables.end()) {
            throw BackupError("Ce fichier n'est pas une sauvegarde de Tilva (table « "
                              + std::string(needed) + " » absente)");
        }
    }
    // A file without this table skips the version check and is judged on its shop tables alone.
    if (std::find(tables.begin(), tables.end(), "schema_migrations") != tables.end()) {
        const auto version = column(db.get(), "SELECT MAX(version) FROM schema_migrations");
        // MAX over an empty table still answers one row, a NULL that column turns into "", and
        // this counts as version 0.
        const int found
            = version.empty() || version.front().empty() ? 0 : std::stoi(version.front());
        // Takes the last migration as the highest, so the list must stay in ascending order. If it
        // ends at 7, a file at 8 is refused, while one at 7 or 5 passes.
        const int known = migrations::all().empty() ? 0 : migrations::all().back().version;
        if (found > known) {
            throw BackupError("Cette sauvegarde vient d'une version plus récente de Tilva "
                              "(schéma "
                              + std::to_string(found) + ", connu jusqu'au " + std::to_string(known)
                              + ")");
        }
    }
}

std::optional<fs::path> restore(const fs::path &dataDir, const fs::path &file,
                                std::chrono::system_clock::time_point now)
{
    checkRestorable(file);
    DataFolderLock lock(dataDir);
    if (!lock.held()) {
        throw BackupError("Tilva est ouvert sur ce dossier de données : fermez l'application "
                          "avant de restaurer une sauvegarde");
    }
    const fs::path current = dataDir / kDatabaseName;
    // The backup is copied next to its final place first, so that a failure leaves the current
    // database untouched.
    const fs::path incoming = dataDir / (std::string(kDatabaseName) + ".restoring");
    copyDatabase(file, incoming);

    std::error_code ec;
    std::optional<fs::path> kept;
    if (fs::exists(current, ec)) {
        // Never over an earlier one: two restores within one second would lose the first.
        kept = freeName(dataDir / (std::string(kDatabaseName) + ".before-restore-" + stamp(now)));
        fs::rename(current, *kept, ec);
        if (ec) {
            removeQuietly(incoming);
            throw BackupError("Impossible de mettre de côté la base actuelle : " + ec.message());
        }
        // The journal files belong to the database just set aside: they go with it.
        for (const std::string &suffix : journalSuffixes()) {
            if (fs::exists(current.string() + suffix, ec))
                fs::rename(current.string() + suffix, kept->string() + suffix, ec);
        }
    }
    fs::rename(incoming, current, ec);
    if (ec) {
        throw BackupError("Impossible de mettre la sauvegarde en place : " + ec.message());
    }
    return kept;
}

DataFolderLock::DataFolderLock(const fs::path &dataDir)
{
    std::error_code ec;
    fs::create_directories(dataDir, ec);
    const int fd = ::open((dataDir / kLockName).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return;
    }
    fd_ = fd;
}

// Closing the descriptor releases the lock; the lock file itself stays in the folder for the next
// holder.
DataFolderLock::~DataFolderLock()
{
    if (fd_ >= 0)
        ::close(fd_);
}

// The temporary lock is released before the function returns, so the answer is only a snapshot.
// Code that needs the folder to stay free must hold its own lock, as restore does. The answer is
// also true when the lock file cannot be opened.
bool inUse(const fs::path &dataDir)
{
    return !DataFolderLock(dataDir).held();
}

} // namespace tilva::storage::backup
