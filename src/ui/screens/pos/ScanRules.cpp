/*
 * Reads a text into a code and a quantity, and puts the product found for that code into the cart
 * one unit at a time. The product is looked up between the two steps, so applyScan() receives the
 * answer and does no search by code itself. The cart decides how many units get in.
 */
#include "ui/screens/pos/ScanRules.h"

#include <algorithm>
#include <charconv>

namespace tilva::ui {

namespace {

std::string_view trimmed(std::string_view text)
{
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) {
        return {};
    }
    const auto last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

} // namespace

ScanCode ScanCode::parse(std::string_view text)
{
    const std::string_view whole = trimmed(text);
    ScanCode scan{1, std::string(whole)};
    const auto star = whole.find('*');
    // A count has one to three characters, so the star may stand at index 1 to 3: "1234*AB" stays
    // whole as a code.
    if (star == std::string_view::npos || star == 0 || star > 3) {
        return scan;
    }
    const std::string_view count = whole.substr(0, star);
    const std::string_view code = trimmed(whole.substr(star + 1));
    int quantity = 0;
    const auto [end, ec] = std::from_chars(count.data(), count.data() + count.size(), quantity);
    // The number must fill all the text before the star, so "3x*AB" is not read as 3. "0*AB" and
    // "5*" also come back whole, with quantity 1.
    if (ec != std::errc() || end != count.data() + count.size() || quantity < 1
        || quantity > kMaxQuantity || code.empty()) {
        return scan;
    }
    return {quantity, std::string(code)};
}

bool readsAsCode(std::string_view code, int shownProducts)
{
    if (shownProducts == 0)
        return true;
    return !code.empty()
           && std::all_of(code.begin(), code.end(), [](char c) { return c >= '0' && c <= '9'; });
}

ScanOutcome applyScan(Cart &cart, const ScanCode &scan, const std::optional<domain::Product> &found)
{
    ScanOutcome outcome;
    if (!found) {
        return outcome;
    }
    outcome.found = true;
    const domain::Product *loaded
        = cart.catalogue() ? cart.catalogue()->find(found->id()) : nullptr;
    const domain::Product &product = loaded ? *loaded : *found;
    auto quantityInCart = [&] {
        const int row = cart.rowOf(product.id());
        return row < 0 ? 0.0 : cart.lines()[static_cast<std::size_t>(row)].quantity;
    };
    for (int i = 0; i < scan.quantity; ++i) {
        const double before = quantityInCart();
        if (auto notice = cart.add(product)) {
            outcome.notices.push_back(std::move(*notice));
            break;
        }
        // An unchanged quantity ends the scan even without a notice, so added counts only units
        // that reached the cart.
        if (quantityInCart() == before) {
            break;
        }
        ++outcome.added;
    }
    return outcome;
}

} // namespace tilva::ui
