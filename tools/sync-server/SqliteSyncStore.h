#pragma once

#include "Sqlite.h"
#include "SyncStore.h"

#include <mutex>

namespace tilva::syncserver {

// The embedded store: one SQLite file, one table of records keyed by kind and id. Calls are
// serialised over the one connection.
class SqliteSyncStore final : public SyncStore
{
public:
    explicit SqliteSyncStore(const std::string &path);

    int store(const std::vector<StoredRecord> &records) override;
    std::map<std::string, std::string> businessesOf(std::string_view kind,
                                                    const std::vector<std::string> &ids) override;
    common::Instant
    forEachArrivedAfter(common::Instant since, const std::optional<std::string> &business,
                        const std::function<void(const StoredRecord &)> &visit) override;

    bool usesLaterKinds(const std::vector<std::string> &businesses) override;
    void addToken(const std::string &sha256, const TokenInfo &token) override;
    std::vector<TokenInfo> tokens() override;
    bool revokeToken(const std::string &id) override;
    bool hasTokens() override;
    std::optional<TokenInfo> useToken(const std::string &sha256, common::Instant now) override;

private:
    std::mutex mutex_;
    Database db_;
};

} // namespace tilva::syncserver
