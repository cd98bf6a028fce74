#pragma once

#include "documents/CashReport.h"

#include <cstdint>
#include <string_view>

namespace tilva::app {
class Shop;
}

namespace tilva::host {

// The Z numbered `text` ("12") of this workstation's till, as a reprint for the signed-in user:
// its frozen report, the shop's header, its rectifications, "DUPLICATA"; the reprint is kept
// for the journal. Throws
// std::runtime_error with the French reason: no database, no valid session, not a number, no
// such Z.
documents::CashReportInput zReprint(app::Shop &shop, std::string_view text);

} // namespace tilva::host
