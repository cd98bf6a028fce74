#include "SyncApi.h"

#include "PushReader.h"

#include <common/Json.h>
#include <common/Logger.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <limits>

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

ApiAnswer handlePush(SyncStore &store, const AccessGate::Decision &access, std::string &body)
{
    ApiAnswer res;
    try {
        const auto records = recordsFromPush(body, body.capacity());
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
        const int stored = store.store(records);
        res.status = 200;
        res.body = Json{{"ok", true}, {"stored", stored}}.dump();
    } catch (const BadRequest &e) {
        sendError(res, 400, e.what());
    } catch (const std::exception &e) {
        sendStoreFailure(res, e, "Enregistrement des changements impossible");
    }
    return res;
}

ApiAnswer handlePull(SyncStore &store, const AccessGate::Decision &access,
                     std::chrono::milliseconds overlap,
                     const std::optional<std::string> &lastSyncTime)
{
    ApiAnswer res;
    // Without a mark, everything counts as changed.
    auto since = common::fromMillis(std::numeric_limits<std::int64_t>::min());
    if (lastSyncTime) {
        const auto &text = *lastSyncTime;
        const auto mark = parseSyncMark(text);
        if (!mark) {
            sendError(res, 400, "Paramètre lastSyncTime invalide : " + text);
            return res;
        }
        // The mark is the till's clock, the arrival times the server's: the overlap covers a
        // push that arrived just before the till's last pull ended, or a clock a little off.
        since = *mark - overlap;
    }
    try {
        // The answer is tens of megabytes on a first run: moved into place, not copied.
        res.body = pullAnswer(store, since, access.business);
        res.status = 200;
    } catch (const std::exception &e) {
        sendStoreFailure(res, e, "Lecture des changements impossible");
    }
    return res;
}

} // namespace

namespace {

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

    std::vector<StoredRecord> records;
    std::size_t count = 0;
    for (const auto &list : push.lists) {
        count += list.items.size();
    }
    records.reserve(count);
    for (std::size_t k = 0; k < kChangeKinds.size(); ++k) {
        auto &list = push.lists[k];
        if (list.shape == PushList::Shape::Absent || list.shape == PushList::Shape::Null) {
            continue;
        }
        const std::string name(kChangeKinds[k]);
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
            const auto changedAt
                = item.updatedAt ? common::tryParseIso(*item.updatedAt) : std::nullopt;
            if (!changedAt) {
                throw BadRequest("Date de mise à jour (updatedAt) invalide pour l'enregistrement "
                                 + *item.id + " dans \"" + name + "\"");
            }
            std::string json;
            std::string businessId;
            if (kChangeKinds[k] == "businesses") {
                // A business belongs to itself.
                businessId = *item.id;
                json = item.text;
            } else if (kChangeKinds[k] == "users") {
                // The server never keeps a password or its hash, whatever a till sends.
                const Json parsed = Json::parse(item.text);
                Json user = Json::object();
                for (const auto &[member, value] : parsed.items()) {
                    if (!isSecretMember(member)) {
                        user[member] = value;
                    }
                }
                businessId = item.businessId.value_or("");
                json = user.dump();
            } else {
                businessId = item.businessId.value_or("");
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

std::string pullAnswer(SyncStore &store, common::Instant since,
                       const std::optional<std::string> &business)
{
    std::array<std::string, kChangeKinds.size()> lists;
    store.forEachArrivedAfter(since, business, [&lists](const StoredRecord &record) {
        const auto it = std::find(kChangeKinds.begin(), kChangeKinds.end(), record.kind);
        if (it == kChangeKinds.end()) {
            return;
        }
        auto &list = lists[static_cast<std::size_t>(it - kChangeKinds.begin())];
        if (!list.empty()) {
            list += ',';
        }
        // The stored text is a checked record, so it goes out as it is.
        list += record.json;
    });
    std::size_t size = 64;
    for (const auto &list : lists) {
        size += list.size();
    }
    std::string answer;
    answer.reserve(size);
    answer += '{';
    for (std::size_t i = 0; i < kChangeKinds.size(); ++i) {
        if (i > 0) {
            answer += ',';
        }
        answer += '"';
        answer += kChangeKinds[i];
        answer += "\":[";
        answer += lists[i];
        answer += ']';
    }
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

ApiAnswer SyncApi::push(const AccessGate::Decision &access, std::string &body)
{
    return handlePush(store_, access, body);
}

ApiAnswer SyncApi::pull(const AccessGate::Decision &access,
                        const std::optional<std::string> &lastSyncTime)
{
    return handlePull(store_, access, settings_.pullOverlap, lastSyncTime);
}

} // namespace tilva::syncserver
