#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>

namespace tilva::storage::backup {

// Why a backup or a restore did not happen, in French, as the user reads it.
class BackupError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// How many copies the backups folder keeps; older ones are deleted after each new one.
inline constexpr std::size_t kKeptBackups = 14;

// The backups folder of a data folder.
std::filesystem::path backupsDir(const std::filesystem::path &dataDir);
// "tilva-YYYYMMDD-HHMMSS.db", in local time; a second backup within that second is named
// "tilva-YYYYMMDD-HHMMSS-2.db", and so on.
std::string backupFileName(std::chrono::system_clock::time_point when);

// Copies the database file `source` into `target` with SQLite's online backup, which reads one
// consistent state while other connections go on writing (WAL). The copy is written beside the
// target, checked with PRAGMA integrity_check, and only then renamed into place: a target that
// exists is always a whole, checked database. Throws BackupError.
void copyDatabase(const std::filesystem::path &source, const std::filesystem::path &target);

// One backup of the data folder's tilva.db into its backups folder (created when missing, only
// its owner may read it), then the newest kKeptBackups kept, the new one always among them.
// Answers the new file, read back after the rotation. Throws BackupError.
std::filesystem::path backupDataFolder(const std::filesystem::path &dataDir,
                                       std::chrono::system_clock::time_point now
                                       = std::chrono::system_clock::now());

// Deletes the oldest backups of the folder beyond `keep`, by the time in their names; names
// later than `now` (given while the clock was ahead) count as the oldest. `justWritten` is
// kept whatever its name.
void rotate(const std::filesystem::path &backupsFolder, std::chrono::system_clock::time_point now,
            const std::filesystem::path &justWritten = {}, std::size_t keep = kKeptBackups);

// When the newest backup of the data folder was taken, in the order rotate keeps; none
// without one.
std::optional<std::chrono::system_clock::time_point>
lastBackupTime(const std::filesystem::path &dataDir,
               std::chrono::system_clock::time_point now = std::chrono::system_clock::now());

// Throws BackupError unless `file` is a Tilva database this version can open: it opens, passes
// integrity_check, holds the shop's tables, and its schema is this version's or an older one
// that the migrations bring up to date.
void checkRestorable(const std::filesystem::path &file);

// Puts the backup `file` in place of the data folder's tilva.db, after checkRestorable, and
// while no Tilva runs on that folder. The database replaced is kept beside it as
// "tilva.db.before-restore-YYYYMMDD-HHMMSS" (with its journal files; "…-2", "…-3" when that
// name is taken, never over an earlier one). Answers that kept file,
// none when the folder had no database. Throws BackupError.
std::optional<std::filesystem::path>
restore(const std::filesystem::path &dataDir, const std::filesystem::path &file,
        std::chrono::system_clock::time_point now = std::chrono::system_clock::now());

// Held by a running application for its data folder: an advisory lock on "tilva.lock" in the
// folder, released by the system when the process ends, however it ends.
class DataFolderLock final
{
public:
    explicit DataFolderLock(const std::filesystem::path &dataDir);
    ~DataFolderLock();
    DataFolderLock(const DataFolderLock &) = delete;
    DataFolderLock &operator=(const DataFolderLock &) = delete;

    // False when another process already holds the folder, or the lock file cannot be made.
    bool held() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

// Whether some process holds the data folder's lock.
bool inUse(const std::filesystem::path &dataDir);

} // namespace tilva::storage::backup
