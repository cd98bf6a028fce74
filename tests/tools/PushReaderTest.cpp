// The sync server's reading of a push body, checked against nlohmann's parser: the same texts
// must be accepted and the same records (or the same refusal) must come out of them.
#include "PushReader.h"
#include "SyncApi.h"

#include <common/Json.h>
#include <common/Time.h>
#include <sync/RecordKinds.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

using namespace tilva;
using namespace tilva::syncserver;
using namespace std::string_literals;

namespace {

// viaServer and viaTree are compared on the exact text of the refusal, so these strings must match
// the server's wording byte for byte, accents included.
const std::string invalidJson = "Corps de la requête : JSON invalide";
const std::string tooDeep = "Corps de la requête : JSON trop imbriqué";

std::string unknownKind(const std::string &name)
{
    return "Type d'enregistrement inconnu dans \"changes\" : \"" + name + "\"";
}

// What one of the two readings made of a body. An empty `error` means the body was accepted; a
// refusal comes with no records, even when sound ones preceded the bad one.
struct Outcome
{
    std::string error;
    std::vector<StoredRecord> records;
};

// Turns the server's BadRequest into a value that can be compared with the tree's. An exception of
// another type is let through and fails the test.
Outcome viaServer(std::string_view body)
{
    try {
        return {"", recordsFromPush(body)};
    } catch (const BadRequest &e) {
        return {e.what(), {}};
    }
}

// Counts nested lists and objects: a scalar is 0, an empty list 1, [[1]] 2. A scalar inside a
// container therefore adds nothing, which decides which bodies sit exactly on the limit.
int depthOf(const Json &value)
{
    int deepest = 0;
    if (value.is_structured()) {
        for (const auto &child : value) {
            deepest = std::max(deepest, depthOf(child));
        }
        return deepest + 1;
    }
    return 0;
}

// Matches a substring in any ASCII case, so "passwordHash", "PASSWORD" and "pinHash" are all
// secret, and so is a longer word that merely contains "hash". Takes the name by value because it
// is lowered in place.
bool isSecret(std::string name)
{
    // The lambda takes unsigned char because std::tolower is undefined for negative values, which
    // the bytes of accented names can be where char is signed.
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return name.find("password") != std::string::npos || name.find("hash") != std::string::npos;
}

// A copy without any password or hash member, at any depth.
Json withoutSecrets(const Json &value)
{
    if (value.is_array()) {
        Json out = Json::array();
        for (const auto &element : value) {
            out.push_back(withoutSecrets(element));
        }
        return out;
    }
    if (!value.is_object()) {
        return value;
    }
    Json out = Json::object();
    for (const auto &[member, child] : value.items()) {
        if (!isSecret(member)) {
            out[member] = withoutSecrets(child);
        }
    }
    return out;
}

// What reading the body as one nlohmann tree gives: the behaviour the server must keep.
Outcome viaTree(std::string_view body)
{
    if (!Json::accept(body)) {
        return {invalidJson, {}};
    }
    const Json root = Json::parse(body);
    if (depthOf(root) > kMaxPushDepth) {
        return {tooDeep, {}};
    }
    if (!root.is_object() || !root.contains("changes") || !root["changes"].is_object()) {
        return {"Le membre \"changes\" est manquant ou n'est pas un objet", {}};
    }
    const Json &changes = root["changes"];
    // A list of a kind the server does not know refuses the whole push, whatever it holds.
    for (const auto &[name, list] : changes.items()) {
        if (!sync::findRecordKind(name)) {
            return {unknownKind(name), {}};
        }
    }
    Outcome out;
    for (const auto &kind : sync::recordKinds()) {
        const std::string name(kind.name);
        if (!changes.contains(name) || changes[name].is_null()) {
            continue;
        }
        if (!changes[name].is_array()) {
            return {"Le membre \"" + name + "\" doit être une liste", {}};
        }
        for (const auto &item : changes[name]) {
            if (!item.is_object()) {
                return {"Enregistrement invalide dans \"" + name + "\" : un objet est attendu", {}};
            }
            if (!item.contains("id") || !item["id"].is_string()
                || item["id"].get<std::string>().empty()) {
                return {"Enregistrement sans identifiant dans \"" + name + "\"", {}};
            }
            const auto id = item["id"].get<std::string>();
            const auto sound = [](const std::string &key) {
                return key.size() <= 256 && std::none_of(key.begin(), key.end(), [](char c) {
                           return static_cast<unsigned char>(c) < 0x20 || c == 0x7f;
                       });
            };
            if (!sound(id)) {
                return {"Identifiant invalide pour l'enregistrement n° "
                            + std::to_string(&item - &changes[name][0] + 1) + " de \"" + name
                            + "\" : plus de 256 octets ou caractère de contrôle",
                        {}};
            }
            if (item.contains("businessId") && item["businessId"].is_string()
                && !sound(item["businessId"].get<std::string>())) {
                return {"Entreprise (businessId) invalide pour l'enregistrement " + id + " dans \""
                            + name + "\" : plus de 256 octets ou caractère de contrôle",
                        {}};
            }
            const auto at = item.contains("updatedAt") && item["updatedAt"].is_string()
                                ? common::tryParseIso(item["updatedAt"].get<std::string>())
                                : std::nullopt;
            if (!at) {
                return {"Date de mise à jour (updatedAt) invalide pour l'enregistrement " + id
                            + " dans \"" + name + "\"",
                        {}};
            }
            Json kept = item;
            if (name == "users") {
                kept = withoutSecrets(item);
            }
            // Records name their business; a business record's is found later from its owner
            // unless it names it.
            std::string business;
            if (item.contains("businessId") && item["businessId"].is_string()) {
                business = item["businessId"].get<std::string>();
            }
            out.records.push_back({name, id, business, *at, kept.dump()});
        }
    }
    return out;
}

// The reading accepts exactly what nlohmann accepts, and the server answers what the tree gives.
void expectSameAsTree(const std::string &body)
{
    SCOPED_TRACE("body: " + body);
    // Too deep is not Invalid: a body of 65 levels that is sound JSON must be told apart from a
    // malformed one, even though both are refused.
    EXPECT_EQ(readPush(body).outcome != PushBody::Outcome::Invalid, Json::accept(body));
    const auto expected = viaTree(body);
    const auto actual = viaServer(body);
    EXPECT_EQ(actual.error, expected.error);
    // Stops this helper before the loop would index past the shorter list; the caller still goes
    // on to its next body.
    ASSERT_EQ(actual.records.size(), expected.records.size());
    for (std::size_t i = 0; i < expected.records.size(); ++i) {
        const auto &a = actual.records[i];
        const auto &e = expected.records[i];
        EXPECT_EQ(a.kind, e.kind);
        EXPECT_EQ(a.id, e.id);
        EXPECT_EQ(a.businessId, e.businessId);
        EXPECT_EQ(a.updatedAt, e.updatedAt);
        // Parsing without exceptions turns stored text that is not JSON into a discarded value,
        // reported with the text itself, instead of an exception that would end the test.
        const Json stored = Json::parse(a.json, nullptr, false);
        EXPECT_FALSE(stored.is_discarded()) << a.json;
        EXPECT_EQ(stored, Json::parse(e.json)) << a.json;
    }
}

// Holds no comma on either side, so each body adds its own. The date is valid, leaving the part
// under test as the only possible cause of a refusal.
constexpr const char *when = R"("updatedAt":"2025-03-01T10:00:00.000Z")";

// A push of one product whose member "x" holds `value`.
std::string withValue(const std::string &value)
{
    // The value is pasted in unquoted and unchecked, so a malformed one makes the whole body
    // malformed. With "1" the record ends in "x":1}.
    return R"({"changes":{"products":[{"id":"p1",)" + std::string(when) + R"(,"x":)" + value
           + "}]}}";
}

// nested(2, "1") gives [[1]]. With an empty `inner` the innermost list is empty but still counts,
// so the depth equals `levels` either way.
std::string nested(int levels, const std::string &inner)
{
    return std::string(static_cast<std::size_t>(levels), '[') + inner
           + std::string(static_cast<std::size_t>(levels), ']');
}

// No verdict is written next to the values: nlohmann's own answer is the expected one, so a new
// case needs only its text.
TEST(PushReaderTest, ValuesAreReadAsNlohmannReadsThem)
{
    // Several numbers straddle the range of a double: 308 nines fit and 309 do not,
    // 1.7976931348623157e308 is the largest finite value and ...159e308 rounds to infinity, which
    // nlohmann refuses, while 1e-400 just becomes zero. The `s` suffix keeps the text after an
    // embedded zero byte, and the no-break space is split from its "1" because the hex escape
    // would otherwise swallow the digit.
    const std::vector<std::string> values = {
        // numbers
        "0",
        "-0",
        "7",
        "-12",
        "1.5",
        "0.0",
        "1e5",
        "1E+5",
        "1e-5",
        "-1.5e3",
        "1e400",
        "-1e400",
        "1e308",
        "1.7976931348623157e308",
        "1.7976931348623159e308",
        "1e-400",
        "0e99999",
        "1e99999999999999999999",
        "1e-99999999999999999999",
        "-0e-123456789012345678901",
        "123456789012345678901234567890",
        std::string(308, '9'),
        std::string(309, '9'),
        "-" + std::string(400, '1'),
        "0." + std::string(400, '1'),
        "01",
        "-01",
        "00",
        "+1",
        ".5",
        "1.",
        "1.e5",
        "1e",
        "1e+",
        "-",
        "--1",
        "1x",
        "0x10",
        "Infinity",
        "NaN",
        "- 1",
        // strings and escapes
        R"("")",
        R"("a")",
        R"("\u00e9")",
        R"("\u00E9")",
        R"("\uD83D\uDE00")",
        R"("\uDBFF\uDFFF")",
        R"("\u0000")",
        R"("\/")",
        R"("\b\f\n\r\t\"\\")",
        R"("\uD83D")",
        R"("\uDE00")",
        R"("\uD83Dx")",
        R"("\uD83D\u0041")",
        R"("\uD83D\\uDE00")",
        R"("\u12")",
        R"("\u12G4")",
        R"("\x")",
        R"("\'")",
        "\"\\",
        "\"abc",
        "\"a\tb\"",
        "\"a\nb\"",
        "\"a\x1f\"",
        "\"a\x7f\"",
        "\"é\"",
        "\"😀\"",
        "\"\xC3\"",
        "\"\xC0\x80\"",
        "\"\xED\xA0\x80\"",
        "\"\xF4\x90\x80\x80\"",
        "\"\xFF\"",
        "\"a\0b\""s,
        // literals
        "true",
        "false",
        "null",
        "tru",
        "True",
        "nul",
        "nulll",
        "falsee",
        // lists and objects
        "[]",
        "{}",
        "[1,2]",
        R"({"a":1,"b":[{}]})",
        "[1,]",
        "[,1]",
        "[1,,2]",
        "[1 2]",
        R"({"a":1,})",
        R"({"a"})",
        R"({"a":})",
        "{a:1}",
        "{'a':1}",
        R"({"a":1 "b":2})",
        R"({"a" 1})",
        "[",
        "{",
        "]",
        // what nlohmann only takes when asked to
        "/*c*/1",
        "1//c",
        // whitespace, and characters that are not JSON whitespace
        " \t\r\n1 \t\r\n",
        "\f1",
        "\v1",
        "\xC2\xA0"
        "1",
    };
    for (const auto &value : values) {
        expectSameAsTree(withValue(value));
    }
}

