/*
 * Pins the stored JSON form of permissions, cashiers and businesses. The expected output is
 * compared as dumped text, so the order of keys counts as well as their values, and the records
 * are also parsed back and compared with the originals. Incomplete input is covered too: missing
 * flags read as false and missing fields as absent, while a cashier without an id or a business
 * with an unreadable date raises ValidationError.
 */
#include "domain/Business.h"
#include "domain/Cashier.h"
#include "domain/DomainError.h"
#include "domain/Permissions.h"

#include <gtest/gtest.h>

#include <string>

namespace tilva::domain {
namespace {

TEST(Permissions, JsonFormHasTheEightFlagsInOrder)
{
    EXPECT_EQ(Permissions::all().toJSON().dump(),
              R"({"canDeleteSales":true,"canEditPrices":true,"canManageProducts":true,)"
              R"("canViewCostPrices":true,"canViewMargins":true,"canViewStockValue":true,)"
              R"("canViewRevenue":true,"canSellOnCredit":true})");
    // Flags not named here keep their default of false, and the dump must still write all eight.
    const Permissions some{.canManageProducts = true, .canViewRevenue = true};
    EXPECT_EQ(some.toJSON().dump(),
              R"({"canDeleteSales":false,"canEditPrices":false,"canManageProducts":true,)"
              R"("canViewCostPrices":false,"canViewMargins":false,"canViewStockValue":false,)"
              R"("canViewRevenue":true,"canSellOnCredit":false})");
    EXPECT_EQ(Permissions::fromJSON(some.toJSON()), some);

    // What a stored account without permissions, or with a partial set, reads as.
    EXPECT_EQ(Permissions::fromJSON(nullptr), Permissions::none());
    // A number 1 counts as true, and the six flags missing from the object read as false.
    EXPECT_EQ(Permissions::fromJSON(Json::parse(R"({"canEditPrices":1,"canViewMargins":false})")),
              Permissions{.canEditPrices = true});
    // The default is no rights at all, so a flag left out of an initialiser grants nothing.
    EXPECT_EQ(Permissions::none(), Permissions{});
}

TEST(Cashier, JsonFormKeepsOrderAndTheAbsentNullDistinction)
{
    // The email is set to null, which is not the same as left unset: it must be written as
    // "email":null.
    const Cashier admin{.id = "6f1c2a4e-0000-4000-8000-000000000001",
                        .username = "awa",
                        .email = nullptr,
                        .role = "admin",
                        .businessId = "bus_1735689600000",
                        .permissions = Permissions::all(),
                        .createdAt = common::parseIso("2025-01-01T00:00:00.000Z"),
                        .updatedAt = common::parseIso("2025-01-02T00:00:00.000Z")};
    const Json json = admin.toJSON();
    EXPECT_EQ(
        json.dump(),
        R"({"id":"6f1c2a4e-0000-4000-8000-000000000001","username":"awa","email":null,)"
        R"("role":"admin","businessId":"bus_1735689600000","permissions":)"
            + Permissions::all().toJSON().dump()
            + R"(,"createdAt":"2025-01-01T00:00:00.000Z","updatedAt":"2025-01-02T00:00:00.000Z"})");
    EXPECT_EQ(Cashier::fromJSON(json), admin);
    EXPECT_TRUE(admin.isAdmin());

    // Two ways of having no value stay apart after parsing: username has no key and is absent,
    // permissions has one and is null. permissionsOrNone turns the null into an empty set, so
    // callers need not tell the two apart. With no role given, the cashier is not an
    // administrator.
    const Cashier bare = Cashier::fromJSON(Json::parse(R"({"id":"u2","permissions":null})"));
    EXPECT_FALSE(bare.isAdmin());
    EXPECT_TRUE(bare.username.isAbsent());
    EXPECT_TRUE(bare.permissions.isNull());
    EXPECT_EQ(bare.permissionsOrNone(), Permissions::none());

    EXPECT_THROW(Cashier::fromJSON(Json::parse(R"({"username":"x"})")), ValidationError);
}

TEST(Business, JsonFormKeepsOrder)
{
    // phone is null and logo is an empty string; each must keep its own form through the dump and
    // the parse.
    const Business shop{.id = "b1",
                        .name = "Boutique Awa",
                        .address = "Cocody",
                        .phone = nullptr,
                        .email = "awa@example.com",
                        .registreCommerce = "CI-ABJ-2025-B-1",
                        .userId = "u1",
                        .logo = "",
                        .createdAt = common::parseIso("2025-01-01T00:00:00.000Z"),
                        .updatedAt = common::parseIso("2025-01-02T00:00:00.000Z"),
                        .isDeleted = false};
    const Json json = shop.toJSON();
    EXPECT_EQ(json.dump(),
              R"({"id":"b1","name":"Boutique Awa","address":"Cocody","phone":null,)"
              R"("email":"awa@example.com","registreCommerce":"CI-ABJ-2025-B-1","userId":"u1",)"
              R"("logo":"","createdAt":"2025-01-01T00:00:00.000Z",)"
              R"("updatedAt":"2025-01-02T00:00:00.000Z","isDeleted":false})");
    EXPECT_EQ(Business::fromJSON(json), shop);
    // The id is present, so the refusal comes from createdAt, where "x" is no ISO date.
    EXPECT_THROW(Business::fromJSON(Json::parse(R"({"id":"b1","createdAt":"x"})")),
                 ValidationError);
}

} // namespace
} // namespace tilva::domain
