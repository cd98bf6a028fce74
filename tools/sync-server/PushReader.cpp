#include "PushReader.h"

#include <common/Json.h>
#include <sync/RecordKinds.h>

#include <simdjson.h>

#include <algorithm>
#include <cstring>

namespace tilva::syncserver {

const std::size_t kPushPadding = simdjson::SIMDJSON_PADDING;

namespace {

namespace od = simdjson::ondemand;

// Thrown inside the reading only; the reading answers an outcome.
struct NotJson
{};
struct NestedTooDeep
{};

// The value of a step of the reading, or NotJson.
template<typename T>
T need(simdjson::simdjson_result<T> &&result)
{
    if (result.error() != simdjson::SUCCESS) {
        if (result.error() == simdjson::DEPTH_ERROR) {
            throw NestedTooDeep{};
        }
        throw NotJson{};
    }
    return std::move(result).value_unsafe();
}

// On-Demand checks only what is read, so every value is read to the end, one function per
// kind of value; the ones for the root, `changes`, its lists and their items also note what
// the push needs. `level` is the nesting a list or an object found there has (the root's is
// 1); the depth limit also bounds the recursion.
class Reader
{
public:
    explicit Reader(PushBody &out)
        : out_(out)
    {}

    void read(od::document &doc)
    {
        if (need(doc.type()) == od::json_type::object) {
            rootObject(need(doc.get_object()));
        } else {
            elements(need(doc.get_array()), 2);
        }
        // Nothing but white space may follow the root value.
        if (doc.current_location().error() != simdjson::OUT_OF_BOUNDS) {
            throw NotJson{};
        }
    }

private:
    static void enter(int level)
    {
        if (level > kMaxPushDepth) {
            throw NestedTooDeep{};
        }
    }

    void value(od::value v, int level)
    {
        switch (need(v.type())) {
        case od::json_type::object:
            members(need(v.get_object()), level);
            break;
        case od::json_type::array:
            enter(level);
            elements(need(v.get_array()), level + 1);
            break;
        case od::json_type::string:
            need(v.get_string());
            break;
        case od::json_type::number:
            number(v);
            break;
        case od::json_type::boolean:
            need(v.get_bool());
            break;
        case od::json_type::null:
            if (!need(v.is_null())) {
                throw NotJson{};
            }
            break;
        }
    }

    void members(od::object object, int level)
    {
        enter(level);
        for (auto field : object) {
            od::field member = need(std::move(field));
            need(member.unescaped_key());
            value(member.value(), level + 1);
        }
    }

    // The elements of a list, each at `level`.
    void elements(od::array array, int level)
    {
        for (auto element : array) {
            value(need(std::move(element)), level);
        }
    }

    static void number(od::value &v)
    {
        double ignored = 0;
        if (v.get_double().get(ignored) == simdjson::SUCCESS) {
            return;
        }
        // simdjson also refuses a few numbers nlohmann reads, such as an exponent too long to
        // hold (1e-99999999999999999999 is 0 there): the token, left unread, is judged by
        // nlohmann, and the reading goes on past it.
        if (!Json::accept(v.raw_json_token())) {
            throw NotJson{};
        }
    }

    // The root object: its last "changes" member is the one that counts.
    void rootObject(od::object root)
    {
        for (auto field : root) {
            od::field member = need(std::move(field));
            const std::string_view name = need(member.unescaped_key());
            od::value v = member.value();
            if (name != "changes") {
                value(v, 2);
                continue;
            }
            out_.lists.assign(sync::recordKinds().size(), PushList{});
            out_.unknownKind.reset();
            out_.changesIsObject = need(v.type()) == od::json_type::object;
            if (out_.changesIsObject) {
                changes(need(v.get_object()));
            } else {
                value(v, 2);
            }
        }
    }

    // `changes`: a list per kind by name, the last one of each name counting.
    void changes(od::object changes)
    {
        enter(2);
        const auto kinds = sync::recordKinds();
        for (auto field : changes) {
            od::field member = need(std::move(field));
            const std::string_view name = need(member.unescaped_key());
            od::value v = member.value();
            const sync::RecordKind *kind = sync::findRecordKind(name);
            if (!kind) {
                // Read to the end all the same: a body that is not JSON is refused as such.
                if (!out_.unknownKind) {
                    out_.unknownKind = std::string(name);
                }
                value(v, 3);
                continue;
            }
            PushList &list = out_.lists[static_cast<std::size_t>(kind - kinds.data())];
            list.items.clear();
            const od::json_type type = need(v.type());
            if (type == od::json_type::array) {
                list.shape = PushList::Shape::List;
                enter(3);
                for (auto element : need(v.get_array())) {
                    item(list, need(std::move(element)));
                }
            } else {
                list.shape
                    = type == od::json_type::null ? PushList::Shape::Null : PushList::Shape::Other;
                value(v, 3);
            }
        }
    }

