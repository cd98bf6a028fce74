// The payment receipt on both rolls and the statement read back from its PDF.
#include "DocumentReaders.h"

#include "common/Format.h"
#include "documents/CustomerDocuments.h"
#include "documents/ReceiptLayout.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>

namespace tilva::documents {
namespace {

using common::formatCurrency;
using namespace tilva::documents::test;

// Counts UTF-8 characters by skipping continuation bytes, whose top two bits are 10. "é" is the
// two bytes C3 A9 and counts once, so accented text is measured by characters and not by bytes.
std::size_t characters(std::string_view text)
{
    std::size_t count = 0;
    for (const char c : text) {
        count += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }
    return count;
}

// The customer of both tests. The name has a space, a hyphen and an accent, which matter for the
// line widths and for the PDF's file name.
const domain::Customer kKoffi({.id = "cus_1",
                               .businessId = "bus_1",
                               .name = "Koffi Yao-Kouamé",
                               .phone = std::string("+225 07 11 22 33"),
                               .creditLimit = 50000});

domain::Business shop()
{
    return domain::Business::fromJSON({{"id", "bus_1"},
                                       {"name", "Boutique Awa"},
                                       {"address", "Rue 12, Abidjan"},
                                       {"phone", "+225 01 02 03 04"},
                                       {"userId", "u"}});
}

// Builds a mobile money payment by the test's customer. A null note leaves the field unset, and a
// negative amount stands for the cancellation of a payment.
domain::CustomerPayment payment(const char *id, const char *number, double amount,
                                common::Instant at, const char *note = nullptr)
{
    return domain::CustomerPayment(
        {.id = id,
         .businessId = "bus_1",
         .tillId = "till",
         .number = number,
         .customerId = "cus_1",
         .amount = amount,
         .method = "mobile-money",
         .note = note ? domain::Field<std::string>(note) : domain::Field<std::string>(),
         .createdAt = at,
         .updatedAt = at});
}

TEST(CustomerDocumentsTest, ThePaymentReceiptFitsBothRolls)
{
    const common::Instant at = common::fromLocal(2025, 3, 1, 9, 30, 0);
    // The last two figures are the balance before and after: 8000 owed less 3000 paid leaves 5000.
    const domain::PaymentReceipt paid{payment("pay_2", "C1-P-000002", 3000, at), kKoffi, 8000,
                                      5000};
    // The opposite entry: -3000 raises the debt from 5000 back to 8000. Its long note gives the
    // layout a line that may need wrapping on a narrow roll.
    const domain::PaymentReceipt cancelled{
        payment("pay_3", "C1-P-000003", -3000, at, "Mauvais client enregistré au comptoir"), kKoffi,
        5000, 8000};
    for (const RollWidth width : {RollWidth::Mm58, RollWidth::Mm80}) {
        SCOPED_TRACE(rollColumns(width));
        std::string text;
        for (const PrintLine &line :
             layoutReceipt(paymentReceiptLines(paid, shop(), "awa"), width)) {
            EXPECT_LE(characters(line.text), static_cast<std::size_t>(rollColumns(width)))
                << line.text;
            text += line.text + "\n";
        }
        // Expected amounts go through formatCurrency because it writes special spaces that a plain
        // literal would not match.
        for (const std::string &expected :
             {std::string("Boutique Awa"), std::string("REÇU DE PAIEMENT"),
              std::string("N° C1-P-000002"), std::string("Date: 01/03/2025 09:30"),
              std::string("Client: Koffi Yao-Kouamé"), "Ancien solde: Doit " + formatCurrency(8000),
              "Montant reçu: " + formatCurrency(3000), std::string("Mode: Mobile Money"),
              "Nouveau solde: Doit " + formatCurrency(5000), std::string("Par: awa")}) {
            EXPECT_THAT(text, ::testing::HasSubstr(expected));
        }
        std::string opposite;
        for (const PrintLine &line :
             layoutReceipt(paymentReceiptLines(cancelled, shop(), "admin"), width)) {
            EXPECT_LE(characters(line.text), static_cast<std::size_t>(rollColumns(width)));
            // Lines are joined with a space here, so a phrase that was wrapped between two words
            // can still be found.
            opposite += line.text + " ";
        }
        // The amount is printed without its sign: -3000 appears as 3000 under the cancellation
        // label.
        EXPECT_THAT(opposite, ::testing::HasSubstr("Montant annulé: " + formatCurrency(3000)));
        EXPECT_THAT(opposite, ::testing::HasSubstr("Motif: Mauvais client"));
    }
}

TEST(CustomerDocumentsTest, TheStatementsRunningBalanceReadsBackFromItsPdf)
{
    const common::Instant t0 = common::fromLocal(2025, 1, 10, 10, 0, 0);
    // Days are counted from 10 January 2025: day 30 is 9 February, day 40 is 19 February, day 45
    // is 24 February and day 50 is 1 March.
    const auto day = [&](int n) { return t0 + std::chrono::hours(24 * n); };
    const std::vector<domain::CreditSale> sales = {
        {"s1", "cus_1", "C1-000001", 10000, day(0), ""},
        {"s2", "cus_1", "C2-000004", 6000, day(40), ""},
    };
    const std::vector<domain::CustomerPayment> payments
        = {payment("p1", "C1-P-000001", 2000, day(0)), payment("p2", "C1-P-000002", 3000, day(45))};
    // The sale and the payment of day 0 come before the period and form its opening balance, 10000
    // - 2000 = 8000. The two lines inside it then give 8000 + 6000 = 14000 and 14000 - 3000 =
    // 11000.
    const domain::Statement statement
        = domain::buildStatement(kKoffi, sales, payments, day(30), day(50));
    ASSERT_EQ(statement.lines.size(), 2u);

    TempDir folder;
    const auto file = exportStatementPDF(folder.path(), statement, shop());
    // The space in the customer's name becomes a hyphen, the accent is kept, and the date is the
    // end of the period.
    EXPECT_EQ(file.filename().string(), "releve-Koffi-Yao-Kouamé-01-03-2025.pdf");
    const PdfReading pdf(file);
    EXPECT_TRUE(pdf.find("RELEVÉ DE COMPTE"));
    EXPECT_TRUE(pdf.find("Solde au 09/02/2025: Doit " + formatCurrency(8000)));
    // Each operation's row ends with the balance after it, in order down the page.
    const auto second = pdf.find("C2-000004");
    const auto third = pdf.find("C1-P-000002");
    // Both rows must be found before their positions are read below.
    ASSERT_TRUE(second && third);
    // Baselines grow down the page, so the sale's smaller value puts it above the payment.
    EXPECT_LT(second->baseline, third->baseline);
    // Tells whether the amount stands to the right of the given text on the same row, allowing a
    // baseline difference under 1. All occurrences are tried because an amount can appear
    // elsewhere too: 11000 is also the closing balance.
    const auto after = [&](const std::string &amount, const PdfText &row) {
        for (const PdfText &found : pdf.findAll(amount)) {
            if (std::abs(found.baseline - row.baseline) < 1 && found.left > row.right) {
                return true;
            }
        }
        return false;
    };
    EXPECT_TRUE(after(formatCurrency(14000), *second));
    EXPECT_TRUE(after(formatCurrency(11000), *third));
    EXPECT_TRUE(pdf.find("Solde au 01/03/2025: Doit " + formatCurrency(11000)));

    const std::vector<std::string> text = statementLines(statement, shop());
    // The plain text form must carry the same running balance, with the sale's amount and the
    // resulting 14000 on one line.
    EXPECT_THAT(text, ::testing::Contains(::testing::HasSubstr("C2-000004 Vente à crédit +"
                                                               + formatCurrency(6000) + " = "
                                                               + formatCurrency(14000))));
}

} // namespace
} // namespace tilva::documents
