#include "storage/SaleItemsText.h"

#include "common/Json.h"

namespace tilva::storage {

std::vector<domain::SaleLine> parseSaleItems(std::string_view text)
{
    std::vector<domain::SaleLine> lines;
    if (text.empty()) {
        return lines;
    }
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
