#pragma once

#include "Sqlite.h"

#include <common/Time.h>

#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace tilva::syncserver {

// One record as it is kept: its kind ("businesses", "products", "sales" or "users"), its
// identifier, its last change and its JSON text exactly as it will be sent back.
struct StoredRecord
{
    std::string kind;
    std::string id;
    common::Instant updatedAt;
    std::string json;
};

// The server's own store: one SQLite file, one table of records keyed by kind and id.
// Safe to call from several threads; calls are serialised over the one connection.
class SyncStore
{
public:
    explicit SyncStore(const std::string &path);

    // Writes every record in one transaction. A record replaces the stored one with the same
    // kind and id unless the stored one changed later. Answers how many records were written;
    // on failure nothing is written.
    int store(const std::vector<StoredRecord> &records);

    // Every record changed strictly after `since`, oldest change first.
    void forEachChangedAfter(common::Instant since,
                             const std::function<void(const StoredRecord &)> &visit);

private:
    std::mutex mutex_;
    Database db_;
};

} // namespace tilva::syncserver
