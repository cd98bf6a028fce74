#pragma once

#include "SyncStore.h"

#include <memory>

namespace tilva::syncserver {

class PostgresPool;

// The store for many tills and several server processes: one table per kind in a PostgreSQL
// database, reached through a bounded pool of connections. Every call is bounded by the
// options' time limit: a database that does not answer in time gives StoreUnavailable.
class PostgresSyncStore final : public SyncStore
{
public:
    PostgresSyncStore(const std::string &url, const StoreOptions &options);
    ~PostgresSyncStore() override;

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
    std::unique_ptr<PostgresPool> pool_;
};

} // namespace tilva::syncserver
