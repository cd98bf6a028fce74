/*
 * Stores texts by key in one JSON file that is read whole and rewritten whole. setItem() and
 * removeItem() hold the process-wide mutex while they read the object, change it and hand it to
 * writeObject(), which fills a temporary file and renames it over the old one. The mutex covers
 * threads of this process only; the rename is what keeps another process from reading a
 * half-written file. session() builds on getItem() and parses the text it finds.
 */
#include "storage/LocalStorage.h"

#include "common/Json.h"
#include "common/Logger.h"

#include <atomic>
#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <string>
#include <unistd.h>

namespace tilva::storage {

namespace {

// Serialises read-modify-write cycles of this process.
std::mutex &storeMutex()
{
    // Not recursive: a method that holds this lock must not call another that takes it, which is
    // why session() leaves the locking to getItem().
    static std::mutex mutex;
    return mutex;
}

// Reads the stored object. A file that is not a JSON object is moved aside as
// "<file>.corrupt" (never destroyed) and reads as empty.
Json readObject(const std::filesystem::path &file)
{
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        return Json::object();
    }
    std::stringstream buffer;
    buffer << in.rdbuf();
    in.close();
    // With exceptions turned off, bad JSON comes back as a discarded value, so it joins valid JSON
    // that is no object, such as a list, in being moved aside.
    Json parsed = Json::parse(buffer.str(), nullptr, false);
    if (!parsed.is_discarded() && parsed.is_object()) {
        return parsed;
    }
    auto aside = file;
    aside += ".corrupt";
    std::error_code ec;
    std::filesystem::rename(file, aside, ec);
    common::logger().error("Stockage local illisible, mis de côté:", aside.string(),
                           ec ? ec.message() : std::string());
    return Json::object();
}

// A temporary name of this write's own: two processes over one data folder must never
// write into, or rename, each other's temporary file.
std::filesystem::path temporaryFor(const std::filesystem::path &file)
{
    static std::atomic<unsigned> counter{0};
    auto temp = file;
    // For process 4120's first write this appends ".tmp.4120.1", and ".tmp.4120.2" for its next.
    temp += ".tmp." + std::to_string(::getpid()) + "." + std::to_string(++counter);
    return temp;
}

void writeObject(const std::filesystem::path &file, const Json &object)
{
    std::error_code ec;
    std::filesystem::create_directories(file.parent_path(), ec);
    const auto temp = temporaryFor(file);
    // Serialised before the temporary file is opened: dump() throws on text that is not UTF-8, and
    // then leaves no file behind.
    const std::string text = object.dump();
    // Only its owner may read it: it holds the till's sync token.
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    FILE *out = fd < 0 ? nullptr : ::fdopen(fd, "wb");
    if (fd >= 0 && !out) {
        ::close(fd);
    }
    if (!out) {
        throw std::runtime_error("Écriture du stockage local impossible: " + temp.string());
    }
    // The bytes must reach the disk before the rename, or a power cut could leave the new name on
    // incomplete content.
    const bool written = std::fwrite(text.data(), 1, text.size(), out) == text.size()
                         && std::fflush(out) == 0 && ::fsync(fileno(out)) == 0;
    const bool closed = std::fclose(out) == 0;
    if (written && closed) {
        std::filesystem::rename(temp, file, ec);
    }
    if (!written || !closed || ec) {
        std::filesystem::remove(temp, ec);
        throw std::runtime_error("Écriture du stockage local impossible: " + file.string());
    }
}

} // namespace

const char *LocalStorage::name(Key key)
{
    switch (key) {
    case Key::Session:
        return kSessionKey;
    case Key::SyncMark:
        return kSyncMarkKey;
    case Key::PullMark:
        return kPullMarkKey;
    case Key::TillToken:
        return kTillTokenKey;
    case Key::Printer:
        return kPrinterKey;
    }
    throw std::logic_error("clé de stockage local inconnue");
}

LocalStorage LocalStorage::inFolder(const std::filesystem::path &dataDir)
{
    return LocalStorage(dataDir / "local-storage.json");
}

LocalStorage::LocalStorage(std::filesystem::path file)
    : file_(std::move(file))
{}

std::optional<std::string> LocalStorage::getItem(const std::string &key) const
{
    std::lock_guard lock(storeMutex());
    const Json object = readObject(file_);
    const auto it = object.find(key);
    if (it == object.end() || !it->is_string()) {
        return std::nullopt;
    }
    return it->get<std::string>();
}

void LocalStorage::setItem(const std::string &key, const std::string &value) const
{
    std::lock_guard lock(storeMutex());
    Json object = readObject(file_);
    object[key] = value;
    writeObject(file_, object);
}

std::optional<Json> LocalStorage::session() const
{
    const std::optional<std::string> text = get(Key::Session);
    if (!text || text->empty()) {
        return std::nullopt;
    }
    Json parsed = Json::parse(*text);
    if (parsed.is_null()) {
        return std::nullopt;
    }
    return parsed;
}

void LocalStorage::removeItem(const std::string &key) const
{
    std::lock_guard lock(storeMutex());
    Json object = readObject(file_);
    // An absent key causes no write.
    if (object.erase(key) > 0) {
        writeObject(file_, object);
    }
}

} // namespace tilva::storage
