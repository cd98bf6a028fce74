/*
 * Keeps a till's label and code valid from construction on, and writes and reads back the numbers
 * made from that code.
 */
#include "domain/Till.h"

#include "domain/DomainError.h"
#include "domain/TextRules.h"

#include <algorithm>
#include <cstdio>

namespace tilva::domain {

namespace {

bool isTillCode(std::string_view code)
{
    // Lengths and ranges are tested on bytes, so an accented capital is refused.
    return !code.empty() && code.size() <= 4 && std::all_of(code.begin(), code.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    });
}

} // namespace

Till::Till(TillInit init)
    : id_(std::move(init.id))
    , businessId_(std::move(init.businessId))
    , label_(std::move(init.label))
    , code_(std::move(init.code))
    , createdAt_(init.createdAt)
    , updatedAt_(init.updatedAt)
{
    // The checks read the members, since the strings of init have already been moved away.
    if (isBlank(label_)) {
        throw ValidationError("Le nom de la caisse est requis");
    }
    if (!isTillCode(code_)) {
        throw ValidationError(
            "Le code de la caisse doit compter 1 à 4 lettres capitales ou chiffres");
    }
}

TillInit Till::init() const
{
    return {.id = id_,
            .businessId = businessId_,
            .label = label_,
            .code = code_,
            .createdAt = createdAt_,
            .updatedAt = updatedAt_};
}

std::string saleNumber(std::string_view code, std::int64_t n)
{
    // The widest 64-bit value takes 20 characters with its sign, plus the final zero. Six digits
    // are a minimum: 153 gives 000153, 1234567 stays whole.
    char digits[24];
    std::snprintf(digits, sizeof digits, "%06lld", static_cast<long long>(n));
    return std::string(code) + "-" + digits;
}

std::int64_t numberSequence(std::string_view number)
{
    // The last dash is used, so "C1-R-000012" gives 12. At most 18 digits are accepted, which
    // keeps the sum below within 64 bits.
    const std::size_t dash = number.rfind('-');
    if (dash == std::string_view::npos || dash + 1 == number.size() || number.size() - dash > 19) {
        return 0;
    }
    std::int64_t n = 0;
    for (const char c : number.substr(dash + 1)) {
        if (c < '0' || c > '9') {
            return 0;
        }
        n = n * 10 + (c - '0');
    }
    return n;
}

} // namespace tilva::domain
