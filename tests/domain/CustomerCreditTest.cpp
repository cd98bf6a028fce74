// Customers' accounts over a real database: sales on credit with their acompte, the ceiling,
// payments and their cancellation, statements, and the figures the cash-up reads.
#include "UseCaseTestSupport.h"

#include "common/Format.h"
#include "domain/CreateSaleUseCase.h"
#include "domain/CreditCeiling.h"
#include "domain/CustomerAccounts.h"
#include "domain/DomainError.h"
#include "domain/JournalSources.h"
#include "storage/CustomerPaymentRepositoryLocalImpl.h"
#include "storage/CustomerRepositoryLocalImpl.h"

#include <gmock/gmock.h>

#include <chrono>

namespace tilva::domain::test {
namespace {

using common::formatCurrency;
using std::chrono::hours;

// Runs customers' accounts and credit sales over the same repositories, so a sale made by
// sellOnCredit moves the balance that accounts_ and customers_ report. Expected refusals go
// through refusalOf, which lets a test compare the exact message.
class CustomerCreditTest : public UseCaseTest
{
protected:
    void SetUp() override
    {
        UseCaseTest::SetUp();
        customers_ = std::make_shared<storage::CustomerRepositoryLocalImpl>(database());
        payments_ = std::make_shared<storage::CustomerPaymentRepositoryLocalImpl>(database());
        accounts_ = std::make_shared<CustomerAccounts>(customers_, payments_, sales_, tills_,
                                                       transactions_);
        // Priced at 10000 with 10 in stock, so each unit sold on credit adds 10000 to a balance
        // before any deposit.
        rice_ = addProduct("Riz 25 kg", 10000, 8000, 10).id();
    }

    // A phone number belongs to one customer of the business, so a test that makes a second
    // customer must pass another number.
    Customer customer(double limit, const std::string &phone = "+225 07 11 22 33")
    {
        const Customer made
            = accounts_->save({.name = "Koffi Yao", .phone = phone}, kBusiness, limit, now_);
        return made;
    }

    // Sells at 10000 a unit; what the customer then owes is that total less the deposit. With
    // approvedBy left absent, the ceiling applies.
    RecordedSale sellOnCredit(const std::string &customerId, double quantity, double deposit,
                              Field<std::string> approvedBy = {})
    {
        // The customers and payments repositories are what a credit sale needs beyond an ordinary
        // one: the first for the customer and the balance, the second to store the deposit as a
        // payment.
        CreateSaleUseCase sale(sales_, products_, tills_, movements_, transactions_, nullptr, customers_,
                               payments_);
        return sale.recordSale({
            .items = {{.productId = rice_,
                       .productName = "Riz 25 kg",
                       .quantity = quantity,
                       .unitPrice = 10000,
                       .subtotal = Json(10000 * quantity)}},
            .paymentMethod = std::string("credit"),
            .cashierId = std::string("cashier-1"),
            .businessId = std::string(kBusiness),
            .credit = CreditTerms{.customerId = customerId,
                                  .deposit = deposit,
                                  .depositMethod = "cash",
                                  .dueDate = std::string("2025-04-01"),
                                  .approvedBy = approvedBy},
        });
    }

    // Only ValidationError counts as a refusal; another exception goes through and fails the test.
    // Work that raises nothing gives "(accepté)", so a case that should pass can sit in the same
    // table as the refusals.
    std::string refusalOf(const std::function<void()> &work)
    {
        try {
            work();
        } catch (const ValidationError &error) {
            return error.what();
        }
        return "(accepté)";
    }

