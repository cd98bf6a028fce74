#pragma once

#include "documents/ReceiptLayout.h"

#include <string>
#include <string_view>
#include <vector>

namespace tilva::documents {

// UTF-8 to code page 858 (the DOS Latin-1 page with the euro sign), which counter printers
// carry and which holds every French letter. The no-break spaces of the amounts become
// spaces; any other character the page lacks, control characters and invalid UTF-8 included,
// becomes "?", so a name never reaches the printer as a command.
std::string toCp858(std::string_view utf8);

// The ESC/POS job of a receipt: reset, code page 858, the lines (bold where asked), a feed
// and a partial cut.
std::string escPosJob(const std::vector<PrintLine> &lines);

} // namespace tilva::documents
