#include "storage/SaleItemsText.h"

#include "common/Json.h"

#include <charconv>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>

namespace tilva::storage {

namespace {

// Reads the form the system writes itself, a list of flat objects whose members are plain
// strings and numbers, straight into lines, without building a JSON tree: the sales history
// maps thousands of rows at a time. Anything else it meets (escapes, other kinds of values, a
// repeated member, a number out of range) makes it give up, and the text goes through the
// full JSON reader, which decides.
class FastItemsReader
{
public:
    explicit FastItemsReader(std::string_view text)
        : text_(text)
        , plain_(isPlain(text))
    {}

    std::optional<std::vector<domain::SaleLine>> read()
    {
        std::vector<domain::SaleLine> lines;
        // Most sales have a few lines: one allocation covers them.
        lines.reserve(4);
        skipSpace();
        if (!take('[')) {
            return std::nullopt;
        }
        skipSpace();
        if (!take(']')) {
            do {
                skipSpace();
                if (!readLine(lines.emplace_back())) {
                    return std::nullopt;
                }
                skipSpace();
            } while (take(','));
            if (!take(']')) {
                return std::nullopt;
            }
        }
        skipSpace();
        if (pos_ != text_.size()) {
            return std::nullopt;
        }
        return lines;
    }

private:
    static constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

    bool readLine(domain::SaleLine &line)
    {
        if (!take('{')) {
            return false;
        }
        line.quantity = line.unitPrice = line.subtotal = kNaN;
        unsigned seen = 0;
        skipSpace();
        if (take('}')) {
            return true;
        }
        do {
            skipSpace();
            std::string_view key;
            if (!readString(key)) {
                return false;
            }
            skipSpace();
            if (!take(':')) {
                return false;
            }
            skipSpace();
            const int member = memberOf(key);
            if (member >= 0) {
                if (seen & (1u << member)) {
                    return false;
                }
                seen |= 1u << member;
            }
            switch (member) {
            case 0:
            case 1: {
                std::string_view value;
                if (!readString(value)) {
                    return false;
                }
                (member == 0 ? line.productId : line.productName).assign(value);
                break;
            }
            case 2:
            case 3:
            case 4: {
                double value = 0;
                if (!readNumber(value)) {
                    return false;
                }
                (member == 2   ? line.quantity
                 : member == 3 ? line.unitPrice
                               : line.subtotal)
                    = value;
                break;
            }
            default: {
                std::string_view ignored;
                double ignoredNumber = 0;
                const bool read = pos_ < text_.size() && text_[pos_] == '"'
                                      ? readString(ignored)
                                      : readNumber(ignoredNumber);
                if (!read) {
                    return false;
                }
            }
            }
            skipSpace();
        } while (take(','));
        return take('}');
    }

    static int memberOf(std::string_view key)
    {
        // Lengths known at compile time let the comparisons be a word or two each.
        const auto is = [key](const auto &name) {
            return std::memcmp(key.data(), name, sizeof name - 1) == 0;
        };
        switch (key.size()) {
        case 8:
            return is("quantity") ? 2 : is("subtotal") ? 4 : -1;
        case 9:
            return is("productId") ? 0 : is("unitPrice") ? 3 : -1;
        case 11:
            return is("productName") ? 1 : -1;
        default:
            return -1;
        }
    }

    bool take(char c)
    {
        if (pos_ < text_.size() && text_[pos_] == c) {
            ++pos_;
            return true;
        }
        return false;
    }

    void skipSpace()
    {
        while (pos_ < text_.size()
               && (text_[pos_] == ' ' || text_[pos_] == '\n' || text_[pos_] == '\r'
                   || text_[pos_] == '\t')) {
            ++pos_;
        }
    }

    // A string without escapes or control characters: the closing quote is then the first
    // one found.
    bool readString(std::string_view &out)
    {
        if (!take('"')) {
            return false;
        }
        const char *begin = text_.data() + pos_;
        const auto *quote = static_cast<const char *>(std::memchr(begin, '"', text_.size() - pos_));
        if (!quote) {
            return false;
        }
        if (!plain_ && !isPlain(std::string_view(begin, static_cast<std::size_t>(quote - begin)))) {
            return false;
        }
        out = std::string_view(begin, static_cast<std::size_t>(quote - begin));
        pos_ = static_cast<std::size_t>(quote - text_.data()) + 1;
        return true;
    }

    static bool isDigit(char c) { return c >= '0' && c <= '9'; }

    // A number in JSON's grammar. Integers are read as the full reader reads them, as a
    // 64-bit integer then converted, so that "-0" gives 0 as it does there.
    bool readNumber(double &out)
    {
        const std::size_t start = pos_;
        take('-');
        if (!(pos_ < text_.size() && isDigit(text_[pos_]))) {
            return false;
        }
        // No leading zeros: "0" stands alone.
        if (!take('0')) {
            while (pos_ < text_.size() && isDigit(text_[pos_])) {
                ++pos_;
            }
        }
        bool integer = true;
        if (take('.')) {
            integer = false;
            if (!(pos_ < text_.size() && isDigit(text_[pos_]))) {
                return false;
            }
            while (pos_ < text_.size() && isDigit(text_[pos_])) {
                ++pos_;
            }
        }
        if (take('e') || take('E')) {
            integer = false;
            if (!take('+')) {
                take('-');
            }
            if (!(pos_ < text_.size() && isDigit(text_[pos_]))) {
                return false;
            }
            while (pos_ < text_.size() && isDigit(text_[pos_])) {
                ++pos_;
            }
        }
        const char *first = text_.data() + start;
        const char *last = text_.data() + pos_;
        if (integer) {
            if (pos_ - start > 18) {
                return false;
            }
            std::int64_t value = 0;
            const auto result = std::from_chars(first, last, value);
            if (result.ec != std::errc() || result.ptr != last) {
                return false;
            }
            out = static_cast<double>(value);
            return true;
        }
        const auto result = std::from_chars(first, last, out);
        return result.ec == std::errc() && result.ptr == last;
    }

    // No backslash and no control character anywhere (the compact form the system writes):
    // every string then ends at the next quote, with nothing inside it to check.
    static bool isPlain(std::string_view text)
    {
        unsigned char special = 0;
        for (const char ch : text) {
            const auto c = static_cast<unsigned char>(ch);
            special |= static_cast<unsigned char>((c < 0x20) | (c == '\\'));
        }
        return special == 0;
    }

    std::string_view text_;
    bool plain_;
    std::size_t pos_ = 0;
};

} // namespace

std::vector<domain::SaleLine> parseSaleItems(std::string_view text)
{
    if (text.empty()) {
        return {};
    }
    // The full reader also rejects text that is not UTF-8; the quick one leaves that check to
    // its callers, whose texts come from the database, which never hands out any other.
    if (auto lines = FastItemsReader(text).read()) {
        return std::move(*lines);
    }
    std::vector<domain::SaleLine> lines;
    const Json parsed = Json::parse(text);
    if (!parsed.is_array()) {
        return lines;
    }
    lines.reserve(parsed.size());
    for (const Json &element : parsed) {
        lines.push_back(domain::SaleLine::fromJSON(element));
    }
    return lines;
}

std::string saleItemsText(const std::vector<domain::SaleLine> &lines)
{
    Json list = Json::array();
    for (const domain::SaleLine &line : lines) {
        list.push_back(line.toJSON());
    }
    return list.dump(-1, ' ', false, Json::error_handler_t::replace);
}

} // namespace tilva::storage
