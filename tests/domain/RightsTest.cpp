/*
 * Checks how a role and a set of permission flags turn into rights. One table pairs each flag with
 * its right through member pointers, and the first test uses it to switch flags off and on one at
 * a time. The second test covers the accounts whose result is the same whatever their flags say,
 * and the cases with no flags or no user.
 */
#include "domain/Cashier.h"
#include "domain/Permissions.h"

#include <gtest/gtest.h>

namespace tilva::domain {
namespace {

// Each permission paired with the right it grants.
struct FlagCase
{
    const char *name;
    bool Permissions::*flag;
    bool Rights::*right;
};

// Both loops of the first test run over this table, so a permission without a row here goes
// unchecked by it.
constexpr FlagCase kFlags[] = {
    {"canDeleteSales", &Permissions::canDeleteSales, &Rights::deleteSales},
    {"canEditPrices", &Permissions::canEditPrices, &Rights::editPrices},
    {"canManageProducts", &Permissions::canManageProducts, &Rights::manageProducts},
    {"canViewCostPrices", &Permissions::canViewCostPrices, &Rights::viewCostPrices},
    {"canViewMargins", &Permissions::canViewMargins, &Rights::viewMargins},
    {"canViewStockValue", &Permissions::canViewStockValue, &Rights::viewStockValue},
    {"canViewRevenue", &Permissions::canViewRevenue, &Rights::viewRevenue},
};

TEST(Rights, ACashierLosesExactlyTheRightOfEachFlagTurnedOff)
{
    for (const FlagCase &off : kFlags) {
        SCOPED_TRACE(off.name);
        Permissions permissions = Permissions::all();
        permissions.*off.flag = false;
        const Rights rights = Rights::of(kRoleCashier, permissions);
        // Checks every right, not just the one switched off: without canEditPrices, editPrices
        // must be false and the other six true.
        for (const FlagCase &other : kFlags)
            EXPECT_EQ(rights.*other.right, other.flag != off.flag) << other.name;

        // The same flag alone, on a cashier that has nothing else.
        Permissions only;
        // Relies on a default-constructed Permissions having its flags off.
        only.*off.flag = true;
        const Rights single = Rights::of(kRoleCashier, only);
        for (const FlagCase &other : kFlags)
            EXPECT_EQ(single.*other.right, other.flag == off.flag) << other.name;
    }
}

TEST(Rights, AnAdministratorSeesEverythingAndAnyoneElseNothing)
{
    const Cashier admin{.id = "a", .role = "admin", .permissions = Permissions::none()};
    const Cashier storedWithout{.id = "c", .role = "cashier"};
    const Cashier noRole{.id = "x", .permissions = Permissions::all()};
    const Cashier otherRole{.id = "y", .role = "manager", .permissions = Permissions::all()};
    const struct
    {
        const char *name;
        // A pointer, so that nullptr can stand for nobody logged in; the accounts above must
        // outlive the table.
        const Cashier *user;
        Rights expected;
    } cases[] = {
        {"administrator whose flags are all off", &admin, Rights::everything()},
        {"cashier stored without permissions", &storedWithout, Rights{}},
        {"account without a role", &noRole, Rights{}},
        {"unknown role", &otherRole, Rights{}},
        {"nobody logged in", nullptr, Rights{}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Rights::of(c.user), c.expected);
    }
}

} // namespace
} // namespace tilva::domain