    // Taken when the fixture is made, before any record is written, so ranges starting an hour
    // earlier hold everything a test does.
    common::Instant now_ = common::now();
    std::shared_ptr<storage::CustomerRepositoryLocalImpl> customers_;
    std::shared_ptr<storage::CustomerPaymentRepositoryLocalImpl> payments_;
    std::shared_ptr<CustomerAccounts> accounts_;
    std::string rice_;
};

TEST_F(CustomerCreditTest, ACreditSaleWithAnAcompteOwesTheRestAndCountsTheAcompteAsCash)
{
    const Customer koffi = customer(50000);
    const RecordedSale sold = sellOnCredit(koffi.id(), 1, 2000);

    // 10000 for the sale − 2000 paid at once.
    EXPECT_EQ(customers_->balance(koffi.id()), 8000);
    EXPECT_EQ(sold.customerBalance, 8000);
    EXPECT_EQ(stockOf(rice_), 9);
    const Sale &sale = sold.sale;
    EXPECT_EQ(sale.paymentMethod(), std::string("credit"));
    EXPECT_EQ(sale.customerId(), koffi.id());
    EXPECT_EQ(sale.customerName(), std::string("Koffi Yao"));
    EXPECT_EQ(sale.customerPhone(), std::string("+225 07 11 22 33"));
    EXPECT_EQ(sale.dueDate(), std::string("2025-04-01"));
    ASSERT_TRUE(sold.deposit);
    // The deposit is a customer payment like any other: it has its own number, in a series apart
    // from the sales, and names the sale it came with.
    EXPECT_EQ(sold.deposit->fields().number, "C1-P-000001");
    EXPECT_EQ(sold.deposit->fields().saleId, sale.id());
    // Read back from the file, not from what the use case answered.
    EXPECT_EQ(sales_->findById(sale.id())->customerId(), koffi.id());

    const CreditFigures figures
        = accounts_->figures({now_ - hours(1), common::now() + hours(1)}, kBusiness);
    // The sale counts for its full 10000, not the 8000 still owed. The deposit appears separately
    // as a payment, and as a cash one because of its method, so the drawer sees only the 2000.
    EXPECT_EQ(figures.creditSales, 10000);
    EXPECT_EQ(figures.payments, 2000);
    EXPECT_EQ(figures.cashPayments, 2000);
}

TEST_F(CustomerCreditTest, TheCeilingIsCheckedOnTheNewBalanceAndOnlyAnAdministratorPassesIt)
{
    // A ceiling of 0 means no credit at all, not credit without limit.
    const Customer none = customer(0);
    EXPECT_EQ(refusalOf([&] { sellOnCredit(none.id(), 1, 0); }),
              "Ce client n'a pas de crédit autorisé");
    // Refused whole: no sale, no movement, no number taken.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM sales"), 0);
    EXPECT_EQ(stockOf(rice_), 10);
    // The same sale passes once an administrator is named. Its number is the first of the series,
    // so the refused attempt did not use one up.
    const RecordedSale approved = sellOnCredit(none.id(), 1, 0, std::string("admin-1"));
    EXPECT_EQ(approved.sale.number(), std::string("C1-000001"));
    EXPECT_EQ(sales_->findById(approved.sale.id())->approvedBy(), std::string("admin-1"));
    EXPECT_EQ(customers_->balance(none.id()), 10000);
    // The journal tells the authorised sale, and only it.
    const auto told = [&](JournalRange range) {
        range.businessId = kBusiness;
        return creditOverrideSource(sales_)(range);
    };
    // Asked once without dates and once with them: both must find the one approved sale, and the
    // bounds must not drop it.
    for (const auto &entries :
         {told({}), told({.start = now_ - hours(1), .end = common::now() + hours(1)})}) {
        ASSERT_EQ(entries.size(), 1u);
        EXPECT_EQ(entries.front().title, "Dépassement du plafond de crédit");
        EXPECT_EQ(entries.front().detail, "Koffi Yao · N° C1-000001");
        EXPECT_EQ(entries.front().amount, 10000);
    }

    // A ceiling of 15000 with 10000 owed after the first sale. A second sale with 4000 down would
    // bring the balance to 10000 + 6000 = 16000, which is refused; with 5000 down it comes to
    // exactly 15000, which is allowed.
    const Customer some = customer(15000, "0102030405");
    sellOnCredit(some.id(), 1, 0);
    EXPECT_EQ(refusalOf([&] { sellOnCredit(some.id(), 1, 4000); }),
              "Plafond de crédit dépassé: nouveau solde " + formatCurrency(16000) + ", plafond "
                  + formatCurrency(15000));
    // An acompte that keeps the new balance within the ceiling needs nobody.
    sellOnCredit(some.id(), 1, 5000);
    EXPECT_EQ(customers_->balance(some.id()), 15000);

    const struct
    {
        double deposit;
        const char *refusal;
    } acomptes[] = {
        {10000, "Pour un paiement complet, choisissez Espèces, Mobile Money ou Carte"},
        {12000, "Pour un paiement complet, choisissez Espèces, Mobile Money ou Carte"},
        {-1, "Pour un paiement complet, choisissez Espèces, Mobile Money ou Carte"},
    };
    // A deposit must be at least 0 and less than the total of 10000. With −1 the balance would
    // also pass the ceiling, yet the message is about the payment: the deposit is checked first.
    for (const auto &c : acomptes) {
        EXPECT_EQ(refusalOf([&] { sellOnCredit(some.id(), 1, c.deposit); }), c.refusal);
    }
    EXPECT_EQ(refusalOf([&] { sellOnCredit("cus_inconnu", 1, 0); }), "Choisissez un client");
}

TEST_F(CustomerCreditTest, PaymentsLowerTheBalanceAndAMistakenOneIsCancelledByItsOpposite)
{
    const Customer koffi = customer(50000);
    sellOnCredit(koffi.id(), 1, 2000);
    // Takes the second payment number, the first having gone to the deposit, and lowers the
    // balance from 8000 to 5000.
    const PaymentReceipt paid = accounts_->recordPayment(
        {koffi.id(), 3000, "mobile-money", "", "cashier-1", kBusiness}, common::now());
    EXPECT_EQ(paid.previousBalance, 8000);
    EXPECT_EQ(paid.newBalance, 5000);
    EXPECT_EQ(paid.payment.fields().number, "C1-P-000002");
    EXPECT_EQ(customers_->balance(koffi.id()), 5000);
    // What is left over once a payment has covered the balance: 7000 on 5000 leaves 2000, an exact
    // payment leaves 0. With a balance of −1000 the customer is already in advance, and only the
    // 500 of this payment counts, not 1500.
    EXPECT_EQ(advanceAfter(5000, 7000), 2000);
    EXPECT_EQ(advanceAfter(5000, 5000), 0);
    EXPECT_EQ(advanceAfter(-1000, 500), 500);

    // The blanks are dropped before counting, so this motif has one character.
    EXPECT_EQ(refusalOf([&] {
                  accounts_->cancelPayment(paid.payment.id(), "  x ", "admin-1", {}, now_);
              }),
              "Le motif doit compter de 3 à 200 caractères");
    // Nothing is removed: a new payment of −3000 that names the first one brings the balance back
    // from 5000 to 8000.
    const PaymentReceipt cancelled = accounts_->cancelPayment(paid.payment.id(), "Mauvais client",
                                                              "admin-1", {}, common::now());
    EXPECT_EQ(cancelled.payment.amount(), -3000);
    EXPECT_EQ(cancelled.payment.fields().cancels, paid.payment.id());
    EXPECT_EQ(customers_->balance(koffi.id()), 8000);
    // A second cancellation would add another 3000 to the debt, so a payment can be cancelled only
    // once.
    EXPECT_EQ(refusalOf([&] {
                  accounts_->cancelPayment(paid.payment.id(), "Encore", "admin-1", {}, now_);
              }),
              "Ce paiement est déjà annulé");
    EXPECT_EQ(
        refusalOf([&] {
            accounts_->recordPayment({koffi.id(), 0, "cash", "", "cashier-1", kBusiness}, now_);
        }),
        "Le montant doit être supérieur à 0");
    // Never edited nor deleted once written, by this program or any other.
    EXPECT_THROW(database().execute("UPDATE customer_payments SET amount = 1"), std::exception);
    EXPECT_THROW(database().execute("DELETE FROM customer_payments"), std::exception);
}

TEST_F(CustomerCreditTest, TheStatementRunsTheBalanceFromItsStart)
{
    const Customer koffi = customer(100000);
    // A fixed instant, so that the days below do not depend on the clock.
    const common::Instant t0 = common::fromMillis(1'740'000'000'000);
    const auto at = [&](int day) { return t0 + hours(24 * day); };
    const std::vector<CreditSale> sales = {
        {"s1", koffi.id(), "C1-000001", 10000, at(0), ""},
        {"s2", koffi.id(), "C2-000004", 6000, at(40), ""},
    };
    const auto payment = [&](const char *id, const char *number, double amount, int day) {
        return CustomerPayment({.id = id,
                                .businessId = kBusiness,
                                .tillId = "t",
                                .number = number,
                                .customerId = koffi.id(),
                                .amount = amount,
                                .method = "cash",
                                .createdAt = at(day),
                                .updatedAt = at(day)});
    };
    // The third payment has a negative amount, as a cancellation does; the statement must show it
    // as a debit of 3000 under its own label and not as a credit of −3000.
    const std::vector<CustomerPayment> payments
        = {payment("p1", "C1-P-000001", 2000, 0), payment("p2", "C1-P-000002", 3000, 45),
           payment("p3", "C1-P-000003", -3000, 46)};

    // Without a start the statement begins at the first record, with nothing brought forward. The
    // first sale and the first payment share an instant, and the sale must come first: the balance
    // reads 10000 and then 8000, never −2000.
    const Statement all = buildStatement(koffi, sales, payments, std::nullopt, at(50));
    EXPECT_EQ(all.openingBalance, 0);
    std::vector<std::tuple<std::string, std::string, double, double, double>> lines;
    for (const auto &l : all.lines) {
        lines.emplace_back(l.number, l.label, l.debit, l.credit, l.balance);
    }
    EXPECT_THAT(lines, ::testing::ElementsAre(
                           std::tuple("C1-000001", "Vente à crédit", 10000.0, 0.0, 10000.0),
                           std::tuple("C1-P-000001", "Paiement", 0.0, 2000.0, 8000.0),
                           std::tuple("C2-000004", "Vente à crédit", 6000.0, 0.0, 14000.0),
                           std::tuple("C1-P-000002", "Paiement", 0.0, 3000.0, 11000.0),
                           std::tuple("C1-P-000003", "Annulation paiement", 3000.0, 0.0, 14000.0)));
    EXPECT_EQ(all.closingBalance, 14000);

    // From day 20, the sale and the payment of day 0 fold into the opening balance, 10000 − 2000 =
    // 8000, and three lines remain. The closing balance must not depend on where the statement
    // starts.
    const Statement recent = buildStatement(koffi, sales, payments, at(20), at(50));
    EXPECT_EQ(recent.openingBalance, 8000);
    EXPECT_EQ(recent.lines.size(), 3u);
    EXPECT_EQ(recent.closingBalance, 14000);
}

TEST_F(CustomerCreditTest, CustomersKeepTheirRulesAndNoneWithABalanceIsDeleted)
{
    // The first row is a customer with nothing wrong, which shows that the others are refused for
    // the one value they change. A blank name and a name too short get different messages, and a
    // phone number may have spaces but no hyphen, and a plus only at its start.
    const struct
    {
        const char *name;
        const char *phone;
        double limit;
        const char *refusal;
    } cases[] = {
        {"Awa", "+225 07 00 00 00", 0, "(accepté)"},
        {"  ", "", 0, "Le nom du client est obligatoire"},
        {"A", "", 0, "Le nom du client doit compter de 2 à 80 caractères"},
        {"Awa", "07-00", 0, "Numéro de téléphone invalide"},
        {"Awa", "07 +00", 0, "Numéro de téléphone invalide"},
        {"Awa", "", -5, "Le plafond de crédit doit être un nombre entier positif ou nul"},
        {"Awa", "", 10.5, "Le plafond de crédit doit être un nombre entier positif ou nul"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Only the constructor is called, so these rules hold for a Customer however it is made,
        // before anything is stored.
        EXPECT_EQ(refusalOf([&] {
                      Customer({.id = "cus_x",
                                .name = c.name,
                                .phone = std::string(c.phone),
                                .creditLimit = c.limit});
                  }),
                  c.refusal);
    }

    const Customer koffi = customer(50000);
    // The same number typed another way belongs to Koffi already.
    EXPECT_EQ(refusalOf([&] {
                  // Numbers are compared without their spaces: both forms come to +22507112233.
                  accounts_->save({.name = "Autre", .phone = "+2250711 2233"}, kBusiness, 0, now_);
              }),
              "Ce numéro est déjà utilisé par Koffi Yao");
    // The same number made on another till before a sync marks both.
    customers_->upsert(Customer({.id = "cus_other",
                                 .businessId = kBusiness,
                                 .name = "Koffi Y.",
                                 .phone = std::string("+2250711 2233"),
                                 .createdAt = now_,
                                 .updatedAt = now_}));
    // upsert stores the record without the check that save makes, so two customers can share a
    // number. Neither is turned away; both are marked.
    for (const CustomerAccount &account : customers_->accounts(kBusiness)) {
        EXPECT_TRUE(account.duplicatePhone) << account.customer.name();
    }
    sellOnCredit(koffi.id(), 1, 0);
    EXPECT_EQ(refusalOf([&] { accounts_->remove(koffi.id(), now_); }),
              "Impossible de supprimer un client dont le solde n'est pas nul");
    // Paying the full 10000 brings the balance to zero, which is what the removal was waiting for.
    accounts_->recordPayment({koffi.id(), 10000, "cash", "", "cashier-1", kBusiness},
                             common::now());
    accounts_->remove(koffi.id(), common::now());
    // Removal only marks the customer: the record can still be found by its id, while the list of
    // accounts leaves it out.
    EXPECT_TRUE(customers_->findById(koffi.id())->fields().isDeleted);
    ASSERT_EQ(customers_->accounts(kBusiness).size(), 1u);
    EXPECT_EQ(customers_->accounts(kBusiness).front().customer.name(), "Koffi Y.");
    // Alone with that number now.
    EXPECT_FALSE(customers_->accounts(kBusiness).front().duplicatePhone);
}

TEST(CreditCeilingTest, RefusalsNameTheNewBalanceAndTheCeiling)
{
    // No value means no objection. A balance equal to the ceiling passes, and so does a customer
    // in advance whose ceiling is 0, since −100 is not above it.
    EXPECT_EQ(ceilingRefusal(5000, 5000), std::nullopt);
    EXPECT_EQ(ceilingRefusal(-100, 0), std::nullopt);
    // With a ceiling of 0 the message says that no credit is allowed, instead of quoting a ceiling
    // of nothing.
    EXPECT_EQ(ceilingRefusal(1, 0), "Ce client n'a pas de crédit autorisé");
    EXPECT_EQ(ceilingRefusal(5001, 5000), "Plafond de crédit dépassé: nouveau solde "
                                              + formatCurrency(5001) + ", plafond "
                                              + formatCurrency(5000));
}

} // namespace
} // namespace tilva::domain::test
