/*
 * Holds unfinished carts by user id in an object parented to the auth controller, which finds it
 * again by name and destroys it with itself.
 */
#include "ui/screens/pos/KeptCarts.h"

#include "ui/frame/AuthController.h"

namespace tilva::ui {

namespace {

const QString kName = QStringLiteral("PosKeptCarts");

} // namespace

KeptCarts &KeptCarts::of(AuthController &auth)
{
    if (auto *kept = auth.findChild<KeptCarts *>(kName, Qt::FindDirectChildrenOnly))
        return *kept;
    return *new KeptCarts(auth);
}

KeptCarts::KeptCarts(AuthController &auth)
    : QObject(&auth)
{
    setObjectName(kName);
    // Going straight from one user to another clears nothing, since a user is still set.
    connect(&auth, &AuthController::userChanged, this, [this, &auth] {
        if (!auth.user())
            carts_.clear();
    });
}

void KeptCarts::keep(const std::string &userId, std::vector<domain::SaleLine> lines)
{
    // An empty cart drops its entry, so saving one forgets the older lines.
    if (lines.empty())
        carts_.erase(userId);
    else
        carts_[userId] = std::move(lines);
}

std::vector<domain::SaleLine> KeptCarts::linesOf(const std::string &userId) const
{
    const auto it = carts_.find(userId);
    return it == carts_.end() ? std::vector<domain::SaleLine>() : it->second;
}

} // namespace tilva::ui
