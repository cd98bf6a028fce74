#pragma once

#include "domain/HeldCart.h"
#include "domain/HeldCartRepository.h"
#include "domain/SaleLine.h"

#include <QObject>

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace tilva::ui {

class AuthController;
class CartKeeper;

// The carts left on the point of sale, one per user, so that leaving the screen (the back
// arrow, a misclick) throws no cart away, and the one writer of the carts in progress into the
// till's database. They belong to the auth state they were kept under: a logout empties them,
// in the database too; a full reload, which makes a new auth state, reads them back from it.
class KeptCarts final : public QObject
{
    Q_OBJECT

public:
    // The carts of this auth state, made on first use.
    static KeptCarts &of(AuthController &auth, std::shared_ptr<domain::HeldCartRepository> carts);
    // Writes the carts in progress of this auth state, in order, whichever screen asks.
    CartKeeper &keeper() const { return *keeper_; }

    // A cart: its lines, and the held ticket they were resumed from (without its lines).
    struct Kept
    {
        std::vector<domain::SaleLine> lines;
        std::optional<domain::HeldCart> resumed;
    };

    void keep(const std::string &userId, std::vector<domain::SaleLine> lines,
              std::optional<domain::HeldCart> resumed = std::nullopt);
    // The user's kept cart; no lines when nothing was kept.
    Kept cartOf(const std::string &userId) const;

private:
    KeptCarts(AuthController &auth, std::shared_ptr<domain::HeldCartRepository> carts);

    CartKeeper *keeper_ = nullptr;
    std::map<std::string, Kept> carts_;
    // Every user whose cart was kept here, emptied since or not: a logout clears them all.
    std::set<std::string> users_;
};

} // namespace tilva::ui