    // One element of a list of changes, with the id, updatedAt and businessId of an object.
    void item(PushList &list, od::value v)
    {
        PushItem &item = list.items.emplace_back();
        item.isObject = need(v.type()) == od::json_type::object;
        if (!item.isObject) {
            value(v, 4);
            return;
        }
        const char *start = v.raw_json_token().data();
        enter(4);
        for (auto field : need(v.get_object())) {
            od::field member = need(std::move(field));
            const std::string_view name = need(member.unescaped_key());
            od::value memberValue = member.value();
            std::optional<std::string> *slot = name == "id"           ? &item.id
                                               : name == "updatedAt"  ? &item.updatedAt
                                               : name == "businessId" ? &item.businessId
                                                                      : nullptr;
            if (slot && need(memberValue.type()) == od::json_type::string) {
                *slot = std::string(need(memberValue.get_string()));
                continue;
            }
            if (slot) {
                slot->reset();
            }
            value(memberValue, 5);
        }
        // The reading now stands on the token after the closing brace, with only white space
        // between them.
        const char *end = need(v.current_location());
        while (end[-1] != '}') {
            --end;
        }
        item.text = std::string_view(start, static_cast<std::size_t>(end - start));
    }

    PushBody &out_;
};

constexpr bool isSpace(char c)
{
    return c == ' ' || c == '\n' || c == '\r' || c == '\t';
}

} // namespace

bool isSoundKey(std::string_view text)
{
    return text.size() <= kMaxKeyBytes && std::none_of(text.begin(), text.end(), [](char c) {
               const auto u = static_cast<unsigned char>(c);
               return u < 0x20 || u == 0x7f;
           });
}

bool isUtf8(std::string_view text)
{
    return simdjson::validate_utf8(text.data(), text.size());
}

PushBody readPush(std::string_view body, std::size_t capacity)
{
    if (capacity < body.size() + kPushPadding) {
        return readPush(body);
    }
    // As nlohmann's parser does, a UTF-8 byte order mark at the start is skipped and a NUL
    // byte ends the text: what follows one is never looked at.
    std::string_view text = body;
    if (text.starts_with("\xEF\xBB\xBF")) {
        text.remove_prefix(3);
    }
    if (const auto nul = text.find('\0'); nul != std::string_view::npos) {
        text = text.substr(0, nul);
    }
    PushBody out;
    const auto first = std::find_if_not(text.begin(), text.end(), isSpace);
    if (first == text.end() || (*first != '{' && *first != '[')) {
        // A root that is neither a list nor an object carries no changes, and is short in any
        // sound push: nlohmann only says whether it is JSON.
        out.outcome = Json::accept(body) ? PushBody::Outcome::Valid : PushBody::Outcome::Invalid;
        return out;
    }
    const auto room = capacity - static_cast<std::size_t>(text.data() - body.data());
    try {
        // A parser of its own: a first run pushes tens of megabytes, whose buffers are not
        // kept once it is read.
        od::parser parser;
        od::document doc = need(parser.iterate(text.data(), text.size(), room));
        Reader(out).read(doc);
        out.outcome = PushBody::Outcome::Valid;
    } catch (const NotJson &) {
        out = PushBody{};
    } catch (const NestedTooDeep &) {
        // Rare: whether the text is JSON at all is then decided by nlohmann's parser, which
        // does not recurse.
        out = PushBody{};
        out.outcome = Json::accept(body) ? PushBody::Outcome::TooDeep : PushBody::Outcome::Invalid;
    }
    return out;
}

PushBody readPush(std::string_view body)
{
    auto copy = std::make_unique<char[]>(body.size() + kPushPadding);
    if (!body.empty()) {
        std::memcpy(copy.get(), body.data(), body.size());
    }
    PushBody out = readPush(std::string_view(copy.get(), body.size()), body.size() + kPushPadding);
    out.copy = std::move(copy);
    return out;
}

} // namespace tilva::syncserver
