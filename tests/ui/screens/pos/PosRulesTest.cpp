/*
 * Checks the rules behind the till without a window: how the cart bounds quantities, keeps prices
 * and shares out discounts, how the catalogue filters, and what the payment panel tells the
 * cashier. The cart tests start from a new cart tied to one catalogue built once for the whole
 * run, and address its products by row, so the order and stocks of that catalogue are part of the
 * expected values. Cart changes that are refused come back as a notice, and an empty result means
 * there is nothing to tell.
 */
#include "ui/frame/DisplayText.h"
#include "ui/screens/pos/Cart.h"
#include "ui/screens/pos/PaymentRules.h"
#include "ui/screens/pos/SaleRequest.h"
#include "ui/screens/products/ProductCatalogue.h"

#include <QTest>

#include <memory>

using namespace tilva;
using namespace tilva::ui;

namespace {

// Builds a product from the fields these tests look at; the others keep the defaults of the domain
// type.
domain::Product product(const std::string &id, const std::string &name, double price, double stock,
                        const std::string &category = "Autre", const std::string &barcode = "")
{
    return domain::Product({.id = id,
                            .name = name,
                            .price = price,
                            .stock = stock,
                            .category = category,
                            .barcode = barcode});
}

} // namespace

// The catalogue is the only state the tests share. They read it and never change it, so they can
// run in any order.
class PosRulesTest : public QObject
{
    Q_OBJECT

private:
    CataloguePtr catalogue_;

    // A cart has to know the catalogue before its quantities can be checked against the stock.
    Cart freshCart()
    {
        Cart cart;
        cart.setCatalogue(catalogue_);
        return cart;
    }

private slots:
    void initTestCase()
    {
        // Row 0 is water with 3 in stock, a limit quickly reached; row 1 is rice with none left;
        // row 2 is soap with 40, enough not to get in the way. Only the water has a barcode.
        catalogue_ = std::make_shared<ProductCatalogue>(std::vector<domain::Product>{
            product("p-eau", "Eau minérale 1,5 L", 500, 3, "Boissons", "6001234"),
            product("p-riz", "Riz parfumé 5 kg", 4500, 0, "Céréales"),
            product("p-sav", "Savon", 250, 40, "Hygiène"),
        });
    }

    // A line's discount and a discount on the total: every line stays whole, the lines add up
    // to the total, and the sale carries each line's discount.
    void discountsOnALineAndOnTheTotal()
    {
        Cart cart = freshCart();
        for (int i = 0; i < 3; ++i)
            cart.add(catalogue_->at(0));
        for (int i = 0; i < 6; ++i)
            cart.add(catalogue_->at(2));
        cart.setLineDiscount("p-eau", 200);
        // 3 x 500 = 1500, less 200. With 6 x 250 = 1500 of soap the total is 2800.
        QCOMPARE(cart.lines().at(0).subtotal, 1300.0);
        QCOMPARE(cart.total(), 2800.0);

        // 1 000 over 1 300 and 1 500: 464 and 535, the franc left to the larger line.
        cart.applyTotalDiscount(1000);
        // The share of the total discount is added to the line's own: 200 + 464 = 664. The soap
        // gets 535 and the franc lost in rounding down, 536. Both shares together make exactly
        // 1000.
        QCOMPARE(cart.lines().at(0).discount(), 664.0);
        QCOMPARE(cart.lines().at(1).discount(), 536.0);
        QCOMPARE(cart.total(), 1800.0);
        // 200 on the line and 1000 on the total, which is also 3000 before discounts less 1800.
        QCOMPARE(cart.discountTotal(), 1200.0);

        domain::Cashier user;
        user.id = "u1";
        const domain::CreateSaleInput input = buildSaleInput(cart.lines(), "cash", {}, user);
        QCOMPARE(input.items.at(0).discount, 664.0);
        // 1500 - 536 = 964. The sale input holds this subtotal as an optional JSON field, hence
        // the wrapping.
        QCOMPARE(input.items.at(1).subtotal, domain::Field<Json>(Json(964.0)));

        // A discount never goes beyond its line, whatever the quantity becomes.
        cart.setQuantity("p-eau", 1);
        // One water is worth 500, less than the 664 held so far, so the discount is cut to 500 and
        // the line falls to 0, not below.
        QCOMPARE(cart.lines().at(0).discount(), 500.0);
        QCOMPARE(cart.lines().at(0).subtotal, 0.0);
        cart.setLineDiscount("p-sav", 0);
        QCOMPARE(cart.lines().at(1).subtotal, 1500.0);
        // With the discount back to 0 the key is left out of the JSON altogether, not written as
        // 0.
        QVERIFY(!cart.lines().at(1).toJSON().contains("discount"));
    }

