#include "SyncApi.h"

#include "PushReader.h"

#include <common/Json.h>
#include <common/Logger.h>
#include <sync/RecordKinds.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <limits>
#include <map>

namespace tilva::syncserver {

namespace {

constexpr const char *kJsonType = "application/json; charset=utf-8";

bool isSecretMember(std::string_view name)
{
    std::string lower(name);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower.find("password") != std::string::npos || lower.find("hash") != std::string::npos;
}

// Drops every password or hash member, at any depth.
void dropSecrets(Json &value)
{
    if (value.is_object()) {
        for (auto it = value.begin(); it != value.end();) {
            if (isSecretMember(it.key())) {
                it = value.erase(it);
            } else {
                dropSecrets(*it);
                ++it;
            }
        }
    } else if (value.is_array()) {
        for (auto &element : value) {
            dropSecrets(element);
        }
    }
}

void sendError(ApiAnswer &res, int status, const std::string &message)
{
    res.status = status;
    res.body = Json{{"error", message}}.dump();
}

// The answer of a store that failed: 503 when it may answer later (the tills retry on 503),
// 500 otherwise.
void sendStoreFailure(ApiAnswer &res, const std::exception &e, const char *what)
{
    common::logger().error(what, e);
    if (dynamic_cast<const StoreUnavailable *>(&e) != nullptr) {
        res.headers.emplace_back("Retry-After", "1");
        sendError(res, 503, "Service de synchronisation momentanément indisponible");
    } else {
        sendError(res, 500, what);
    }
}

// Lets the request in, or answers the refusal and gives nothing.
std::optional<AccessGate::Decision> admit(AccessGate &gate, const std::string &remoteAddress,
                                          const std::vector<std::string> &authorizations,
                                          ApiAnswer &res)
{
    try {
        if (authorizations.size() > 1) {
            // Which of two credentials would count is a guess a gate never makes.
            res.headers.emplace_back("WWW-Authenticate", "Bearer");
            sendError(res, 401, "En-tête Authorization répété : un seul jeton par requête");
            return std::nullopt;
        }
        auto decision
            = gate.check(remoteAddress, authorizations.empty() ? "" : authorizations.front());
        if (decision.status == 0) {
            return decision;
        }
        if (decision.retryAfterSeconds > 0) {
            res.headers.emplace_back("Retry-After", std::to_string(decision.retryAfterSeconds));
        }
        if (decision.status == 401) {
            res.headers.emplace_back("WWW-Authenticate", "Bearer");
        }
        sendError(res, decision.status, decision.error);
    } catch (const std::exception &e) {
        sendStoreFailure(res, e, "Vérification du jeton impossible");
    }
    return std::nullopt;
}

// The owner (`userId`) of a business record whose business the server can tell, if any.
std::optional<std::string> ownerOf(const StoredRecord &record)
{
    const Json parsed = Json::parse(record.json);
    const auto owner = parsed.find("userId");
    // An owner that cannot be an id is no one the store could hold.
    if (owner == parsed.end() || !owner->is_string()
        || owner->get_ref<const std::string &>().empty()
        || !isSoundKey(owner->get_ref<const std::string &>())) {
        return std::nullopt;
    }
    return owner->get<std::string>();
}

// A till sends a business record with its owner (`userId`), not the business it belongs to,
// which every other record names. The record belongs to its owner's business, found in the
// same push or in the store; when the server does not know the owner yet (a first push, whose
// users come after the businesses), to the token's business, or else to the one business the
// push's other records name; otherwise to none, until a push claims it.
void scopeBusinessRecords(std::vector<StoredRecord> &records, SyncStore &store,
                          const std::optional<std::string> &tokenBusiness)
{
    std::map<std::string, std::string> owners;
    std::vector<std::string> unknownOwners;
    std::optional<std::string> named;
    bool severalNamed = false;
    for (const auto &record : records) {
        if (record.kind == "users") {
            owners[record.id] = record.businessId;
        }
        if (record.kind != "businesses" && !record.businessId.empty()) {
            severalNamed = severalNamed || (named && *named != record.businessId);
            named = record.businessId;
        }
    }
    for (const auto &record : records) {
        if (record.kind == "businesses" && record.businessId.empty()) {
            if (const auto owner = ownerOf(record); owner && !owners.contains(*owner)) {
                unknownOwners.push_back(*owner);
            }
        }
    }
    if (!unknownOwners.empty()) {
        owners.merge(store.businessesOf("users", unknownOwners));
    }
    for (auto &record : records) {
        if (record.kind != "businesses" || !record.businessId.empty()) {
            continue;
        }
        const auto owner = ownerOf(record);
        const auto known = owner ? owners.find(*owner) : owners.end();
        if (known != owners.end() && !known->second.empty()) {
            record.businessId = known->second;
        } else if (tokenBusiness) {
            record.businessId = *tokenBusiness;
        } else if (named && !severalNamed) {
            record.businessId = *named;
        }
    }
}

std::vector<StoredRecord> recordsOf(PushBody push);

// Per kind whose list the push held, even empty, the records of it that were taken: what the
// answer says it stored, so that a till sees a kind this server skipped.
Json kindsHeld(const PushBody &push)
{
    Json counts = Json::object();
    const auto kinds = sync::recordKinds();
    for (std::size_t k = 0; k < push.lists.size() && k < kinds.size(); ++k) {
        if (push.lists[k].shape == PushList::Shape::List) {
            counts[std::string(kinds[k].name)] = push.lists[k].items.size();
        }
    }
    return counts;
}

// The businesses a push writes: the token's, or else those its records name.
std::vector<std::string> businessesWritten(const std::vector<StoredRecord> &records,
                                           const std::optional<std::string> &tokenBusiness)
{
    if (tokenBusiness) {
        return {*tokenBusiness};
    }
    std::vector<std::string> named;
    for (const auto &record : records) {
        if (!record.businessId.empty()
            && std::find(named.begin(), named.end(), record.businessId) == named.end()) {
            named.push_back(record.businessId);
        }
    }
    return named;
}

// A till of the first protocol reads sales through the old form and drops their later members:
// once its shop uses the later kinds, what it pushes back could lose them, so it must be
// updated first. A till that sends later kinds without naming the protocol is refused too.
bool mustBeUpdated(SyncStore &store, const std::vector<StoredRecord> &records,
                   const std::optional<std::string> &tokenBusiness)
{
    const bool sendsLaterKinds = std::any_of(records.begin(), records.end(), [](const auto &r) {
        return !sync::isFirstProtocolKind(r.kind);
    });
    return sendsLaterKinds || store.usesLaterKinds(businessesWritten(records, tokenBusiness));
}

ApiAnswer handlePush(SyncStore &store, const AccessGate::Decision &access, std::string &body,
                     int protocol)
{
    ApiAnswer res;
    try {
        // One pass over the text, without a tree of the whole body.
        auto push = readPush(body, body.capacity());
        Json storedKinds = kindsHeld(push);
        auto records = recordsOf(std::move(push));
        scopeBusinessRecords(records, store, access.business);
        if (access.business) {
            // A till writes its own business only: one stray record refuses the whole push.
            for (const auto &record : records) {
                if (record.businessId != *access.business) {
                    sendError(res, 403,
                              "Ce jeton ne permet pas d'écrire l'enregistrement " + record.id
                                  + " (\"" + record.kind
                                  + "\") : il appartient à une autre"
                                    " entreprise");
                    return res;
                }
            }
        }
        if (protocol < sync::kProtocol && mustBeUpdated(store, records, access.business)) {
            sendError(res, 426, kOutdatedTillMessage);
            return res;
        }
        const int stored = store.store(records);
        res.status = 200;
        res.body = Json{{"ok", true}, {"stored", stored}, {"storedKinds", std::move(storedKinds)}}
                       .dump();
    } catch (const RecordOfAnotherBusiness &e) {
        sendError(res, 403, e.what());
    } catch (const ChangedInsertOnlyRecord &e) {
        sendError(res, 409, e.what());
    } catch (const BadRequest &e) {
        sendError(res, 400, e.what());
    } catch (const std::exception &e) {
        sendStoreFailure(res, e, "Enregistrement des changements impossible");
    }
    return res;
}

ApiAnswer handlePull(SyncStore &store, const AccessGate::Decision &access,
                     std::chrono::milliseconds overlap,
                     const std::optional<std::string> &lastSyncTime, int protocol)
{
    ApiAnswer res;
    // Without a mark, everything counts as changed: every record arrived after 1970.
    auto since = common::fromMillis(0);
    if (lastSyncTime) {
        const auto &text = *lastSyncTime;
        const auto mark = parseSyncMark(text);
        if (!mark) {
            // Shown back only when it can be: the error is JSON, which holds UTF-8 only.
            const bool showable = text.size() <= 64 && isUtf8(text) && isSoundKey(text);
            sendError(res, 400, "Paramètre lastSyncTime invalide" + (showable ? " : " + text : ""));
            return res;
        }
        // A till of this version sends back the answer's serverTime, the store's own clock;
        // an older one its own clock. The overlap covers a push still committing when the mark
        // was taken, or an older till's clock a little off. A mark ahead of the server's clock
        // is a till's clock running fast: taken as if it were right, it would skip what
        // arrives until the server's clock catches up.
        since = std::min(*mark, common::now()) - overlap;
    }
    try {
        // The answer is tens of megabytes on a first run: moved into place, not copied.
        res.body = pullAnswer(store, since, access.business, protocol);
        res.status = 200;
    } catch (const std::exception &e) {
        sendStoreFailure(res, e, "Lecture des changements impossible");
    }
    return res;
}

} // namespace

namespace {

// A name from a request, cut to a length fit for an error message, on a character boundary.
std::string shortened(std::string_view name)
{
    constexpr std::size_t kMaxShown = 64;
    if (name.size() <= kMaxShown) {
        return std::string(name);
    }
    std::size_t end = kMaxShown;
    while (end > 0 && (static_cast<unsigned char>(name[end]) & 0xC0) == 0x80) {
        --end;
    }
    return std::string(name.substr(0, end)) + "…";
}

std::vector<StoredRecord> recordsOf(PushBody push)
{
    if (push.outcome == PushBody::Outcome::Invalid) {
        throw BadRequest("Corps de la requête : JSON invalide");
    }
    if (push.outcome == PushBody::Outcome::TooDeep) {
        throw BadRequest("Corps de la requête : JSON trop imbriqué");
    }
    if (!push.changesIsObject) {
        throw BadRequest("Le membre \"changes\" est manquant ou n'est pas un objet");
    }

    if (push.unknownKind) {
        // Skipped, its records would be lost while the till moves its mark past them.
        throw BadRequest("Type d'enregistrement inconnu dans \"changes\" : \""
                         + shortened(*push.unknownKind) + "\"");
    }

    std::vector<StoredRecord> records;
    std::size_t count = 0;
    for (const auto &list : push.lists) {
        count += list.items.size();
    }
    records.reserve(count);
    const auto kinds = sync::recordKinds();
    for (std::size_t k = 0; k < push.lists.size(); ++k) {
        const sync::RecordKind &kind = kinds[k];
        auto &list = push.lists[k];
        if (list.shape == PushList::Shape::Absent || list.shape == PushList::Shape::Null) {
            continue;
        }
        const std::string name(kind.name);
        if (list.shape != PushList::Shape::List) {
            throw BadRequest("Le membre \"" + name + "\" doit être une liste");
        }
        for (auto &item : list.items) {
            if (!item.isObject) {
                throw BadRequest("Enregistrement invalide dans \"" + name
                                 + "\" : un objet est attendu");
            }
            if (!item.id || item.id->empty()) {
                throw BadRequest("Enregistrement sans identifiant dans \"" + name + "\"");
            }
            // Named by its place, since its id cannot be shown as it is.
            if (!isSoundKey(*item.id)) {
                throw BadRequest("Identifiant invalide pour l'enregistrement n° "
                                 + std::to_string(&item - list.items.data() + 1) + " de \"" + name
                                 + "\" : plus de " + std::to_string(kMaxKeyBytes)
                                 + " octets ou caractère de contrôle");
            }
            if (item.businessId && !isSoundKey(*item.businessId)) {
                throw BadRequest("Entreprise (businessId) invalide pour l'enregistrement "
                                 + *item.id + " dans \"" + name + "\" : plus de "
                                 + std::to_string(kMaxKeyBytes)
                                 + " octets ou caractère de contrôle");
            }
            const auto changedAt
                = item.updatedAt ? common::tryParseIso(*item.updatedAt) : std::nullopt;
            if (!changedAt) {
                throw BadRequest("Date de mise à jour (updatedAt) invalide pour l'enregistrement "
                                 + *item.id + " dans \"" + name + "\"");
            }
            // A business record names its owner, not its business: scopeBusinessRecords finds
            // it, unless the record names it. Every other record names its business.
            std::string businessId = item.businessId.value_or("");
            std::string json;
            if (kind.mayCarrySecrets) {
                // The server never keeps a password or its hash, whatever a till sends.
                Json user = Json::parse(item.text);
                dropSecrets(user);
                json = user.dump();
            } else {
                // Checked JSON already: kept as it came, it goes back out as it is.
                json = item.text;
            }
            records.push_back(
                {name, std::move(*item.id), std::move(businessId), *changedAt, std::move(json)});
        }
    }
    return records;
}

} // namespace

std::vector<StoredRecord> recordsFromPush(std::string_view body, std::size_t capacity)
{
    // One pass over the text, without a tree of the whole body: a first run pushes tens of
    // megabytes.
    return recordsOf(readPush(body, capacity));
}

std::vector<StoredRecord> recordsFromPush(std::string_view body)
{
    return recordsOf(readPush(body));
}

std::optional<common::Instant> parseSyncMark(std::string text)
{
    if (auto mark = common::tryParseIso(text)) {
        return mark;
    }
    // A till inserts the mark without percent-encoding, so the "+" of an offset arrives as a
    // space once the query is decoded.
    if (const auto space = text.rfind(' '); space != std::string::npos) {
        text[space] = '+';
        return common::tryParseIso(text);
    }
    return std::nullopt;
}

namespace {

// A product as a till of the first protocol may take it: that till refuses a negative stock,
// and so the whole pull. The stored record keeps its stock; the till sees 0.
std::string withoutNegativeStock(const std::string &json)
{
    Json product = Json::parse(json);
    const auto stock = product.find("stock");
    if (stock == product.end() || !stock->is_number() || stock->get<double>() >= 0) {
        return json;
    }
    *stock = 0;
    return product.dump();
}

} // namespace

int protocolOf(const std::optional<std::string_view> &header)
{
    int protocol = 1;
    if (header) {
        const auto *end = header->data() + header->size();
        const auto [last, error] = std::from_chars(header->data(), end, protocol);
        if (error != std::errc() || last != end || protocol < 1) {
            protocol = 1;
        }
    }
    return protocol;
}

std::string pullAnswer(SyncStore &store, common::Instant since,
                       const std::optional<std::string> &business, int protocol)
{
    const auto kinds = sync::recordKinds();
    const bool firstProtocol = protocol < sync::kProtocol;
    const auto answered = [&](const sync::RecordKind &kind) {
        return !firstProtocol || sync::isFirstProtocolKind(kind.name);
    };
    std::vector<std::string> lists(kinds.size());
    const auto add = [&](const StoredRecord &record) {
        const sync::RecordKind *kind = sync::findRecordKind(record.kind);
        if (!kind || !answered(*kind)) {
            return;
        }
        auto &list = lists[static_cast<std::size_t>(kind - kinds.data())];
        if (!list.empty()) {
            list += ',';
        }
        if (firstProtocol && record.kind == "products") {
            list += withoutNegativeStock(record.json);
            return;
        }
        // The stored text is a checked record, so it goes out as it is.
        list += record.json;
    };
    const common::Instant readAt = store.forEachArrivedAfter(since, business, add);
    // The store's clock, in the form of the marks: the till's next pull asks from it, so a
    // till whose own clock is off misses nothing. Older tills skip a member they do not know.
    const std::string serverTime = "\"serverTime\":\"" + common::toIso(readAt) + '"';
    // Braces, the clock and its comma, and per list its quoted name, colon, brackets and comma.
    std::size_t size = 3 + serverTime.size();
    for (std::size_t i = 0; i < kinds.size(); ++i) {
        size += kinds[i].name.size() + lists[i].size() + 6;
    }
    std::string answer;
    answer.reserve(size);
    answer += '{';
    for (std::size_t i = 0; i < kinds.size(); ++i) {
        if (!answered(kinds[i])) {
            continue;
        }
        if (answer.size() > 1) {
            answer += ',';
        }
        answer += '"';
        answer += kinds[i].name;
        answer += "\":[";
        answer += lists[i];
        answer += ']';
    }
    if (answer.size() > 1) {
        answer += ',';
    }
    answer += serverTime;
    answer += '}';
    return answer;
}

ApiAnswer errorAnswer(int status, const std::string &message)
{
    ApiAnswer answer;
    sendError(answer, status, message);
    return answer;
}

SyncApi::SyncApi(SyncStore &store, AccessGate &gate, const ApiSettings &settings)
    : store_(store)
    , gate_(gate)
    , settings_(settings)
{}

std::optional<AccessGate::Decision> SyncApi::admit(const std::string &remoteAddress,
                                                   const std::vector<std::string> &authorizations,
                                                   ApiAnswer &refusal)
{
    return tilva::syncserver::admit(gate_, remoteAddress, authorizations, refusal);
}

ApiAnswer SyncApi::push(const AccessGate::Decision &access, std::string &body, int protocol)
{
    return handlePush(store_, access, body, protocol);
}

ApiAnswer SyncApi::pull(const AccessGate::Decision &access,
                        const std::optional<std::string> &lastSyncTime, int protocol)
{
    return handlePull(store_, access, settings_.pullOverlap, lastSyncTime, protocol);
}

} // namespace tilva::syncserver
