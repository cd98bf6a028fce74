#pragma once

#include "domain/SaleLine.h"

#include <QObject>

#include <map>
#include <string>
#include <vector>

namespace tilva::ui {

class AuthController;

// The carts left on the point of sale, one per user, so that leaving the screen (the back
// arrow, a misclick) throws no cart away. They belong to the auth state they were kept under:
// a logout empties them, and a full reload, which makes a new auth state, starts without.
class KeptCarts final : public QObject
{
    Q_OBJECT

public:
    // The carts of this auth state, made on first use.
    static KeptCarts &of(AuthController &auth);

    void keep(const std::string &userId, std::vector<domain::SaleLine> lines);
    // The user's kept lines; none when nothing was kept.
    std::vector<domain::SaleLine> linesOf(const std::string &userId) const;

private:
    explicit KeptCarts(AuthController &auth);

    std::map<std::string, std::vector<domain::SaleLine>> carts_;
};

} // namespace tilva::ui