TEST(PushReaderTest, WholeBodiesAreReadAsNlohmannReadsThem)
{
    const std::string valid = withValue("1");
    const std::vector<std::string> bodies = {
        "",
        " ",
        "null",
        "[]",
        R"("changes")",
        "{}",
        "1",
        // around the root value
        "\xEF\xBB\xBF" + valid,
        "\xEF\xBB\xBF\xEF\xBB\xBF" + valid,
        "\xEF\xBB" + valid,
        " \xEF\xBB\xBF" + valid,
        valid + "x",
        valid + "}",
        valid + valid,
        valid + " \r\n\t",
        valid + "\0"s,
        valid + " \0garbage"s,
        valid + "\0\xFF"s,
        "\0"s + valid,
        "x" + valid,
        // changes
        R"({"changes":null})",
        R"({"changes":[]})",
        R"({"changes":"x"})",
        R"({"other":1,"changes":{}})",
        R"({"changes":{},"changes":5})",
        R"({"changes":5,"changes":{"products":[{"id":"p1",)" + std::string(when) + "}]}}",
        R"({"changes":{"products":[{"id":"p1",)" + std::string(when) + R"(}]},"changes":{}})",
        R"({"chang\u0065s":{"products":[{"id":"p1",)" + std::string(when) + "}]}}",
        R"({"x":{"changes":{"products":[{"id":"p1",)" + std::string(when) + "}]}}}",
        // the lists
        R"({"changes":{"products":[]}})",
        R"({"changes":{"products":null}})",
        R"({"changes":{"products":{}}})",
        R"({"changes":{"products":"x"}})",
        R"({"changes":{"sales":true}})",
        R"({"changes":{"users":1}})",
        R"({"changes":{"products":5,"products":null}})",
        R"({"changes":{"products":[],"products":{}}})",
        R"({"changes":{"others":[1,2],"products":[]}})",
        R"({"changes":{"products":[],"loyaltyPoints":null,"others":[]}})",
        R"({"changes":{"loyaltyPoints":[],"products":[{"id":"p1"}]}})",
        R"({"changes":{"r\u00e9f":[]}})",
        R"({"changes":{"Products":[]}})",
        R"({"changes":{"loyaltyPoints":[]},"changes":{"products":[]}})",
        R"({"changes":{"products":[]},"changes":{"loyaltyPoints":[]}})",
        R"({"changes":{"loyaltyPoints":[],"x":[1,]}})",
        R"({"changes":{"pr\u006fducts":[{"id":"p1",)" + std::string(when) + "}]}}",
        R"({"changes":{"products":[{"id":"p1",)" + std::string(when) + R"(}],"products":[]}})",
        // the items
        R"({"changes":{"products":[1]}})",
        R"({"changes":{"products":[null]}})",
        R"({"changes":{"products":[[]]}})",
        R"({"changes":{"products":["p1"]}})",
        R"({"changes":{"products":[{}]}})",
        R"({"changes":{"products":[{"id":5,)" + std::string(when) + "}]}}",
        R"({"changes":{"products":[{"id":"",)" + std::string(when) + "}]}}",
        R"({"changes":{"products":[{"id":"p\u0031",)" + std::string(when) + "}]}}",
        R"({"changes":{"products":[{"i\u0064":"p1",)" + std::string(when) + "}]}}",
        R"({"changes":{"products":[{"id":"a","id":"b",)" + std::string(when) + "}]}}",
        R"({"changes":{"products":[{"id":"a","id":5,)" + std::string(when) + "}]}}",
        R"({"changes":{"products":[{"id":5,"id":"a",)" + std::string(when) + "}]}}",
        R"({"changes":{"products":[{"id":"p1"}]}})",
        R"({"changes":{"products":[{"id":"p1","updatedAt":"hier"}]}})",
        R"({"changes":{"products":[{"id":"p1","updatedAt":1740823200000}]}})",
        R"({"changes":{"products":[{"id":"p1","updatedAt":"2025-03-01T10:00:00.000\u005a"}]}})",
        R"({"changes":{"products":[{"id":"p1","updatedAt":"hier","updatedAt":"2025-03-01T10:00:00.000Z"}]}})",
        R"({"changes":{"products":[{"id":"p1",)" + std::string(when) + R"(,"updatedAt":null}]}})",
        R"({"changes":{"products":[{"x":{"id":"p1"},"id":"p2",)" + std::string(when) + "}]}}",
        // the first bad record counts, in the order of the kinds
        R"({"changes":{"sales":[{"id":"s1"}],"products":[{"id":"p1"}]}})",
        R"({"changes":{"users":[1],"businesses":[{"id":"b1",)" + std::string(when) + "}]}}",
        R"({"changes":{"products":[{"id":"p1"}],"x":[1,]}})",
        // records of every kind, with whitespace everywhere
        " {\n \"changes\" : {\t\"businesses\" : [ { \"id\" : \"b1\" , " + std::string(when)
            + " } ] ,\r\n \"products\":[{\"id\":\"p1\"," + std::string(when)
            + ",\"prix\" : [ 1 , 2.5e1 ] }, {\"id\":\"p2\"," + std::string(when)
            + "}], \"sales\":[{\"id\":\"s1\"," + std::string(when)
            + ",\"lignes\":[{\"q\":1}]}],\"users\" : [ {\"id\":\"u1\"," + std::string(when)
            + ",\"nom\":\"Awa\"} ] } } ",
        // a secret of a user is never kept, whatever its case or place
        R"({"changes":{"users":[{"id":"u1",)" + std::string(when)
            + R"(,"passwordHash":"$2b$10$x","PASSWORD":"clair","pinHash":"1","nom":"Awa","profil":{"password":"reste"}}]}})",
    };
    for (const auto &body : bodies) {
        expectSameAsTree(body);
    }
}

