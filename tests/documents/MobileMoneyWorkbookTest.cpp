// "Paiements Mobile Money" read back with openpyxl: one row per Mobile Money sale.
#include "DocumentReaders.h"

#include "common/Format.h"
#include "documents/Download.h"
#include "documents/MobileMoneyWorkbook.h"

#include <gtest/gtest.h>

namespace tilva::documents {
namespace {

// The one line has quantity 1, so the total also serves as unit price and subtotal and the three
// agree. The customer phone is fixed: it is the one phone number these sales carry, and the
// "Numéro" column is expected to show it.
domain::Sale paid(const std::string &id, const std::string &method, double total,
                  domain::Field<std::string> number, domain::Field<std::string> op,
                  domain::Field<std::string> reference, common::Instant at)
{
    return domain::Sale({.id = id,
                         .items = std::vector<domain::SaleLine>{{.productId = "p1",
                                                                 .productName = "Riz",
                                                                 .quantity = 1,
                                                                 .unitPrice = total,
                                                                 .subtotal = total}},
                         .total = total,
                         .paymentMethod = method,
                         .customerPhone = std::string("0700000000"),
                         .createdAt = at,
                         .number = std::move(number),
                         .mobileMoneyOperator = std::move(op),
                         .mobileMoneyReference = std::move(reference)});
}

TEST(MobileMoneyWorkbookTest, EveryMobileMoneySaleIsOneRowToTickAgainstTheStatement)
{
    const common::Instant at = common::fromLocal(2026, 1, 5, 9, 7, 3);
    // The cash sale stands between the two Mobile Money ones, so leaving it out must also close
    // the gap: s1 lands in row 1 of the sheet and s3 in row 2.
    const std::vector<domain::Sale> sales = {
        paid("s1", "mobile-money", 2500, std::string("C1-000012"), std::string("Wave"),
             std::string("PP2501"), at),
        paid("s2", "cash", 900, std::string("C1-000013"), {}, {}, at),
        // A sale of an older till, without operator nor reference.
        paid("s3", "mobile-money", 1200, {}, {}, {}, at),
    };
    test::TempDir dir;
    const auto file = exportMobileMoneyExcel(dir.path(), sales, at, at);
    // The folder is new and empty, so the file gets the plain name, with no suffix to tell it from
    // an earlier one.
    EXPECT_EQ(file.filename().string(), safeFileName(mobileMoneyWorkbookName(at, at)));
    const Json sheets = test::readWorkbook(file)["sheets"];
    ASSERT_EQ(sheets.size(), 1u);
    EXPECT_EQ(sheets[0]["name"], "Paiements Mobile Money");
    const Json &rows = sheets[0]["rows"];
    // One header plus two sales. ASSERT ends the test on another count, because the lines below
    // index these rows.
    ASSERT_EQ(rows.size(), 3u);
    std::vector<std::string> header;
    for (const Json &cell : rows[0])
        header.push_back(cell.at("s").get<std::string>());
    EXPECT_EQ(header, (std::vector<std::string>{"Date", "N°", "Montant", "Opérateur", "Numéro",
                                                "Référence"}));
    EXPECT_EQ(rows[1][0].at("s"), common::formatDate(at));
    EXPECT_EQ(rows[1][1].at("s"), "C1-000012");
    // Text cells are read under "s" and numeric ones under "n". The amount must be a real number
    // that a spreadsheet can add up; at() throws if it was stored as text.
    EXPECT_EQ(rows[1][2].at("n"), 2500);
    EXPECT_EQ(rows[1][3].at("s"), "Wave");
    EXPECT_EQ(rows[1][4].at("s"), "0700000000");
    EXPECT_EQ(rows[1][5].at("s"), "PP2501");
    EXPECT_EQ(rows[2][2].at("n"), 1200);
}

} // namespace
} // namespace tilva::documents
