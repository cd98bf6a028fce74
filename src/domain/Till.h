#pragma once

#include "common/Time.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace tilva::domain {

struct TillInit
{
    std::string id{};
    std::string businessId{};
    std::string label{};
    std::string code{};
    common::Instant createdAt{};
    common::Instant updatedAt{};
};

// A workstation that records sales: each numbers its own records, so that numbers from two
// tills never collide. It validates itself when constructed.
class Till
{
public:
    static constexpr const char *kDefaultLabel = "Caisse 1";
    static constexpr const char *kDefaultCode = "C1";

    // Throws ValidationError "Le nom de la caisse est requis" for a blank label, and "Le code
    // de la caisse doit compter 1 à 4 lettres capitales ou chiffres" for any other code.
    explicit Till(TillInit init);

    const std::string &id() const { return id_; }
    const std::string &businessId() const { return businessId_; }
    const std::string &label() const { return label_; }
    const std::string &code() const { return code_; }
    common::Instant createdAt() const { return createdAt_; }
    common::Instant updatedAt() const { return updatedAt_; }

    TillInit init() const;

private:
    std::string id_;
    std::string businessId_;
    std::string label_;
    std::string code_;
    common::Instant createdAt_;
    common::Instant updatedAt_;
};

// The counters a till keeps, one gapless sequence each.
inline constexpr std::string_view kSaleSequence = "sale";

// "{code}-{n}" with n on at least 6 digits: "C1-000153".
std::string saleNumber(std::string_view code, std::int64_t n);
// The n of a number made by saleNumber(); 0 for a text that does not end in "-" and digits.
std::int64_t numberSequence(std::string_view number);

} // namespace tilva::domain