TEST(PushReaderTest, NestingIsRefusedPastSixtyFourLevels)
{
    // The product's member "x" sits four levels down (root, changes, list, record).
    struct Case
    {
        std::string body;
        std::string error;
    };
    // The boundary in numbers: 4 + 60 levels make 64 and pass, 4 + 61 make 65 and are refused. The
    // "deep" member reaches 65 with its root object, whereas 64 bare brackets are within the limit
    // and fail only for lack of "changes". In the last case the zero byte ends the body, so the
    // "x" after it does not turn the refusal into invalid JSON.
    const Case cases[] = {
        {withValue(nested(60, "")), ""},
        {withValue(nested(61, "")), tooDeep},
        {withValue(nested(500, "1")), tooDeep},
        {R"({"deep":)" + nested(64, "") + R"(,"changes":{}})", tooDeep},
        {nested(64, ""), "Le membre \"changes\" est manquant ou n'est pas un objet"},
        // Deep and not JSON: the text is refused as not JSON.
        {withValue(nested(61, "")) + "x", invalidJson},
        {withValue(std::string(200, '[')), invalidJson},
        {"[" + withValue(nested(61, "")), invalidJson},
        {withValue(nested(61, "")) + "\0x"s, tooDeep},
    };
    for (const auto &c : cases) {
        expectSameAsTree(c.body);
        // Both readings are held to a literal as well, since viaTree uses kMaxPushDepth itself:
        // comparing them alone would not notice a changed limit.
        EXPECT_EQ(viaServer(c.body).error, c.error) << c.body;
    }
    // Checks the outcome itself, as expectSameAsTree only tells Invalid from the rest.
    EXPECT_EQ(readPush(withValue(nested(61, ""))).outcome, PushBody::Outcome::TooDeep);
}

