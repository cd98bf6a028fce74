#pragma once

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
    // The store of the current data folder (TILVA_DATA_DIR is read at each call).
    LocalStorage();
    explicit LocalStorage(std::filesystem::path file);

    std::optional<std::string> getItem(const std::string &key) const;
    void setItem(const std::string &key, const std::string &value);
    void removeItem(const std::string &key);

    const std::filesystem::path &file() const { return file_; }

private:
    std::filesystem::path file_;
};

} // namespace tilva::storage
