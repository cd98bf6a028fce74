/*
 * Checks two rules without opening a window: the summary figures computed from a product list, and
 * the message numberInputError gives for a typed number. The first uses one list built around the
 * edge cases, the second a table of texts and expected messages.
 */
#include "ui/screens/products/ProductFigures.h"
#include "ui/widgets/TypedNumber.h"

#include <QTest>

using namespace tilva;
using namespace tilva::ui;

class ProductsRulesTest : public QObject
{
    Q_OBJECT

private slots:
    void theFiguresCountTheWholeList()
    {
        // Category is a Field, so a caller can pass a text, an empty text or nullptr for a missing
        // one.
        auto make = [](const std::string &id, double price, double cost, double stock,
                       domain::Field<std::string> category) {
            return domain::Product({.id = id,
                                    .name = "Produit " + id,
                                    .price = price,
                                    .cost = cost,
                                    .stock = stock,
                                    .category = std::move(category)});
        };
        // Chosen for the edges: "a" costs more than it sells for, "b" to "e" put stocks on both
        // sides of 10, and the categories differ by case, are empty or are missing.
        const std::vector<domain::Product> products{
            make("a", 500, 900, 3, std::string("Boissons")),
            make("b", 100, 50, 10, std::string("boissons")),
            make("c", 200, 0, 11, std::string("")),
            make("d", 0, 0, 0, nullptr),
            make("e", 1000, 100, 9, std::string("Boissons")),
        };
        const ProductFigures figures = computeProductFigures(products);
        QCOMPARE(figures.totalProducts, 5);
        // 500 × 3 at the sale price whatever the cost, and so on.
        QCOMPARE(figures.stockValue, 1500.0 + 1000 + 2200 + 0 + 9000);
        // 3, 10, 0 and 9; not 11.
        QCOMPARE(figures.lowStock, 4);
        // "Boissons" and "boissons"; the empty and the missing category do not count.
        QCOMPARE(figures.categories, 2);
        // An empty list must give the same result as default figures.
        QCOMPARE(computeProductFigures({}), ProductFigures{});
    }

    void wholeNumbersOfAtLeastZero_data()
    {
        QTest::addColumn<QString>("text");
        // An empty message means that the text is accepted.
        QTest::addColumn<QString>("message");
        QTest::newRow("12") << "12" << QString();
        QTest::newRow("0") << "0" << QString();
        // With steps of 1 counted from 0, 12.5 falls between two allowed values, and the message
        // names both.
        QTest::newRow("12.5") << "12.5"
                              << "Veuillez saisir une valeur valide. Les deux valeurs valides les "
                                 "plus proches sont 12 et 13.";
        // A decimal comma is read as a point, so this gets the same message instead of being
        // refused as no number.
        QTest::newRow("12,5 typed the French way")
            << "12,5"
            << "Veuillez saisir une valeur valide. Les deux valeurs valides les plus proches sont "
               "12 et 13.";
        QTest::newRow("-1") << "-1"
                            << "La valeur doit être supérieure ou égale à 0.";
        QTest::newRow("empty") << ""
                               << "Veuillez renseigner ce champ.";
        // Something was typed, so the message asks for a number rather than saying that the field
        // is required.
        QTest::newRow("a lone minus") << "-"
                                      << "Veuillez saisir un nombre.";
    }

    void wholeNumbersOfAtLeastZero()
    {
        QFETCH(QString, text);
        QFETCH(QString, message);
        QCOMPARE(numberInputError(text, {.required = true, .minimum = 0.0, .step = 1}), message);
    }
};

// Nothing here needs a widget, so the test runs without a GUI application.
QTEST_GUILESS_MAIN(ProductsRulesTest)
#include "ProductsRulesTest.moc"
