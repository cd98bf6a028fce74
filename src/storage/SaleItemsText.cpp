#include "storage/SaleItemsText.h"

#include "common/Json.h"

#include <simdjson.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <optional>

namespace tilva::storage {

namespace {

namespace od = simdjson::ondemand;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The member of a line a key names: 0 productId, 1 productName, 2 quantity, 3 unitPrice,
// 4 subtotal, -1 any other.
int memberOf(std::string_view key)
{
    constexpr std::array<std::string_view, 5> kMembers
        = {"productId", "productName", "quantity", "unitPrice", "subtotal"};
    const auto it = std::find(kMembers.begin(), kMembers.end(), key);
    return it == kMembers.end() ? -1 : static_cast<int>(it - kMembers.begin());
}

// The number of a member as the full reader gives it: there an integer is read as one, then
// converted, so that "-0" gives 0 and not -0.
bool readNumber(od::value &value, double &out)
{
    if (value.get_double().get(out) != simdjson::SUCCESS) {
        return false;
    }
    if (out == 0 && std::signbit(out)
        && value.raw_json_token().find_first_of(".eE") == std::string_view::npos) {
        out = 0;
    }
    return true;
}

// A member no line keeps, read through so that the text is checked whole; a list or an
// object there is left to the full reader.
bool readOther(od::value &value)
{
    od::json_type type{};
    if (value.type().get(type) != simdjson::SUCCESS) {
        return false;
    }
    switch (type) {
    case od::json_type::string:
        return value.get_string().error() == simdjson::SUCCESS;
    case od::json_type::number: {
        double ignored = 0;
        return readNumber(value, ignored);
    }
    case od::json_type::boolean:
        return value.get_bool().error() == simdjson::SUCCESS;
    case od::json_type::null: {
        bool null = false;
        return value.is_null().get(null) == simdjson::SUCCESS && null;
    }
    default:
        return false;
    }
}

bool readLine(od::object object, domain::SaleLine &line)
{
    line.quantity = line.unitPrice = line.subtotal = kNaN;
    for (auto field : object) {
        od::field member;
        std::string_view key;
        if (std::move(field).get(member) != simdjson::SUCCESS
            || member.unescaped_key().get(key) != simdjson::SUCCESS) {
            return false;
        }
        od::value &value = member.value();
        // A repeated member: the last one counts, as in the full reader.
        switch (const int which = memberOf(key)) {
        case 0:
        case 1: {
            std::string_view text;
            if (value.get_string().get(text) != simdjson::SUCCESS) {
                return false;
            }
            (which == 0 ? line.productId : line.productName).assign(text);
            break;
        }
        case 2:
        case 3:
        case 4:
            if (!readNumber(value, which == 2   ? line.quantity
                                   : which == 3 ? line.unitPrice
                                                : line.subtotal)) {
                return false;
            }
            break;
        default:
            if (!readOther(value)) {
                return false;
            }
        }
    }
    return true;
}

// Reads the form the system writes itself, a list of objects whose five members are a text or
// a number as written, straight into lines, without building a JSON tree: the sales history
// maps thousands of rows at a time. Anything else it meets (another kind of value for one of
// the five, an element that is not an object, a list or an object inside a line, text that is
// not JSON as simdjson reads it) makes it give up, and the text goes through the full JSON
// reader, which decides.
std::optional<std::vector<domain::SaleLine>> readPlain(std::string_view text)
{
    // simdjson reads a little past the end of its text: each thread keeps a padded copy of
    // the text and a parser, whose buffers stay as large as the longest text seen.
    thread_local std::string buffer;
    thread_local od::parser parser;
    buffer.reserve(text.size() + simdjson::SIMDJSON_PADDING);
    buffer.assign(text);
    od::document doc;
    od::array list;
    if (parser.iterate(buffer.data(), buffer.size(), buffer.capacity()).get(doc)
            != simdjson::SUCCESS
        || doc.get_array().get(list) != simdjson::SUCCESS) {
        return std::nullopt;
    }
    std::vector<domain::SaleLine> lines;
    // Most sales have a few lines: one allocation covers them.
    lines.reserve(4);
    for (auto element : list) {
        od::object object;
        if (element.get_object().get(object) != simdjson::SUCCESS
            || !readLine(object, lines.emplace_back())) {
            return std::nullopt;
        }
    }
    // Nothing but white space may follow the list.
    if (doc.current_location().error() != simdjson::OUT_OF_BOUNDS) {
        return std::nullopt;
    }
    return lines;
}

} // namespace

std::vector<domain::SaleLine> parseSaleItems(std::string_view text)
{
    if (text.empty()) {
        return {};
    }
    if (auto lines = readPlain(text)) {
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