    // Both ways of raising a quantity stop at the stock and leave the line as it was. add() names
    // the product in its message, setQuantity() does not.
    void theStockBoundsTheLineOfAProduct()
    {
        Cart cart = freshCart();
        const domain::Product &water = catalogue_->at(0);
        // The three additions gather on one line, as a product has one line in the cart.
        for (int i = 0; i < 3; ++i)
            QVERIFY(!cart.add(water));
        QCOMPARE(cart.lines().at(0).quantity, 3.0);
        QCOMPARE(cart.lines().at(0).subtotal, 1500.0);

        const auto fourth = cart.add(water);
        QVERIFY(fourth);
        QCOMPARE(fourth->type, NotificationType::Warning);
        QCOMPARE(fourth->title, QStringLiteral("Stock insuffisant"));
        QCOMPARE(fourth->message, QStringLiteral("Stock disponible pour Eau minérale 1,5 L: 3"));
        QCOMPARE(cart.lines().at(0).quantity, 3.0);

        const auto plus = cart.setQuantity("p-eau", 4);
        QVERIFY(plus);
        QCOMPARE(plus->message, QStringLiteral("Stock disponible: 3"));
        QCOMPARE(cart.lines().at(0).quantity, 3.0);
    }

    // Quantity 0 is how minus at one reaches the cart: the line goes, without a notice. An id that
    // is not in the cart is ignored just as quietly, and creates no line.
    void minusAtOneRemovesTheLineAndAnUnknownProductChangesNothing()
    {
        Cart cart = freshCart();
        cart.add(catalogue_->at(2));
        cart.add(catalogue_->at(0));
        QVERIFY(!cart.setQuantity("p-sav", 0));
        QCOMPARE(cart.lineCount(), 1);
        QCOMPARE(cart.lines().at(0).productId, std::string("p-eau"));
        QVERIFY(!cart.setQuantity("gone", 2));
        QCOMPARE(cart.lineCount(), 1);
    }

    // With no stock at all the notice is an error, where a limit reached on the way is a warning,
    // and no line is opened at quantity 0.
    void aProductOutOfStockIsRefused()
    {
        Cart cart = freshCart();
        const auto notice = cart.add(catalogue_->at(1));
        QVERIFY(notice);
        QCOMPARE(notice->type, NotificationType::Error);
        QCOMPARE(notice->title, QStringLiteral("Stock insuffisant"));
        QCOMPARE(notice->message, QStringLiteral("Riz parfumé 5 kg n'est plus en stock"));
        QVERIFY(cart.isEmpty());
    }

    // The unit price is copied into the line when it is added, so a reload of the catalogue does
    // not change what the customer was told.
    void aLineKeepsThePriceItWasAddedAtAndTheTotalSumsTheLines()
    {
        Cart cart = freshCart();
        cart.add(catalogue_->at(0));
        cart.add(catalogue_->at(2));
        cart.setQuantity("p-sav", 4);
        // The catalogue reloaded with a new price: the line keeps its own.
        auto repriced = std::make_shared<ProductCatalogue>(std::vector<domain::Product>{
            product("p-eau", "Eau minérale 1,5 L", 600, 3, "Boissons"),
            product("p-sav", "Savon", 300, 40, "Hygiène"),
        });
        cart.setCatalogue(repriced);
        // Changing the quantity works the subtotal out again, the moment when a new price could
        // slip in: 5 x 250 = 1250, where the new price would give 1500. With the water at its old
        // 500 the total is 1750.
        cart.setQuantity("p-sav", 5);
        QCOMPARE(cart.lines().at(1).unitPrice, 250.0);
        QCOMPARE(cart.lines().at(1).subtotal, 1250.0);
        QCOMPARE(cart.total(), 1750.0);
        cart.remove("p-eau");
        QCOMPARE(cart.total(), 1250.0);
    }

