#pragma once

#include "domain/Product.h"
#include "ui/screens/pos/Cart.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tilva::ui {

// A code read at the counter: "3*CODE" asks for three of the product, a bare code for one.
struct ScanCode
{
    static constexpr int kMaxQuantity = 999;

    int quantity = 1;
    std::string code;

    // Surrounding spaces are dropped. A count from 1 to 999 before "*" multiplies; any other
    // text before "*" is part of the code.
    static ScanCode parse(std::string_view text);

    bool operator==(const ScanCode &) const = default;
};

// What a scan did to the cart.
struct ScanOutcome
{
    // The code matched a product of the business.
    bool found = false;
    // Units added (fewer than asked when the stock stops them).
    int added = 0;
    // The cart's stock notices, as a click on the card shows them (at most one: the first
    // refusal stops the scan).
    std::vector<CartNotice> notices;
};

// Whether text typed into the search and matching no barcode is told as an unknown code: it is
// all digits, or the search shows no product for it. Other words are a search, not a code.
bool readsAsCode(std::string_view code, int shownProducts);

// The product found for the code (none when unknown) put into the cart as that many clicks on
// its card. The loaded catalogue's copy is used when it has the product, so the scan and the
// card follow the same stock.
ScanOutcome applyScan(Cart &cart, const ScanCode &scan,
                      const std::optional<domain::Product> &found);

} // namespace tilva::ui
