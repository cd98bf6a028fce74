#include "storage/SaleItemsText.h"

#include "common/Json.h"

#include <simdjson.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace tilva::storage {

namespace {

namespace od = simdjson::ondemand;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The member of a line a key names: its place in SaleLine::kMembers, -1 for any other.
int memberOf(std::string_view key)
{
    const auto &members = domain::SaleLine::kMembers;
    const auto it = std::find(members.begin(), members.end(), key);
    return it == members.end() ? -1 : static_cast<int>(it - members.begin());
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

// A member the line does not know, read as the full reader reads it, to be kept.
bool readOther(od::value &value, Json &out)
{
    od::json_type type{};
    if (value.type().get(type) != simdjson::SUCCESS) {
        return false;
    }
    std::string_view raw;
    simdjson::error_code error = simdjson::SUCCESS;
    if (type == od::json_type::array) {
        od::array list;
        error = value.get_array().get(list);
        if (error == simdjson::SUCCESS) {
            error = list.raw_json().get(raw);
        }
    } else if (type == od::json_type::object) {
        od::object object;
        error = value.get_object().get(object);
        if (error == simdjson::SUCCESS) {
            error = object.raw_json().get(raw);
        }
    } else {
        raw = value.raw_json_token();
    }
    if (error != simdjson::SUCCESS) {
        return false;
    }
    // The rare member past the five is checked and read whole by the full reader.
    out = Json::parse(raw, nullptr, false);
    return !out.is_discarded();
}

bool readLine(od::object object, domain::SaleLine &line)
{
    line.productId.clear();
    line.productName.clear();
    line.quantity = line.unitPrice = line.subtotal = kNaN;
    line.others = nullptr;
    for (auto field : object) {
        od::field member;
        std::string_view key;
        if (std::move(field).get(member) != simdjson::SUCCESS
            || member.unescaped_key().get(key) != simdjson::SUCCESS) {
            return false;
        }
        od::value &value = member.value();
        // A repeated member: the last one counts, in the first one's place, as in the full
        // reader.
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
        default: {
            Json other;
            if (!readOther(value, other)) {
                return false;
            }
            if (line.others.is_null()) {
                line.others = Json::object();
            }
            line.others[std::string(key)] = std::move(other);
        }
        }
    }
    return true;
}

// Reads the form the system writes itself, a list of objects whose five members are a text or
// a number as written, straight into lines, without building a JSON tree: the sales history
// maps thousands of rows at a time. The lines already in `lines` are written over, so their
// strings keep their memory. Anything else it meets (another kind of value for one of the
// five, an element that is not an object, text that is not JSON as simdjson reads it) makes
// it give up, and the text goes through the full JSON reader, which decides.
bool readPlain(std::string_view text, std::vector<domain::SaleLine> &lines)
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
        return false;
    }
    std::size_t count = 0;
    for (auto element : list) {
        if (count == lines.size()) {
            lines.emplace_back();
        }
        od::object object;
        if (element.get_object().get(object) != simdjson::SUCCESS
            || !readLine(object, lines[count++])) {
            return false;
        }
    }
    lines.resize(count);
    // Nothing but white space may follow the list.
    return doc.current_location().error() == simdjson::OUT_OF_BOUNDS;
}

} // namespace

void parseSaleItems(std::string_view text, std::vector<domain::SaleLine> &lines)
{
    if (text.empty()) {
        lines.clear();
        return;
    }
    if (readPlain(text, lines)) {
        return;
    }
    lines.clear();
    const Json parsed = Json::parse(text);
    if (!parsed.is_array()) {
        return;
    }
    lines.reserve(parsed.size());
    for (const Json &element : parsed) {
        lines.push_back(domain::SaleLine::fromJSON(element));
    }
}

std::vector<domain::SaleLine> parseSaleItems(std::string_view text)
{
    std::vector<domain::SaleLine> lines;
    // Most sales have a few lines: one allocation covers them.
    lines.reserve(4);
    parseSaleItems(text, lines);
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