    // Case is ignored but accents count, and a barcode is not searched here.
    void theSearchLooksAtNamesAndCategoriesOnly_data()
    {
        QTest::addColumn<QString>("search");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("empty shows all in order")
            << QString() << QStringList{"p-eau", "p-riz", "p-sav"};
        QTest::newRow("category in mixed case") << "cÉrÉAles" << QStringList{"p-riz"};
        QTest::newRow("name in capitals") << "SAVON" << QStringList{"p-sav"};
        QTest::newRow("without its accent finds nothing") << "cereales" << QStringList{};
        QTest::newRow("barcode only") << "6001234" << QStringList{};
        QTest::newRow("part of a name") << "minérale 1,5" << QStringList{"p-eau"};
    }

    void theSearchLooksAtNamesAndCategoriesOnly()
    {
        QFETCH(QString, search);
        QFETCH(QStringList, expected);
        QStringList found;
        for (int row : catalogue_->filter(search))
            found << QString::fromStdString(catalogue_->at(row).id());
        QCOMPARE(found, expected);
        // filter() and productMatches() give the same answer by two routes. Every row is compared,
        // those that must not match included, so that a change to one alone is noticed.
        for (int row = 0; row < catalogue_->size(); ++row) {
            QCOMPARE(productMatches(catalogue_->name(row), catalogue_->category(row), search),
                     expected.contains(QString::fromStdString(catalogue_->at(row).id())));
        }
    }

    // QString::toLower() is the reference. The samples go beyond ASCII: accented capitals, a
    // ligature, the dotted İ, Greek, an emoji stored as two UTF-16 units, and the empty string.
    void theQuickLowerCaseAgreesWithQt()
    {
        for (const QString &text :
             {QStringLiteral("Attiéké NESTLÉ n°1"), QStringLiteral("ÇA ÉTÉ ŒUF Ñ"),
              QStringLiteral("İstanbul"), QStringLiteral("ΣΟΦΙΑ"), QStringLiteral("Thé 🍵 VERT"),
              QString()})
            QCOMPARE(searchLower(text), text.toLower());
    }

    // The sum due is 2500. An empty field shows nothing, while a text that is no number counts as
    // too little. The change stays 0 when the amount falls short.
    void theCashPanelShowsTheChangeOrTheShortfall_data()
    {
        QTest::addColumn<QString>("amount");
        // The state travels as an int, which Qt Test can store and print without the enum being
        // registered as a metatype.
        QTest::addColumn<int>("state");
        QTest::addColumn<double>("change");
        QTest::newRow("empty") << "" << int(CashChange::State::Hidden) << 0.0;
        QTest::newRow("3000") << "3000" << int(CashChange::State::Change) << 500.0;
        QTest::newRow("exact") << "2500" << int(CashChange::State::Change) << 0.0;
        QTest::newRow("decimal comma") << "2500,75" << int(CashChange::State::Change) << 0.75;
        QTest::newRow("2000") << "2000" << int(CashChange::State::Insufficient) << 0.0;
        QTest::newRow("not a number") << "-" << int(CashChange::State::Insufficient) << 0.0;
    }

    void theCashPanelShowsTheChangeOrTheShortfall()
    {
        QFETCH(QString, amount);
        QFETCH(int, state);
        QFETCH(double, change);
        const CashChange shown = cashChange(2500, amount);
        QCOMPARE(int(shown.state), state);
        // An absolute margin, since QCOMPARE on doubles is relative and suits values at or near 0
        // badly.
        QVERIFY(qAbs(shown.change - change) < 1e-9);
    }

    // The placeholder shows the bare number, without grouping and with a decimal point, while the
    // success message uses moneyText(). "article" takes its s from 2 upwards in these samples.
    void theTextsCarryPlainNumbersAndFormattedAmounts()
    {
        QCOMPARE(amountPlaceholder(2500), QStringLiteral("Montant ≥ 2500"));
        QCOMPARE(amountPlaceholder(1234.5), QStringLiteral("Montant ≥ 1234.5"));
        QCOMPARE(saleSuccessMessage(12500, 2), QStringLiteral("Montant total: ") + moneyText(12500)
                                                   + QStringLiteral(" - 2 articles"));
        QCOMPARE(saleSuccessMessage(2500, 1), QStringLiteral("Montant total: ") + moneyText(2500)
                                                  + QStringLiteral(" - 1 article"));
    }
};

// No widget is created here, so a core application without a display connection is enough.
QTEST_GUILESS_MAIN(PosRulesTest)
#include "PosRulesTest.moc"
