#pragma once

#include "domain/SaleLine.h"

#include <string>
#include <string_view>
#include <vector>

namespace tilva::storage {

// The lines stored in a sale's `items` column, read the way the records' JSON reading reads
// them (SaleLine::fromJSON for each element, the members past the five kept); empty text
// counts as no lines, and a value that is not a list gives none. Text that is not valid JSON
// (nor UTF-8) throws Json::exception. The one reader of that column.
std::vector<domain::SaleLine> parseSaleItems(std::string_view text);
// As above, into `lines`, whose strings keep their memory from one call to the next: for
// scans over many sales. On a throw `lines` holds nothing of use.
void parseSaleItems(std::string_view text, std::vector<domain::SaleLine> &lines);

// The JSON text of the lines, each with its five members in their order, then its others.
std::string saleItemsText(const std::vector<domain::SaleLine> &lines);

} // namespace tilva::storage
