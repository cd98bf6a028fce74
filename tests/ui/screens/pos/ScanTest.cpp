/*
 * Follows a barcode from key presses to the cart. Timed keys are told apart as a scan or as
 * typing, a text is split into a count and a code, a lookup finds the product, and the result is
 * added to a cart with its notices. Two more tests settle which search texts count as codes and
 * which barcodes are already taken. The detector, the parser and the cart work on plain values
 * with made-up times, while the barcode check and the lookup use a shop with a real database.
 */
#include "ScreenTestShop.h"

#include "app/Shop.h"
#include "domain/ProductRepository.h"
#include "ui/screens/pos/Cart.h"
#include "ui/screens/pos/ScanDetector.h"
#include "ui/screens/pos/ScanLookup.h"
#include "ui/screens/pos/ScanRules.h"
#include "ui/screens/products/BarcodeCheck.h"
#include "ui/screens/products/ProductCatalogue.h"

#include <QTest>

#include <memory>
#include <optional>

using namespace tilva;
using namespace tilva::ui;

namespace {

// One key press as the detector gets it. The text is a string and not a char, because an accented
// letter takes more than one byte in UTF-8.
struct Key
{
    std::string text; // empty: Enter
    std::int64_t ms;
};

// Keys `gap` ms apart from `start`, then Enter `gap` ms after the last.
std::vector<Key> burst(const std::string &keys, std::int64_t start, std::int64_t gap)
{
    std::vector<Key> out;
    std::int64_t t = start;
    // Cuts the string into single bytes, which suits ASCII codes; the row with accented keys
    // therefore lists its keys by hand.
    for (const char c : keys) {
        out.push_back({std::string(1, c), t});
        t += gap;
    }
    // The time has already moved one gap past the last key: burst("301", 1000, 5) gives keys at
    // 1000, 1005 and 1010, and Enter at 1015.
    out.push_back({"", t});
    return out;
}

} // namespace

// Declared before the data columns that carry them are made.
Q_DECLARE_METATYPE(std::vector<Key>)
Q_DECLARE_METATYPE(std::optional<std::string>)

class ScanTest : public QObject
{
    Q_OBJECT

private slots:
    void detectorTellsAScannerFromAPerson_data()
    {
        QTest::addColumn<std::vector<Key>>("keys");
        QTest::addColumn<std::optional<std::string>>("code");
        QTest::newRow("scanner") << burst("3017620422003", 1000, 8)
                                 << std::optional<std::string>("3017620422003");
        // Four keys are enough for a code, as the row at the limit shows, so it is the 140 ms
        // between them that makes this typing.
        QTest::newRow("person") << burst("3017", 1000, 140) << std::optional<std::string>();
        // Fast enough for a scanner, but three keys make no code.
        QTest::newRow("too short") << burst("301", 1000, 5) << std::optional<std::string>();
        // The limit is inclusive: keys exactly kMaxGapMs apart, with Enter as late again, still
        // count as one scan.
        QTest::newRow("at the limit")
            << burst("4006", 1000, ScanDetector::kMaxGapMs) << std::optional<std::string>("4006");
        // The letters come at 0 and 200 ms and the burst starts at 400. The pauses cut the letters
        // off, so only the eight digits are read.
        std::vector<Key> typedThenScanned = {{"a", 0}, {"b", 200}};
        for (const Key &k : burst("12345678", 400, 10)) {
            typedThenScanned.push_back(k);
        }
        QTest::newRow("typed, then scanned")
            << typedThenScanned << std::optional<std::string>("12345678");
        // The last digit falls at 70 ms and Enter moves from 80 to 280, so 210 ms lie between them
        // and the digits are dropped.
        std::vector<Key> lateEnter = burst("12345678", 0, 10);
        lateEnter.back().ms += 200;
        QTest::newRow("Enter after a pause") << lateEnter << std::optional<std::string>();
        // Four keys but six bytes, as é and à take two bytes each; the code must come back with
        // its letters whole.
        std::vector<Key> accents = {{"é", 0}, {"à", 5}, {"1", 10}, {"2", 15}, {"", 20}};
        QTest::newRow("accented keys") << accents << std::optional<std::string>("éà12");
    }

