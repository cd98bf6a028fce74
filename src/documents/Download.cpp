/*
 * Saves a document so that its final name appears only once the content is complete. The writer
 * fills a temporary file in the target folder, the file is flushed to disk, and claimName then
 * moves it to the first free name, reporting a taken name apart from a real error so that
 * saveDownload can try the next number. System errors end in fail, which throws a DocumentError
 * built from the error number.
 */
#include "documents/Download.h"

#include "common/Logger.h"
#include "documents/DocumentError.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace tilva::documents {

namespace fs = std::filesystem;

namespace {

std::string reasonFor(int errnum)
{
    switch (errnum) {
    case ENOSPC:
        return "le disque est plein";
    case EDQUOT:
        return "le quota du disque est atteint";
    case EACCES:
    case EPERM:
        return "accès refusé";
    case EROFS:
        return "le support est en lecture seule";
    case ENOENT:
        return "dossier introuvable";
    case ENOTDIR:
        return "le chemin du dossier passe par un fichier";
    case EEXIST:
        return "un fichier du même nom existe déjà";
    case ENAMETOOLONG:
        return "le nom du fichier est trop long";
    case EIO:
        return "erreur d'entrée-sortie du disque";
    case EFBIG:
        return "le fichier dépasse la taille permise";
    default:
        return std::generic_category().message(errnum);
    }
}

[[noreturn]] void fail(int errnum)
{
    throw DocumentError(saveFailureMessage(errnum));
}

// The permissions a new file gets from the process's umask, read without changing it.
mode_t filePermissions()
{
    // This mask stands when the status file cannot be read or has no Umask line. The umask call
    // reports the mask only by replacing it, which would affect files that other threads create at
    // that moment.
    mode_t mask = 022;
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("Umask:", 0) == 0) {
            // The value is octal: "0022" gives the mask 022 and the permissions 0644.
            mask = static_cast<mode_t>(std::stoul(line.substr(6), nullptr, 8));
            break;
        }
    }
    return 0666 & ~mask;
}

enum class Claim { Done, Taken };

// Moves `from` to `to` unless `to` exists, atomically where the file system allows it.
Claim claimName(const fs::path &from, const fs::path &to)
{
#ifdef RENAME_NOREPLACE
    // The flag makes the kernel refuse an existing target within the move itself, so no other
    // process can take the name between a check and the move.
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
        return Claim::Done;
    }
    if (errno == EEXIST) {
        return Claim::Taken;
    }
    // These errors mean that the kernel or the file system does not support the flag, and the hard
    // link below is tried instead. Any other error is final.
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) {
        fail(errno);
    }
#endif
    // A hard link also fails when the target exists. Once it is made the file has two names, and
    // removing the temporary one completes the move.
    if (::link(from.c_str(), to.c_str()) == 0) {
        ::unlink(from.c_str());
        return Claim::Done;
    }
    if (errno == EEXIST) {
        return Claim::Taken;
    }
    if (errno != EPERM && errno != ENOTSUP && errno != EMLINK) {
        fail(errno);
    }
    // File systems without hard links: reserve the name first, then replace the placeholder.
    const int fd = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        if (errno == EEXIST) {
            return Claim::Taken;
        }
        fail(errno);
    }
    ::close(fd);
    if (::rename(from.c_str(), to.c_str()) != 0) {
        // The error is kept first because unlink may change errno. The placeholder is removed so
        // that a failed move leaves no empty file under the name.
        const int err = errno;
        ::unlink(to.c_str());
        fail(err);
    }
    return Claim::Done;
}

// Runs before the file gets its final name, so that the name does not appear ahead of content
// still waiting to reach the disk. Failure here stops the delivery.
void syncFile(const fs::path &path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        fail(errno);
    }
    if (::fsync(fd) != 0) {
        const int err = errno;
        ::close(fd);
        fail(err);
    }
    ::close(fd);
}

// Makes the new directory entry itself last through a power cut. Failure is only logged, since the
// file already stands under its name.
void syncDirectory(const fs::path &dir)
{
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0 || ::fsync(fd) != 0) {
        common::logger().warn("[Documents] synchronisation du dossier " + dir.string()
                              + " impossible");
    }
    if (fd >= 0) {
        ::close(fd);
    }
}

} // namespace

std::string safeFileName(std::string_view suggested)
{
    std::string out(suggested);
    for (char &c : out) {
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x20 || b == 0x7F || c == '/' || c == '\\' || c == ':' || c == '*' || c == '?'
            || c == '"' || c == '<' || c == '>' || c == '|') {
            c = '-';
        }
    }
    // "." and ".." name folders, and an empty name would leave only the folder's path.
    if (out.empty() || out == "." || out == "..") {
        out = "document";
    }
    return out;
}

std::string saveFailureMessage(int errnum)
{
    return "Impossible d'enregistrer le fichier: " + reasonFor(errnum);
}

fs::path saveDownload(const fs::path &folder, std::string_view suggestedName,
                      const DownloadWriter &write)
{
    const fs::path &dir = folder;
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec || !fs::is_directory(dir)) {
        fail(ec ? ec.value() : ENOTDIR);
    }

    // The temporary file is in the target folder because renames and hard links do not cross file
    // systems.
    std::string pattern = (dir / ".tilva-download-XXXXXX").string();
    const int fd = ::mkstemp(pattern.data());
    if (fd < 0) {
        fail(errno);
    }
    // mkstemp has replaced the X's in the pattern with the real name. It creates the file for its
    // owner alone, so the usual permissions are set next.
    const fs::path temp = pattern;
    ::fchmod(fd, filePermissions());
    ::close(fd);

    // Deletes the temporary file however the function is left, including by an exception from the
    // writer. Clearing the path after a successful claim disarms it.
    struct TempGuard
    {
        fs::path path;
        ~TempGuard()
        {
            if (!path.empty()) {
                ::unlink(path.c_str());
            }
        }
    } guard{temp};

    write(temp);
    syncFile(temp);

    const std::string name = safeFileName(suggestedName);
    // Only the last dot counts, and a leading dot starts no extension: "a.tar.gz" becomes "a.tar
    // (1).gz" when taken, while ".notes" becomes ".notes (1)".
    const auto dot = name.rfind('.');
    const bool hasExtension = dot != std::string::npos && dot > 0;
    const std::string stem = hasExtension ? name.substr(0, dot) : name;
    const std::string extension = hasExtension ? name.substr(dot) : std::string();

    for (int n = 0; n < 100000; ++n) {
        const fs::path target
            = dir / (n == 0 ? name : stem + " (" + std::to_string(n) + ")" + extension);
        if (claimName(temp, target) == Claim::Done) {
            guard.path.clear();
            syncDirectory(dir);
            return target;
        }
    }
    fail(EEXIST);
}

} // namespace tilva::documents
