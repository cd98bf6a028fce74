#pragma once

#include "AccessGate.h"
#include "SyncStore.h"

#include <common/Time.h>

#include <chrono>
#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace httplib {
class Server;
}

namespace tilva::syncserver {

// A request the server refuses with 400; the message is shown to whoever sent it.
class BadRequest : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// The records of a push body ({"changes": {"businesses": [...], ...}}), ready to store.
// Throws BadRequest when the body is not acceptable as a whole. `capacity` is the number of
// bytes that may be read from body.data(): with kPushPadding bytes of room after the body, it
// is read in place; without, it is copied first.
std::vector<StoredRecord> recordsFromPush(std::string_view body, std::size_t capacity);
std::vector<StoredRecord> recordsFromPush(std::string_view body);

// The mark of a pull; nullopt when it is not a date.
std::optional<common::Instant> parseSyncMark(std::string text);

// The pull answer: the four lists of every record that arrived strictly after `since`, of
// `business` only when one is given.
std::string pullAnswer(SyncStore &store, common::Instant since,
                       const std::optional<std::string> &business = std::nullopt);

struct ApiSettings
{
    std::size_t maxBody = std::size_t{64} * 1024 * 1024;
    // A pull answers what arrived after its mark minus this: a change pushed late by another
    // till, or a till whose clock is a little off, is still seen.
    std::chrono::milliseconds pullOverlap{std::chrono::minutes(15)};
};

// Routes GET and POST /api/sync to the store behind the gate, with JSON errors and one log
// line per request.
void installSyncApi(httplib::Server &server, SyncStore &store, AccessGate &gate,
                    const ApiSettings &settings);

} // namespace tilva::syncserver