    void detectorTellsAScannerFromAPerson()
    {
        QFETCH(std::vector<Key>, keys);
        QFETCH(std::optional<std::string>, code);
        ScanDetector detector;
        std::optional<std::string> read;
        for (const Key &k : keys) {
            if (k.text.empty()) {
                read = detector.enter(k.ms);
            } else {
                detector.key(k.text, k.ms);
            }
        }
        QCOMPARE(read, code);
        // Enter forgets the burst: a second Enter reads nothing.
        QVERIFY(!detector.enter(keys.back().ms + 1));
    }

    void scanCodeCarriesItsCount_data()
    {
        // The rows set the rule: digits before the first star are the count, and spaces around the
        // count's text and the code are dropped. When the count is not valid or no code follows,
        // the whole text is the code and the quantity is 1.
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("quantity");
        QTest::addColumn<QString>("code");
        QTest::newRow("bare") << "3017620422003" << 1 << "3017620422003";
        QTest::newRow("three") << "3*CODE" << 3 << "CODE";
        QTest::newRow("spaces") << "  12* ABC " << 12 << "ABC";
        // Only the first star splits the text; a later one belongs to the code.
        QTest::newRow("star inside the code") << "2*A*B" << 2 << "A*B";
        QTest::newRow("zero") << "0*ABC" << 1 << "0*ABC";
        // A count that is too large is not cut down to a smaller one: the text stays whole and
        // stands for one unit.
        QTest::newRow("too many") << "1000*ABC" << 1 << "1000*ABC";
        QTest::newRow("no count") << "*ABC" << 1 << "*ABC";
        QTest::newRow("no code") << "3*" << 1 << "3*";
        QTest::newRow("letters") << "x*ABC" << 1 << "x*ABC";
    }

    void scanCodeCarriesItsCount()
    {
        QFETCH(QString, text);
        QFETCH(int, quantity);
        QFETCH(QString, code);
        // The extra parentheses keep the comma inside the braces from being read as one between
        // macro arguments.
        QCOMPARE(ScanCode::parse(text.toStdString()), (ScanCode{quantity, code.toStdString()}));
    }

    void searchTextReadsAsACode_data()
    {
        // Digits alone read as a code even while cards are shown. Other text does so only when the
        // search has left no card.
        QTest::addColumn<QString>("code");
        QTest::addColumn<int>("shown");
        QTest::addColumn<bool>("expected");
        QTest::newRow("digits, cards shown") << "6111" << 3 << true;
        QTest::newRow("words, cards shown") << "riz" << 2 << false;
        QTest::newRow("words, nothing shown") << "xyz" << 0 << true;
        QTest::newRow("digits and letters, cards shown") << "61a1" << 1 << false;
    }

    void searchTextReadsAsACode()
    {
        QFETCH(QString, code);
        QFETCH(int, shown);
        QFETCH(bool, expected);
        QCOMPARE(readsAsCode(code.toStdString(), shown), expected);
    }

    void scanAddsAsClicksOnTheCard()
    {
        // Builds a product with a chosen stock, so that the scanned product and the one in the
        // cart's catalogue can share an id and differ in stock.
        const auto make = [](const std::string &id, double stock) {
            return domain::Product({.id = id,
                                    .name = "Lait " + id,
                                    .price = 600,
                                    .stock = stock,
                                    .barcode = "code-" + id});
        };
        Cart cart;
        cart.setCatalogue(std::make_shared<const ProductCatalogue>(
            std::vector<domain::Product>{make("a", 3), make("b", 0)}));

        ScanOutcome outcome = applyScan(cart, ScanCode::parse("2*code-a"), make("a", 3));
        QVERIFY(outcome.found);
        QCOMPARE(outcome.added, 2);
        QVERIFY(outcome.notices.empty());
        // Two more asked, one left in the loaded stock: the card's own warning stops it.
        outcome = applyScan(cart, ScanCode::parse("2*code-a"), make("a", 50));
        // The scanned product claims 50 in stock, but the catalogue's 3 decides: 3 - 2 leaves one
        // unit to add, and the second one asked brings the notice.
        QCOMPARE(outcome.added, 1);
        QCOMPARE(outcome.notices.size(), std::size_t(1));
        QCOMPARE(outcome.notices[0].message, QStringLiteral("Stock disponible pour Lait a: 3"));
        QCOMPARE(cart.lines().at(0).quantity, 3.0);
        QCOMPARE(cart.lines().at(0).subtotal, 1800.0);

        // With a stock of 0 from the start the notice says that the product has run out, not how
        // many there are.
        outcome = applyScan(cart, ScanCode::parse("code-b"), make("b", 0));
        QCOMPARE(outcome.added, 0);
        QCOMPARE(outcome.notices.at(0).message, QStringLiteral("Lait b n'est plus en stock"));

        // A code that matched no product arrives as an empty optional, and the cart keeps its one
        // line.
        outcome = applyScan(cart, ScanCode::parse("inconnu"), std::nullopt);
        QVERIFY(!outcome.found);
        QCOMPARE(cart.lineCount(), 1);
    }

