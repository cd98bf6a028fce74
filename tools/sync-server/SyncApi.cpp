#include "SyncApi.h"

#include <common/Json.h>
#include <common/Logger.h>

#include <httplib.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <limits>

namespace tilva::syncserver {

namespace {

constexpr std::array<std::string_view, 4> kinds = {"businesses", "products", "sales", "users"};

// Deeper JSON than any record form needs is refused: writing it back out recurses.
constexpr int maxDepth = 64;

// How much of an oversized body is still read and thrown away, so that the sender gets to
// read the refusal instead of a reset connection.
constexpr std::size_t drainAllowance = std::size_t{64} * 1024 * 1024;

constexpr const char *jsonType = "application/json; charset=utf-8";

bool isSecretMember(std::string_view name)
{
    std::string lower(name);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower.find("password") != std::string::npos || lower.find("hash") != std::string::npos;
}

// Whether lists and objects nest more than `limit` levels deep anywhere in the text; brackets
// inside strings do not count.
bool nestedDeeperThan(std::string_view text, int limit)
{
    int depth = 0;
    bool inString = false;
    bool escaped = false;
    for (const char c : text) {
        if (inString) {
            if (escaped) {
                escaped = false;
            } else if (c == '\\') {
                escaped = true;
            } else if (c == '"') {
                inString = false;
            }
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > limit) {
                return true;
            }
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return false;
}

void sendError(httplib::Response &res, int status, const std::string &message)
{
    res.status = status;
    res.set_content(Json{{"error", message}}.dump(), jsonType);
}

std::string printable(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        out += (u < 0x20 || u == 0x7f) ? '?' : c;
    }
    return out;
}

void logRequest(const httplib::Request &req, const httplib::Response &res)
{
    const std::string line = common::toIso(common::now()) + " " + printable(req.remote_addr) + " "
                             + printable(req.method) + " " + printable(req.target) + " "
                             + std::to_string(res.status) + " " + std::to_string(res.body.size())
                             + "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
}

void handlePush(SyncStore &store, std::size_t maxBody, const httplib::Request &req,
                httplib::Response &res, const httplib::ContentReader &reader)
{
    const std::size_t cutOff = maxBody > std::numeric_limits<std::size_t>::max() - drainAllowance
                                   ? std::numeric_limits<std::size_t>::max()
                                   : maxBody + drainAllowance;
    std::string body;
    if (const auto declared = req.get_header_value<std::uint64_t>("Content-Length");
        declared > 0 && declared <= maxBody) {
        body.reserve(static_cast<std::size_t>(declared));
    }
    std::size_t received = 0;
    bool tooLarge = false;
    const bool complete = reader([&](const char *data, std::size_t size) {
        received = size >= cutOff - received ? cutOff : received + size;
        if (!tooLarge && received > maxBody) {
            tooLarge = true;
            std::string().swap(body);
        }
        if (tooLarge) {
            return received < cutOff;
        }
        body.append(data, size);
        return true;
    });
    if (tooLarge) {
        if (!complete) {
            res.set_header("Connection", "close");
        }
        sendError(res, 400,
                  "Requête trop volumineuse (limite : " + std::to_string(maxBody) + " octets)");
        return;
    }
    if (!complete) {
        res.set_header("Connection", "close");
        sendError(res, 400, "Corps de la requête illisible");
        return;
    }
    try {
        const auto records = recordsFromPush(body);
        const int stored = store.store(records);
        res.status = 200;
        res.set_content(Json{{"ok", true}, {"stored", stored}}.dump(), jsonType);
    } catch (const BadRequest &e) {
        sendError(res, 400, e.what());
    } catch (const SqliteError &e) {
        common::logger().error("Enregistrement des changements impossible", e);
        sendError(res, 500, "Enregistrement des changements impossible");
    }
}

void handlePull(SyncStore &store, const httplib::Request &req, httplib::Response &res)
{
    // Without a mark, everything counts as changed.
    auto since = common::fromMillis(std::numeric_limits<std::int64_t>::min());
    if (req.has_param("lastSyncTime")) {
        const auto text = req.get_param_value("lastSyncTime");
        const auto mark = parseSyncMark(text);
        if (!mark) {
            sendError(res, 400, "Paramètre lastSyncTime invalide : " + text);
            return;
        }
        since = *mark;
    }
    try {
        // The answer is tens of megabytes on a first run: moved into place, not copied.
        res.body = pullAnswer(store, since);
        res.set_header("Content-Type", jsonType);
        res.status = 200;
    } catch (const SqliteError &e) {
        common::logger().error("Lecture des changements impossible", e);
        sendError(res, 500, "Lecture des changements impossible");
    }
}

} // namespace

std::vector<StoredRecord> recordsFromPush(std::string_view body)
{
    // Checked on the text: a parser callback would make the parse quadratic in the length of
    // a list (the callback parser scans the enclosing list after every element).
    if (nestedDeeperThan(body, maxDepth)) {
        throw BadRequest(Json::accept(body) ? "Corps de la requête : JSON trop imbriqué"
                                            : "Corps de la requête : JSON invalide");
    }
    const Json root = Json::parse(body, nullptr, false);
    if (root.is_discarded()) {
        throw BadRequest("Corps de la requête : JSON invalide");
    }
    const auto changes = root.is_object() ? root.find("changes") : root.end();
    if (changes == root.end() || !changes->is_object()) {
        throw BadRequest("Le membre \"changes\" est manquant ou n'est pas un objet");
    }

    std::vector<StoredRecord> records;
    std::size_t count = 0;
    for (const auto kind : kinds) {
        const auto list = changes->find(kind);
        count += list != changes->end() && list->is_array() ? list->size() : 0;
    }
    records.reserve(count);
    for (const auto kind : kinds) {
        const auto list = changes->find(kind);
        if (list == changes->end() || list->is_null()) {
            continue;
        }
        const std::string name(kind);
        if (!list->is_array()) {
            throw BadRequest("Le membre \"" + name + "\" doit être une liste");
        }
        for (const auto &item : *list) {
            if (!item.is_object()) {
                throw BadRequest("Enregistrement invalide dans \"" + name
                                 + "\" : un objet est attendu");
            }
            const auto id = item.find("id");
            if (id == item.end() || !id->is_string()
                || id->get_ref<const std::string &>().empty()) {
                throw BadRequest("Enregistrement sans identifiant dans \"" + name + "\"");
            }
            const auto &idText = id->get_ref<const std::string &>();
            const auto updatedAt = item.find("updatedAt");
            std::optional<common::Instant> changedAt;
            if (updatedAt != item.end() && updatedAt->is_string()) {
                changedAt = common::tryParseIso(updatedAt->get_ref<const std::string &>());
            }
            if (!changedAt) {
                throw BadRequest("Date de mise à jour (updatedAt) invalide pour l'enregistrement "
                                 + idText + " dans \"" + name + "\"");
            }
            std::string json;
            if (kind == "users") {
                // The server never keeps a password or its hash, whatever a till sends.
                Json user = Json::object();
                for (const auto &[member, value] : item.items()) {
                    if (!isSecretMember(member)) {
                        user[member] = value;
                    }
                }
                json = user.dump();
            } else {
                json = item.dump();
            }
            records.push_back({name, idText, *changedAt, std::move(json)});
        }
    }
    return records;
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

std::string pullAnswer(SyncStore &store, common::Instant since)
{
    std::array<std::string, kinds.size()> lists;
    store.forEachChangedAfter(since, [&lists](const StoredRecord &record) {
        const auto it = std::find(kinds.begin(), kinds.end(), record.kind);
        if (it == kinds.end()) {
            return;
        }
        auto &list = lists[static_cast<std::size_t>(it - kinds.begin())];
        if (!list.empty()) {
            list += ',';
        }
        // The stored text is our own dump of a checked record, so it goes out as it is.
        list += record.json;
    });
    std::size_t size = 64;
    for (const auto &list : lists) {
        size += list.size();
    }
    std::string answer;
    answer.reserve(size);
    answer += '{';
    for (std::size_t i = 0; i < kinds.size(); ++i) {
        if (i > 0) {
            answer += ',';
        }
        answer += '"';
        answer += kinds[i];
        answer += "\":[";
        answer += lists[i];
        answer += ']';
    }
    answer += '}';
    return answer;
}

void installSyncApi(httplib::Server &server, SyncStore &store, std::size_t maxBody)
{
    server.Post("/api/sync", [&store, maxBody](const httplib::Request &req, httplib::Response &res,
                                               const httplib::ContentReader &reader) {
        handlePush(store, maxBody, req, res, reader);
    });
    server.Get("/api/sync", [&store](const httplib::Request &req, httplib::Response &res) {
        handlePull(store, req, res);
    });

    // Every refusal carries a JSON error, including those httplib makes on its own.
    server.set_error_handler(
        httplib::Server::HandlerWithResponse([](const httplib::Request &, httplib::Response &res) {
            if (!res.body.empty()) {
                return httplib::Server::HandlerResponse::Unhandled;
            }
            std::string message = "Requête invalide";
            if (res.status == 404) {
                message = "Ressource introuvable";
            } else if (res.status == 413) {
                message = "Requête trop volumineuse";
            } else if (res.status >= 500) {
                message = "Erreur interne du serveur";
            }
            sendError(res, res.status, message);
            return httplib::Server::HandlerResponse::Handled;
        }));
    server.set_exception_handler(
        [](const httplib::Request &, httplib::Response &res, std::exception_ptr error) {
            try {
                std::rethrow_exception(error);
            } catch (const std::exception &e) {
                common::logger().error("Erreur pendant le traitement d'une requête", e);
            } catch (...) {
                common::logger().error("Erreur inconnue pendant le traitement d'une requête");
            }
            sendError(res, 500, "Erreur interne du serveur");
        });
    server.set_logger(logRequest);
}

} // namespace tilva::syncserver