TEST(PushReaderTest, RefusalsSayWhatIsWrong)
{
    struct Case
    {
        std::string body;
        std::string error;
    };
    const std::string w(when);
    const Case cases[] = {
        {R"({"changes":{"products":[{"id":"p1",)" + w + "}]}", invalidJson},
        {R"({"changes":{"products":[{"id":"p1"}]}, })", invalidJson},
        {R"({"businesses":[]})", "Le membre \"changes\" est manquant ou n'est pas un objet"},
        {R"({"changes":[]})", "Le membre \"changes\" est manquant ou n'est pas un objet"},
        {R"({"changes":{"sales":{}}})", "Le membre \"sales\" doit être une liste"},
        {R"({"changes":{"users":["u1"]}})",
         "Enregistrement invalide dans \"users\" : un objet est attendu"},
        {R"({"changes":{"products":[{"id":"",)" + w + "}]}}",
         "Enregistrement sans identifiant dans \"products\""},
        {R"({"changes":{"businesses":[{"id":"b1","updatedAt":"2025-02-30T10:00:00.000Z"}]}})",
         "Date de mise à jour (updatedAt) invalide pour l'enregistrement b1 dans \"businesses\""},
        // a kind the server does not know is named, even empty, before any record is looked at
        {R"({"changes":{"products":[{"id":"p1",)" + w + R"(}],"loyaltyPoints":[{"id":"ref_1",)" + w
             + "}]}}",
         unknownKind("loyaltyPoints")},
        {R"({"changes":{"sales":{},"giftCards":[],"stockMovements":[]}})",
         unknownKind("giftCards")},
        {R"({"changes":{"remboursements\u00e9":null}})", unknownKind("remboursementsé")},
        // a long name is cut on a character boundary
        {R"({"changes":{")" + std::string(63, 'a') + "é" + std::string(100, 'b') + R"(":[]}})",
         unknownKind(std::string(63, 'a') + "…")},
        // Ids and businesses are keys of the stores' indexes: short, and no control character.
        {R"({"changes":{"sales":[{"id":"s1",)" + w + R"(},{"id":")" + std::string(257, 'x') + "\","
             + w + "}]}}",
         "Identifiant invalide pour l'enregistrement n° 2 de \"sales\" : plus de 256 octets ou"
         " caractère de contrôle"},
        {R"({"changes":{"products":[{"id":"p\u0000",)" + w + "}]}}",
         "Identifiant invalide pour l'enregistrement n° 1 de \"products\" : plus de 256 octets ou"
         " caractère de contrôle"},
        {R"({"changes":{"users":[{"id":"u\n1",)" + w + "}]}}",
         "Identifiant invalide pour l'enregistrement n° 1 de \"users\" : plus de 256 octets ou"
         " caractère de contrôle"},
        {R"({"changes":{"products":[{"id":"p1","businessId":"bus_1\u001f",)" + w + "}]}}",
         "Entreprise (businessId) invalide pour l'enregistrement p1 dans \"products\" : plus de"
         " 256 octets ou caractère de contrôle"},
        {R"({"changes":{"businesses":[{"id":"b1","businessId":")" + std::string(257, 'b') + "\","
             + w + "}]}}",
         "Entreprise (businessId) invalide pour l'enregistrement b1 dans \"businesses\" : plus de"
         " 256 octets ou caractère de contrôle"},
        {R"({"changes":{"products":[{"id":")" + std::string(256, 'x') + "\",\"businessId\":\""
             + std::string(256, 'b') + "\"," + w + "}]}}",
         ""},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(viaServer(c.body).error, c.error) << c.body;
    }
}