    void aCodeTakenByAnotherLiveProductIsNamed()
    {
        test::ScreenTestShop shop;
        const domain::Product riz = shop.addProduct("Riz 5 kg", 4500, 5, "Autre", 0, "6111");
        const domain::Product gone = shop.addProduct("Ancien riz", 4000, 5, "Autre", 0, "6112");
        QVERIFY(shop.services().productRepository()->remove(gone.id()));
        domain::ProductRepository &products = *shop.services().productRepository();
        const std::string business = test::ScreenTestShop::kBusiness;
        QCOMPARE(barcodeTakenMessage(products, "6111", business),
                 std::optional<QString>("Ce code-barres est déjà utilisé par « Riz 5 kg »"));
        // Its own code, a deleted product's, another business's, and no code at all are free.
        QCOMPARE(barcodeTakenMessage(products, "6111", business, riz.id()), std::nullopt);
        QCOMPARE(barcodeTakenMessage(products, "6112", business), std::nullopt);
        QCOMPARE(barcodeTakenMessage(products, "6111", "bus_other"), std::nullopt);
        QCOMPARE(barcodeTakenMessage(products, "", business), std::nullopt);
    }

    // Twenty codes read at once come back in the order they were read, each looked up in the
    // user's business only, live products only.
    void lookupsAnswerInOrderOnAWorker()
    {
        test::ScreenTestShop shop;
        std::vector<std::string> codes;
        for (int i = 0; i < 20; ++i) {
            const std::string code = "611" + std::to_string(1000 + i);
            shop.addProduct("Article " + std::to_string(i), 100 + i, 5, "Autre", 0, code);
            codes.push_back(code);
        }
        const domain::Product gone = shop.addProduct("Retiré", 100, 5, "Autre", 0, "gone-1");
        QVERIFY(shop.services().productRepository()->remove(gone.id()));
        domain::Product other({.id = "prod_other",
                               .name = "Ailleurs",
                               .price = 1,
                               .stock = 1,
                               .barcode = "elsewhere",
                               .businessId = "bus_other"});
        shop.services().productRepository()->save(other);
        // Two codes that must find nothing are slipped in at places 7 and 13, which makes 22 codes
        // in all.
        codes.insert(codes.begin() + 7, "gone-1");
        codes.insert(codes.begin() + 13, "elsewhere");

        auto repository = shop.services().productRepository();
        std::vector<std::pair<std::string, std::optional<std::string>>> answers;
        // The answers are declared before the lookup and so outlive it, which matters because the
        // second function writes to them by reference.
        ScanLookup lookup(
            [repository](const std::string &code, const std::string &business) {
                return repository->findByBarcode(code, business);
            },
            [&](const ScanCode &scan, const ScanAnswer &answer) {
                // A failed check returns from this lambda only, so no entry is added and the wait
                // for the full count below fails.
                QVERIFY(!answer.readFailed);
                answers.emplace_back(scan.code, answer.product
                                                    ? std::optional(answer.product->name())
                                                    : std::nullopt);
            });
        for (const std::string &code : codes) {
            lookup.submit(ScanCode::parse(code), test::ScreenTestShop::kBusiness);
        }
        // The macro keeps the event loop running while it polls, which lets answers sent to this
        // thread come in.
        QTRY_COMPARE(answers.size(), codes.size());
        QCOMPARE(lookup.pending(), 0);
        // Counts the found articles only, so it falls behind the index: place 8 holds article 7,
        // and place 14 holds article 12.
        int article = 0;
        for (std::size_t i = 0; i < codes.size(); ++i) {
            QCOMPARE(answers[i].first, codes[i]);
            if (codes[i] == "gone-1" || codes[i] == "elsewhere") {
                QVERIFY(!answers[i].second);
            } else {
                QCOMPARE(answers[i].second, std::optional("Article " + std::to_string(article++)));
            }
        }
    }
};

QTEST_MAIN(ScanTest)
#include "ScanTest.moc"
