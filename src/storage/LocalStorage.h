#pragma once

#include "common/Json.h"

#include <filesystem>
#include <optional>
#include <string>

namespace tilva::storage {

// The application's local key-value store: "local-storage.json" in the data folder, one JSON
// object whose members are the keys and whose values are the stored texts. Every call reads
// the file afresh, so two windows or processes over one data folder see each other's writes;
// every write replaces the file atomically (temporary file, flush, rename).
class LocalStorage
{
public:
    // The names the application stores its texts under, one spelling each.
    static constexpr const char *kSessionKey = "tilva_session";
    static constexpr const char *kSyncMarkKey = "tilva_last_sync_time";
    static constexpr const char *kPullMarkKey = "tilva_last_pull_time";
    static constexpr const char *kTillTokenKey = "tilva_sync_token";
    static constexpr const char *kPrinterKey = "tilva_printer";

    // SyncMark is where the next push starts, on the till's clock; PullMark where the next pull
    // starts, on the server's clock when it tells it.
    enum class Key { Session, SyncMark, PullMark, TillToken, Printer };
    static const char *name(Key key);

    explicit LocalStorage(std::filesystem::path file);
    // The store of a data folder: its "local-storage.json".
    static LocalStorage inFolder(const std::filesystem::path &dataDir);

    std::optional<std::string> getItem(const std::string &key) const;
    // The object names a file; writing changes the file, not the object.
    void setItem(const std::string &key, const std::string &value) const;
    void removeItem(const std::string &key) const;

    std::optional<std::string> get(Key key) const { return getItem(name(key)); }
    void set(Key key, const std::string &value) const { setItem(name(key), value); }
    void remove(Key key) const { removeItem(name(key)); }

    // The one reader of the stored session record: none when absent, empty or JSON null.
    // Throws when the store cannot be read or the text is not JSON; each caller decides what
    // that means for it.
    std::optional<Json> session() const;

    const std::filesystem::path &file() const { return file_; }

private:
    std::filesystem::path file_;
};

} // namespace tilva::storage