TEST(PushReaderTest, RecordTextIsKeptAsItCame)
{
    // Spelled so that any rewriting would show: spaces inside the braces, escapes in the id and
    // the name, and a number with a trailing zero and a capital E.
    const std::string product = "{ \"id\" : \"p\\u0031\", " + std::string(when)
                                + ", \"nom\" : \"Riz \\u00e9\", \"prix\" : 1.50E+3 }";
    // The whitespace and the comma between the two records belong to neither, so the first text
    // must end at its brace and the second start at its own.
    const std::string body = R"({"changes":{"products":[)" + product + " \r\n\t, {\"id\":\"p2\","
                             + std::string(when) + "}]}}";
    const auto records = recordsFromPush(body);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].id, "p1");
    // Compared as text, because the comparison of parsed values in expectSameAsTree would accept
    // 1.50E+3 rewritten as 1500.0.
    EXPECT_EQ(records[0].json, product);
    EXPECT_EQ(records[1].json, R"({"id":"p2",)" + std::string(when) + "}");
}

// The server reads a body in place, in a buffer with room after it: whatever that room holds
// (here closing brackets, which an unbalanced body would otherwise take as its own), the body
// alone is read.
TEST(PushReaderTest, BodiesReadInPlaceEndWhereTheyEnd)
{
    const std::string valid = withValue("[1]");
    // Cutting one or two characters from the sound body removes the closing braces of the root and
    // then of "changes". A reader running on into a filler of '}' would find the first cut
    // complete, just as ']' would complete "[[]".
    const std::vector<std::string> bodies = {
        valid,
        valid.substr(0, valid.size() - 1),
        valid.substr(0, valid.size() - 2),
        "[[]",
        "{\"a\":{}",
        "[",
        valid + "\0]"s,
    };
    for (const auto &body : bodies) {
        // The brackets could complete a cut body, the zero byte could pass for an end of input,
        // and 'x' would spoil a sound body if it were read.
        for (const char filler : {']', '}', '\0', 'x'}) {
            SCOPED_TRACE("body: " + body + ", then " + std::string(1, filler));
            std::string buffer = body + std::string(kPushPadding, filler);
            // The view covers the body alone; the buffer's full size is passed separately to tell
            // how much memory may be read. The view points into `buffer`, which must stay alive
            // and unresized through both calls below.
            const std::string_view inPlace(buffer.data(), body.size());
            EXPECT_EQ(readPush(inPlace, buffer.size()).outcome != PushBody::Outcome::Invalid,
                      Json::accept(body));
            // Stays 0 when the server refuses, which matches the empty list that viaTree returns
            // with an error. The tree reads `body` itself, without the filler.
            std::size_t stored = 0;
            try {
                stored = recordsFromPush(inPlace, buffer.size()).size();
            } catch (const BadRequest &) {
            }
            EXPECT_EQ(stored, viaTree(body).records.size());
        }
    }
}

