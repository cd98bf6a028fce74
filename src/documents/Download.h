#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace tilva::documents {

// The suggested name with the characters that file systems refuse (/ \ : * ? " < > | and
// control characters) replaced by "-".
std::string safeFileName(std::string_view suggested);

// "Impossible d'enregistrer le fichier: " followed by a French reason for errno `errnum`.
std::string saveFailureMessage(int errnum);

// Fills the file at the given path, a fresh empty file in the download folder; raises on
// failure.
using DownloadWriter = std::function<void(const std::filesystem::path &file)>;

// Delivers a download: the writer fills a hidden temporary file in `folder`, the download
// folder (created when missing), which is then moved under the safe form of `suggestedName`, or
// "name (1).ext", "name (2).ext", ... when that is taken. An existing file is never
// overwritten, and two deliveries at once never claim the same name. Returns the path
// written. On any failure a DocumentError with a French message is raised and no file is left
// behind.
std::filesystem::path saveDownload(const std::filesystem::path &folder,
                                   std::string_view suggestedName, const DownloadWriter &write);

} // namespace tilva::documents
