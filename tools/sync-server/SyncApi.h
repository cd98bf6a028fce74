#pragma once

#include "AccessGate.h"
#include "SyncStore.h"

#include <common/Time.h>
#include <sync/RecordKinds.h>

#include <chrono>
#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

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

// The pull answer: per kind, the list of every record that arrived strictly after `since`, of
// `business` only when one is given, and `serverTime`, the store's clock before it read them. For a
// till of the first protocol, the four kinds it knows only, and a product's negative stock sent as
// 0, which such a till would refuse.
std::string pullAnswer(SyncStore &store, common::Instant since,
                       const std::optional<std::string> &business = std::nullopt,
                       int protocol = sync::kProtocol);

// The protocol a request's X-Tilva-Protocol header names: 1 when absent or not a number.
int protocolOf(const std::optional<std::string_view> &header);

// Refused to a till of the first protocol once its shop uses the later kinds.
inline constexpr const char *kOutdatedTillMessage
    = "Cette caisse doit être mise à jour avant de synchroniser";

struct ApiSettings
{
    std::size_t maxBody = std::size_t{64} * 1024 * 1024;
    // A pull answers what arrived after its mark minus this: a push stamped before the mark
    // but committed after it, or an older till's mark on its own clock a little off, is still
    // seen.
    std::chrono::milliseconds pullOverlap{std::chrono::seconds(60)};
};

// An answer of the endpoints, as the HTTP front sends it: a status, JSON, extra headers.
struct ApiAnswer
{
    int status = 200;
    std::string body;
    std::vector<std::pair<std::string, std::string>> headers;
};

ApiAnswer errorAnswer(int status, const std::string &message);

// The endpoints over plain values, called by the HTTP front away from its I/O thread (they
// wait on the store). The front calls admit() once the headers are read, before any body;
// then push() or pull() for a request let in.
class SyncApi
{
public:
    SyncApi(SyncStore &store, AccessGate &gate, const ApiSettings &settings);

    // `authorizations` holds every Authorization header of the request, as it came. Answers
    // the request's scope, or sets `refusal` and answers nothing.
    std::optional<AccessGate::Decision> admit(const std::string &remoteAddress,
                                              const std::vector<std::string> &authorizations,
                                              ApiAnswer &refusal);
    // `body` holds the push as it came; with kPushPadding spare bytes it is read in place.
    // `protocol` is the till's, as protocolOf reads it.
    ApiAnswer push(const AccessGate::Decision &access, std::string &body, int protocol);
    // `lastSyncTime` is the query parameter, decoded; nullopt when absent.
    ApiAnswer pull(const AccessGate::Decision &access,
                   const std::optional<std::string> &lastSyncTime, int protocol);

    std::size_t maxBody() const { return settings_.maxBody; }

private:
    SyncStore &store_;
    AccessGate &gate_;
    ApiSettings settings_;
};

} // namespace tilva::syncserver