// Every one-byte change of a few sound bodies: accepted or refused alike, same records.
TEST(PushReaderTest, EveryOneByteChangeIsJudgedAsNlohmannJudgesIt)
{
    const std::string w(when);
    // Between them the seeds hold a signed exponent, literals, escapes, an escaped quote inside an
    // id, a nested object, a null list and a user's secret, so that a changed byte lands in each
    // of these contexts.
    const std::vector<std::string> seeds = {
        R"({"changes":{"products":[{"id":"p1",)" + w
            + R"(,"n":[-1.5e+2,true,null,"\u00e9\n"]}],"users":[{"id":"u1",)" + w
            + R"(,"passwordHash":"h"}]}})",
        R"({"changes":{"sales":[{"id":"s\"1",)" + w + R"(,"q":{"a":0}}],"businesses":null}})",
    };
    // The zero byte is added apart because building a string from a literal stops at the first
    // one; the "\\0" inside is a backslash and the digit 0. \xc3 opens a two-byte UTF-8 sequence
    // and is malformed unless a continuation byte follows.
    const std::string replacements = std::string("{}[],:\"\\0-+e.E u1 \t\x1f\xc3") + '\0';
    for (const auto &seed : seeds) {
        expectSameAsTree(seed);
        for (std::size_t i = 0; i < seed.size(); ++i) {
            // Drops byte i. At the last byte substr(i + 1) starts at the string's end, which is
            // allowed and gives an empty string.
            expectSameAsTree(seed.substr(0, i) + seed.substr(i + 1));
            for (const char r : replacements) {
                std::string changed = seed;
                changed[i] = r;
                expectSameAsTree(changed);
                // Inserts before byte i, where the lines above overwrite it; nothing is appended
                // after the seed's last byte.
                expectSameAsTree(seed.substr(0, i) + r + seed.substr(i));
            }
        }
    }
}

} // namespace
