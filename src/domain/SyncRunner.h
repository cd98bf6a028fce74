#pragma once

#include <string>

namespace tilva::domain {

struct SyncResult
{
    bool success = false;
    std::string message{};
};

// Synchronisation with the remote service, as the login and the frame start it. Every
// operation is safe from any thread and may take as long as the network does.
class SyncRunner
{
public:
    SyncRunner() = default;
    SyncRunner(const SyncRunner &) = delete;
    SyncRunner &operator=(const SyncRunner &) = delete;
    virtual ~SyncRunner() = default;

    // One full synchronisation; never throws. A run asked for while another one is running
    // ends at once.
    virtual SyncResult sync() = 0;
    // One full synchronisation to fetch an account that is not known here; true when it ran.
    virtual bool pullUser(const std::string &username) = 0;
    virtual bool hasPendingChanges() = 0;
    virtual bool isSyncing() = 0;
};

} // namespace tilva::domain
