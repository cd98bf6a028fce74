/*
 * Keeps each user's unfinished cart in memory while one auth state lives, and erases the carts
 * once that state has no user. of() finds the same object again as a named child of the
 * AuthController, which owns it. keep() and cartOf() work on memory alone; database writes go
 * through the CartKeeper.
 */
#include "ui/screens/pos/KeptCarts.h"

#include "common/Logger.h"
#include "ui/frame/AuthController.h"
#include "ui/screens/pos/CartKeeper.h"

namespace tilva::ui {

namespace {

const QString kName = QStringLiteral("PosKeptCarts");

} // namespace

KeptCarts &KeptCarts::of(AuthController &auth, std::shared_ptr<domain::HeldCartRepository> carts)
{
    if (auto *kept = auth.findChild<KeptCarts *>(kName, Qt::FindDirectChildrenOnly))
        return *kept;
    return *new KeptCarts(auth, std::move(carts));
}

KeptCarts::KeptCarts(AuthController &auth, std::shared_ptr<domain::HeldCartRepository> carts)
    : QObject(&auth)
    , keeper_(
          new CartKeeper([carts](const domain::HeldCart &cart) { carts->saveCurrent(cart); }, this))
{
    // of() searches by this name; without it each call would build another KeptCarts.
    setObjectName(kName);
    connect(&auth, &AuthController::userChanged, this, [this, &auth, carts] {
        if (auth.user())
            return;
        // The clearing work gets its own copy, since users_ is emptied just below.
        const std::vector<std::string> users(users_.begin(), users_.end());
        carts_.clear();
        users_.clear();
        keeper_->discardPending();
        keeper_->after(
            this,
            [carts, users] {
                for (const std::string &userId : users)
                    carts->clearCurrent(userId);
                return true;
            },
            [](Background::Guarded<bool> outcome) {
                if (!outcome.value)
                    common::logger().error("[POS] Erreur effacement panier en cours:",
                                           outcome.error.value_or("(not an error)"));
            });
    });
}

void KeptCarts::keep(const std::string &userId, std::vector<domain::SaleLine> lines,
                     std::optional<domain::HeldCart> resumed)
{
    // Recorded even when lines is empty, so that a logout also clears the stored cart of a user
    // who emptied theirs.
    users_.insert(userId);
    if (lines.empty())
        carts_.erase(userId);
    else
        carts_[userId] = {std::move(lines), std::move(resumed)};
}

KeptCarts::Kept KeptCarts::cartOf(const std::string &userId) const
{
    const auto it = carts_.find(userId);
    return it == carts_.end() ? Kept{} : it->second;
}

} // namespace tilva::ui
