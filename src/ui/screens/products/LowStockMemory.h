#pragma once

#include "domain/LocalDay.h"
#include "domain/Product.h"

#include <set>
#include <string>
#include <utility>
#include <vector>

namespace tilva::ui {

// Which low products each user has been told about on the current day. Kept in memory for the
// process: a reload of the window keeps it, a new start of the program tells them afresh.
class LowStockMemory final
{
public:
    // Those of `low` not told to `userId` on `day` yet; from now on they count as told. A new
    // day forgets the last one.
    std::vector<domain::Product> untold(const std::string &userId, domain::Day day,
                                        const std::vector<domain::Product> &low);

private:
    domain::Day day_{};
    // (user id, product id) told on day_.
    std::set<std::pair<std::string, std::string>> told_;
};

} // namespace tilva::ui
