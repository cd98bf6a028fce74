// Mobile Money payments: the operator and the reference kept with the sale, the reference's
// rules, and a reference used twice warned.
#include "UseCaseTestSupport.h"

#include "domain/CreateSaleUseCase.h"
#include "domain/DomainError.h"
#include "domain/MobileMoney.h"

namespace tilva::domain::test {
namespace {

// Fixture whose one helper makes the mobile money sale the tests need, so that a test varies just
// the product and the reference.
class MobileMoneyTest : public UseCaseTest
{
protected:
    // Sells one unit at 500 through the real use case, with the operator fixed to Orange Money. A
    // refused reference leaves as the exception execute throws, which the last check of the sale
    // test relies on.
    Sale pay(const Product &product, const std::string &reference)
    {
        return CreateSaleUseCase(sales_, products_, tills_, movements_, transactions_)
            .execute({.items = {{.productId = product.id(),
                                 .productName = product.name(),
                                 .quantity = 1,
                                 .unitPrice = 500,
                                 .subtotal = Json(500)}},
                      .paymentMethod = "mobile-money",
                      .customerPhone = std::string("0700000000"),
                      .mobileMoneyOperator = std::string("Orange Money"),
                      .mobileMoneyReference = reference,
                      .cashierId = "cashier-1",
                      .businessId = kBusiness});
    }
};

TEST(MobileMoneyRulesTest, TheReferenceIsOptionalUnlessRequiredAndOfFourToFortyCharacters)
{
    struct Case
    {
        const char *reference;
        bool required;
        std::optional<std::string> refusal;
    };
    // One wording serves both bounds: the 3 characters of "ABC" and the 41 digits of the long case
    // give the same refusal.
    const std::string length = "La référence de la transaction compte de 4 à 40 caractères";
    // Empty text passes when the reference is optional. Spaces count as no reference, so a
    // required one is asked for instead of being judged on its length. Dots, hyphens and accented
    // letters are accepted.
    const Case cases[] = {
        {"", false, std::nullopt},
        {"   ", true, "Indiquez la référence de la transaction"},
        {"PP2501", true, std::nullopt},
        {"ABC", false, length},
        {"MP250103.1423.C91234", false, std::nullopt},
        {"12345678901234567890123456789012345678901", false, length},
        {"Réf-é", false, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.reference);
        EXPECT_EQ(checkReference(c.reference, c.required), c.refusal);
    }
    // The comparison is on the whole vector, so the order of the operators is fixed along with
    // their names.
    EXPECT_EQ(defaultMobileMoneyOperators(),
              (std::vector<std::string>{"Orange Money", "MTN MoMo", "Moov Money", "Wave"}));
}

TEST_F(MobileMoneyTest, TheSaleKeepsItsOperatorAndReferenceAndAReferenceUsedTwiceWarns)
{
    const Product rice = addProduct("Riz", 500, 300, 10);
    const Sale first = pay(rice, "PP250103.1423.C91234");
    // Read back through the repository, so that the checks bear on the stored row and not on the
    // object execute returned.
    const std::optional<Sale> stored = sales_->findById(first.id());
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->mobileMoneyOperator(), Field<std::string>("Orange Money"));
    EXPECT_EQ(stored->mobileMoneyReference(), Field<std::string>("PP250103.1423.C91234"));
    // The operator and the reference must also survive the JSON form, in both directions.
    const Json form = stored->toJSON();
    EXPECT_EQ(form.at("mobileMoneyReference"), "PP250103.1423.C91234");
    EXPECT_EQ(Sale::fromJSON(form).mobileMoneyOperator(), Field<std::string>("Orange Money"));

    // Spaces around the reference and the case of its letters do not count: this lower-case text
    // finds the sale made with "PP250103.1423.C91234", and the warning gives that sale's number.
    EXPECT_EQ(referenceUsedWarning(*sales_, " pp250103.1423.c91234 ", kBusiness),
              "Cette référence a déjà servi pour la vente " + *first.number());
    // One different last digit is another reference. The two checks below show that another
    // business's sales are not searched and that an empty reference warns of nothing.
    EXPECT_EQ(referenceUsedWarning(*sales_, "PP250103.1423.C91235", kBusiness), std::nullopt);
    EXPECT_EQ(referenceUsedWarning(*sales_, "PP250103.1423.C91234", "bus_other"), std::nullopt);
    EXPECT_EQ(referenceUsedWarning(*sales_, "", kBusiness), std::nullopt);

    // A reference out of its rules writes no sale.
    EXPECT_THROW(pay(rice, "AB"), ValidationError);
    // The one row is the first sale; the attempt with the two characters of "AB" added none.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM sales"), 1);
}

} // namespace
} // namespace tilva::domain::test
