#include "PushScanner.h"

#include <common/Json.h>
#include <common/Utf8.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <locale.h>

namespace tilva::syncserver {

namespace {

// Thrown inside the scan only; the scan answers an outcome.
struct NotJson
{};
struct NestedTooDeep
{};

// What each byte is inside a string: 0 ends the plain run (quote, backslash, control
// character), ascii and nonAscii continue it.
constexpr unsigned char ascii = 1;
constexpr unsigned char nonAscii = 2;
constexpr auto stringByte = [] {
    std::array<unsigned char, 256> table{};
    for (std::size_t b = 0x20; b < 256; ++b) {
        table[b] = b < 0x80 ? ascii : nonAscii;
    }
    table['"'] = 0;
    table['\\'] = 0;
    return table;
}();

constexpr bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// The "C" locale, whatever the process's: JSON numbers use '.' as decimal point.
locale_t cLocale()
{
    static const locale_t c = newlocale(LC_ALL_MASK, "C", locale_t{});
    return c;
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// The four hex digits of a \u escape at `p`, or -1.
int hex4(const char *p)
{
    int value = 0;
    for (int i = 0; i < 4; ++i) {
        const int digit = hexValue(p[i]);
        if (digit < 0) {
            return -1;
        }
        value = value * 16 + digit;
    }
    return value;
}

// The content of a string token (between its quotes) already checked by the scan, with its
// escapes decoded. Only tokens with escapes come here, and few do.
std::string decodeString(std::string_view raw)
{
    std::string quoted;
    quoted.reserve(raw.size() + 2);
    quoted.append(1, '"').append(raw).append(1, '"');
    return Json::parse(quoted).get<std::string>();
}

// A string token as the scan found it: its content between the quotes.
struct StringToken
{
    std::string_view raw;
    bool escaped = false;

    std::string decoded() const { return escaped ? decodeString(raw) : std::string(raw); }
    bool is(std::string_view name) const
    {
        return escaped ? decodeString(raw) == name : raw == name;
    }
};

// Recursive descent over the text, one function per rule of the JSON grammar; the rules for
// the root, `changes`, its lists and their items also note what the push needs. The depth
// limit also bounds the recursion.
class Scanner
{
public:
    explicit Scanner(std::string_view text)
        : p_(text.data())
        , end_(text.data() + text.size())
    {}

    // Throws NotJson or NestedTooDeep.
    void scan(PushScan &out)
    {
        out_ = &out;
        // As nlohmann's parser does, a UTF-8 byte order mark is skipped.
        if (end_ - p_ >= 3 && std::memcmp(p_, "\xEF\xBB\xBF", 3) == 0) {
            p_ += 3;
        }
        skipSpace();
        if (at('{')) {
            rootObject();
        } else {
            value(0);
        }
        skipSpace();
        // nlohmann's parser reads a NUL byte as the end of its input: what follows one is
        // never looked at.
        if (p_ != end_ && *p_ != '\0') {
            throw NotJson{};
        }
    }

private:
    bool at(char c) const { return p_ != end_ && *p_ == c; }

    void expect(char c)
    {
        if (!at(c)) {
            throw NotJson{};
        }
        ++p_;
    }

    void skipSpace()
    {
        while (p_ != end_ && (*p_ == ' ' || *p_ == '\n' || *p_ == '\r' || *p_ == '\t')) {
            ++p_;
        }
    }

    static void enter(int depth)
    {
        if (depth > maxPushDepth) {
            throw NestedTooDeep{};
        }
    }

    // value = object / array / string / number / true / false / null, at `depth` levels
    // inside lists and objects.
    void value(int depth)
    {
        if (p_ == end_) {
            throw NotJson{};
        }
        switch (*p_) {
        case '{':
            members(depth + 1, [this, depth](const StringToken &) { value(depth + 1); });
            break;
        case '[':
            elements(depth + 1, [this, depth] { value(depth + 1); });
            break;
        case '"':
            string();
            break;
        case 't':
            literal("true");
            break;
        case 'f':
            literal("false");
            break;
        case 'n':
            literal("null");
            break;
        default:
            number();
            break;
        }
    }

    // object = "{" [ member *( "," member ) ] "}", member = string ":" value; `onMember`
    // reads the value of each member, given its name.
    template<typename OnMember>
    void members(int depth, OnMember onMember)
    {
        enter(depth);
        ++p_; // '{'
        skipSpace();
        if (at('}')) {
            ++p_;
            return;
        }
        for (;;) {
            if (!at('"')) {
                throw NotJson{};
            }
            const StringToken name = string();
            skipSpace();
            expect(':');
            skipSpace();
            onMember(name);
            skipSpace();
            if (!at(',')) {
                break;
            }
            ++p_;
            skipSpace();
        }
        expect('}');
    }

    // array = "[" [ value *( "," value ) ] "]"; `onElement` reads each element.
    template<typename OnElement>
    void elements(int depth, OnElement onElement)
    {
        enter(depth);
        ++p_; // '['
        skipSpace();
        if (at(']')) {
            ++p_;
            return;
        }
        for (;;) {
            onElement();
            skipSpace();
            if (!at(',')) {
                break;
            }
            ++p_;
            skipSpace();
        }
        expect(']');
    }

    // string = '"' *char '"': no raw control character, only the escapes JSON has, surrogate
    // escapes in pairs, and valid UTF-8.
    StringToken string()
    {
        ++p_; // '"'
        const char *start = p_;
        bool escaped = false;
        unsigned char seen = 0;
        for (;;) {
            // Most of a push is plain text: run over it first.
            unsigned char kind = 0;
            while (p_ != end_ && (kind = stringByte[static_cast<unsigned char>(*p_)]) != 0) {
                seen |= kind;
                ++p_;
            }
            if (p_ == end_ || *p_ != '\\') {
                break;
            }
            escaped = true;
            escape();
        }
        if (!at('"')) {
            throw NotJson{}; // end of text or a control character
        }
        const StringToken token{std::string_view(start, static_cast<std::size_t>(p_ - start)),
                                escaped};
        ++p_;
        // Only a string with bytes past ASCII can hold a bad sequence.
        if ((seen & nonAscii) != 0 && !common::isValidUtf8(token.raw)) {
            throw NotJson{};
        }
        return token;
    }

    void escape()
    {
        ++p_; // '\\'
        if (p_ == end_) {
            throw NotJson{};
        }
        switch (*p_++) {
        case '"':
        case '\\':
        case '/':
        case 'b':
        case 'f':
        case 'n':
        case 'r':
        case 't':
            return;
        case 'u':
            break;
        default:
            throw NotJson{};
        }
        const int cp = unicodeEscape();
        if (cp >= 0xDC00 && cp <= 0xDFFF) {
            throw NotJson{}; // a low surrogate without its high one
        }
        if (cp >= 0xD800 && cp <= 0xDBFF) {
            if (end_ - p_ < 2 || p_[0] != '\\' || p_[1] != 'u') {
                throw NotJson{};
            }
            p_ += 2;
            const int low = unicodeEscape();
            if (low < 0xDC00 || low > 0xDFFF) {
                throw NotJson{};
            }
        }
    }

    // The four hex digits after "\u".
    int unicodeEscape()
    {
        const int cp = end_ - p_ >= 4 ? hex4(p_) : -1;
        if (cp < 0) {
            throw NotJson{};
        }
        p_ += 4;
        return cp;
    }

    // number = [ "-" ] ( "0" / 1-9 *digit ) [ "." 1*digit ] [ ( "e" / "E" ) [ "+" / "-" ] 1*digit ]
    void number()
    {
        const char *start = p_;
        if (at('-')) {
            ++p_;
        }
        if (at('0')) {
            ++p_;
        } else {
            digits();
        }
        if (at('.')) {
            ++p_;
            digits();
        }
        bool exponent = false;
        if (at('e') || at('E')) {
            exponent = true;
            ++p_;
            if (at('+') || at('-')) {
                ++p_;
            }
            digits();
        }
        // nlohmann's parser refuses a number too large for a double. Only an exponent or
        // more than 308 digits can reach that far, so the others need no conversion.
        if (exponent || p_ - start > 308) {
            const std::string token(start, p_);
            if (!std::isfinite(strtod_l(token.c_str(), nullptr, cLocale()))) {
                throw NotJson{};
            }
        }
    }

    // 1*digit
    void digits()
    {
        if (p_ == end_ || !isDigit(*p_)) {
            throw NotJson{};
        }
        while (p_ != end_ && isDigit(*p_)) {
            ++p_;
        }
    }

    void literal(std::string_view word)
    {
        if (static_cast<std::size_t>(end_ - p_) < word.size()
            || std::string_view(p_, word.size()) != word) {
            throw NotJson{};
        }
        p_ += word.size();
    }

    // The root object: its last "changes" member is the one that counts.
    void rootObject()
    {
        members(1, [this](const StringToken &name) {
            if (!name.is("changes")) {
                value(1);
                return;
            }
            out_->lists = {};
            out_->changesIsObject = at('{');
            if (out_->changesIsObject) {
                changesObject();
            } else {
                value(1);
            }
        });
    }

    // `changes`: the four lists by name, the last one of each name counting.
    void changesObject()
    {
        members(2, [this](const StringToken &name) {
            const auto kind = std::find_if(changeKinds.begin(), changeKinds.end(),
                                           [&name](std::string_view k) { return name.is(k); });
            if (kind == changeKinds.end()) {
                value(2);
                return;
            }
            auto &list = out_->lists[static_cast<std::size_t>(kind - changeKinds.begin())];
            list.items.clear();
            if (at('[')) {
                list.shape = ScannedList::Shape::List;
                elements(3, [this, &list] { item(list); });
            } else {
                // A value that starts with n and is valid can only be null.
                const bool null = at('n');
                value(2);
                list.shape = null ? ScannedList::Shape::Null : ScannedList::Shape::Other;
            }
        });
    }

    // One element of a list of changes, with the id and updatedAt of an object.
    void item(ScannedList &list)
    {
        ScannedItem &item = list.items.emplace_back();
        const char *start = p_;
        item.isObject = at('{');
        if (item.isObject) {
            members(4, [this, &item](const StringToken &name) {
                std::optional<std::string> *field = name.is("id")          ? &item.id
                                                    : name.is("updatedAt") ? &item.updatedAt
                                                                           : nullptr;
                if (field && at('"')) {
                    *field = string().decoded();
                    return;
                }
                if (field) {
                    field->reset();
                }
                value(4);
            });
        } else {
            value(3);
        }
        item.text = std::string_view(start, static_cast<std::size_t>(p_ - start));
    }

    const char *p_;
    const char *end_;
    PushScan *out_ = nullptr;
};

} // namespace

PushScan scanPush(std::string_view body)
{
    PushScan scan;
    try {
        Scanner(body).scan(scan);
        scan.outcome = PushScan::Outcome::Valid;
    } catch (const NotJson &) {
        scan = PushScan{};
    } catch (const NestedTooDeep &) {
        // Rare: whether the text is JSON at all is then decided by the full parser, which
        // does not recurse.
        scan = PushScan{};
        scan.outcome = Json::accept(body) ? PushScan::Outcome::TooDeep : PushScan::Outcome::Invalid;
    }
    return scan;
}

} // namespace tilva::syncserver
