/*
 * Checks the history screen's rules as plain functions, without a window: which sales a period
 * holds, what a search matches, which amount is shown, how the receipt reads and who may see
 * revenue. Slots ending in _data fill a table, and QTest runs the slot of the same name once per
 * row. Receipts are built from one sample sale with a fixed local date, so their text can be
 * compared whole or by exact pieces. The slots share no state and can run in any order.
 */
#include "common/Format.h"
#include "common/Time.h"
#include "domain/Business.h"
#include "domain/Cashier.h"
#include "domain/Sale.h"
#include "ui/screens/history/HistoryHeading.h"
#include "ui/screens/history/HistoryPeriod.h"
#include "ui/screens/history/HistoryRights.h"
#include "ui/screens/history/ReceiptText.h"
#include "ui/screens/history/SaleAmounts.h"
#include "ui/screens/history/SaleSearch.h"

#include <QTest>

#include <chrono>
#include <cmath>
#include <limits>

using namespace tilva;
using namespace tilva::ui;
using namespace std::chrono_literals;

// QTest stores the cells of a data table by their metatype, so the enum is declared to Qt before
// addColumn and QFETCH use it. The macro has to stand outside any namespace.
Q_DECLARE_METATYPE(tilva::ui::HistoryPeriod)

namespace {

// Plays the part of a missing price or subtotal in a sale line. NaN compares unequal even to
// itself, so code that receives it has to test for it with something like std::isnan, not with ==.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Tells whether a moment lies in a period. An absent bound leaves that side open, and both bounds
// are inclusive: a sale made exactly at the start or exactly at the end is held.
bool within(const PeriodBounds &bounds, common::Instant at)
{
    return (!bounds.start || at >= *bounds.start) && (!bounds.end || at <= *bounds.end);
}

// Builds the sample sale. The total is passed apart from the lines, so a test can give a total of
// 0 or one that comes from discounted lines; nothing here adds the lines up.
domain::Sale sale(std::vector<domain::SaleLine> lines, double total, const std::string &method,
                  domain::Field<std::string> number = {})
{
    // The date is made from local time, and the receipts print it back as 05/01/2026 09:07,
    // whatever time zone the machine uses. The id is fixed because the search rows and the full
    // receipt spell it out.
    return domain::Sale({.id = "sale_3f2a9c1e-7b4d-4e8a-9f01-a1b2c3d4e5f6",
                         .items = std::move(lines),
                         .total = total,
                         .paymentMethod = method,
                         .mobileMoneyNumber = std::move(number),
                         .createdAt = common::fromLocal(2026, 1, 5, 9, 7)});
}

} // namespace

class HistoryRulesTest : public QObject
{
    Q_OBJECT

private slots:
    // Yesterday 23:59 local, today's midnight, a moment past a week: which periods hold them.
    void periodsHoldTheirSales_data()
    {
        // Each row names a moment by its index, since the real instants depend on the day of the
        // run and are worked out in the test itself. The numbers must follow the order of the
        // moments array there.
        QTest::addColumn<HistoryPeriod>("period");
        QTest::addColumn<int>("moment");
        QTest::addColumn<bool>("held");
        // moments: 0 yesterday 23:59:59.999 local, 1 today 00:00 local, 2 now, 3 a week and 1 ms
        // ago
        QTest::newRow("today, yesterday 23:59") << HistoryPeriod::Today << 0 << false;
        // The first instant of the day belongs to it, while the millisecond before does not: the
        // start of Today is inclusive.
        QTest::newRow("today, midnight") << HistoryPeriod::Today << 1 << true;
        QTest::newRow("today, now") << HistoryPeriod::Today << 2 << true;
        QTest::newRow("week, yesterday 23:59") << HistoryPeriod::Week << 0 << true;
        // One millisecond beyond the week is enough to fall out, so the row pins the bound itself
        // and not just its neighbourhood.
        QTest::newRow("week, past a week") << HistoryPeriod::Week << 3 << false;
        QTest::newRow("all, yesterday 23:59") << HistoryPeriod::All << 0 << true;
        QTest::newRow("all, past a week") << HistoryPeriod::All << 3 << true;
    }
    void periodsHoldTheirSales()
    {
        QFETCH(HistoryPeriod, period);
        QFETCH(int, moment);
        QFETCH(bool, held);
        // Noon keeps yesterday inside the week whatever the hour the test runs.
        const common::LocalTime today = common::toLocal(common::now());
        // Only the date is taken from the clock. With noon as the present, yesterday's last
        // millisecond is 12 hours and 1 ms back, well inside the week.
        const common::Instant now = common::fromLocal(today.year, today.month, today.day, 12);
        const common::Instant midnight = common::fromLocal(today.year, today.month, today.day);
        const common::Instant moments[]
            = {midnight - 1ms, midnight, now, now - std::chrono::milliseconds(kWeekMs) - 1ms};
        QCOMPARE(within(periodBounds(period, now), moments[moment]), held);
    }

    void theReportStartsWhereItsPeriodDoes()
    {
        const common::Instant now = common::now();
        QCOMPARE(reportStart(HistoryPeriod::Today, now), common::startOfLocalDay(now));
        // A week is counted back from the given instant and not from a midnight: 7 x 24 x 3600 x
        // 1000 = 604 800 000 ms.
        QCOMPARE(common::toMillis(now) - common::toMillis(reportStart(HistoryPeriod::Week, now)),
                 std::int64_t{604'800'000});
        // For All the report still needs a first day, so it starts 365 days back: 365 x 86 400 000
        // = 31 536 000 000 ms. The list itself has no start, as the last check shows, so it can
        // hold sales older than its report covers.
        QCOMPARE(common::toMillis(now) - common::toMillis(reportStart(HistoryPeriod::All, now)),
                 std::int64_t{31'536'000'000});
        QVERIFY(!periodBounds(HistoryPeriod::All, now).start);
    }

    void theSearch_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("id");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<bool>("found");
        const QString id = QStringLiteral("sale_3f2a9c1e-7b4d-4e8a-9f01-a1b2c3d4e5f6");
        const QStringList names{QStringLiteral("Riz parfumé 5kg"), QStringLiteral("Thé Lipton")};
        // An empty search matches every sale, so clearing the field brings the whole period back.
        QTest::newRow("empty") << QString() << id << names << true;
        // Matches the start of the id's last group, a1b2c3d4e5f6: the id is searched in any part,
        // without regard to case.
        QTest::newRow("reference in capitals") << QStringLiteral("A1B2C3") << id << names << true;
        QTest::newRow("product name, any case") << QStringLiteral("RIZ") << id << names << true;
        QTest::newRow("a name with an accent, ASCII part")
            << QStringLiteral("lipton") << id << names << true;
        QTest::newRow("accent in capitals") << QStringLiteral("PARFUMÉ") << id << names << true;
        // Case is folded but accents are not: "thé lipton" does not contain "the".
        QTest::newRow("accents are kept") << QStringLiteral("the") << id << names << false;
        // The needle is a single letter that takes two bytes in UTF-8, looked for in a name and an
        // id that are pure ASCII.
        QTest::newRow("accented needle, plain names")
            << QStringLiteral("é") << id << QStringList{QStringLiteral("Savon")} << false;
        QTest::newRow("no match") << QStringLiteral("huile") << id << names << false;
        // U+212A is the Kelvin sign, whose lower case is the ordinary letter k. The name therefore
        // has to be folded as Unicode: a byte-wise ASCII folding would leave the sign as it is and
        // miss "5k".
        QTest::newRow("a sign that lower-cases into ASCII")
            << QStringLiteral("5k") << id << QStringList{QStringLiteral("Poids 5\u212A")} << true;
        QTest::newRow("non-Latin letters")
            << QStringLiteral("ΚΑΦΈ") << id << QStringList{QStringLiteral("Καφέ")} << true;
    }
    void theSearch()
    {
        QFETCH(QString, text);
        QFETCH(QString, id);
        QFETCH(QStringList, names);
        QFETCH(bool, found);
        // The views point into these strings, so every name is stored before the first view is
        // taken. Adding a string afterwards could move the others and leave the views dangling.
        std::vector<std::string> owned;
        for (const QString &n : names)
            owned.push_back(n.toStdString());
        std::vector<std::string_view> views(owned.begin(), owned.end());
        QCOMPARE(SaleSearch(text).matches(id.toStdString(), views), found);
    }

    void theShownAmount()
    {
        const domain::SaleLine priced{"p1", "Riz", 2, 500, 1000};
        QCOMPARE(shownAmount(sale({priced}, 1000, "cash")), 1000.0);
        // A total of 0 falls back on the lines, which a line of 0 leaves at 0.
        QCOMPARE(shownAmount(sale({{"p1", "Don", 1, 0, 0}}, 0, "cash")), 0.0);
        // Without a subtotal the amount is quantity times unit price, 3 x 250 = 750. When the
        // price is missing too it is 0, so NaN never reaches a displayed sum in these cases.
        QCOMPARE(lineAmount({"p1", "Riz", 3, 250, kNaN}), 750.0);
        QCOMPARE(lineAmount({"p1", "Riz", 3, kNaN, kNaN}), 0.0);
        QCOMPARE(lineAmount(priced), 1000.0);
    }

    void theFullReceipt()
    {
        // Every optional header field is filled here, so each one gives its line, in the order
        // address, phone, email and trade register.
        domain::Business shop{.id = "b1",
                              .name = "Boutique Awa",
                              .address = "Rue 12, Dakar",
                              .phone = "77 000 00 00",
                              .email = "awa@example.com",
                              .registreCommerce = "SN-DKR-2024-B-1"};
        // The line amounts add up to the total, 3000 + 250 = 3250. The number given last is what
        // produces the "Numéro:" line under the payment.
        const auto s = sale({{"p1", "Riz parfumé", 2, 1500, 3000}, {"p2", "Savon", 1, kNaN, 250}},
                            3250, "mobile-money", std::string("0700000001"));
        // The second line's missing unit price is written as 0.
        const std::string nnbsp = "\u202f", nbsp = "\u00a0";
        // Amounts use two different invisible spaces: the narrow one between thousands and inside
        // "F CFA", the wider one between figure and currency. An ordinary space in their place
        // would make the comparison fail, though both texts would look the same.
        const std::string expected = "Boutique Awa\n"
                                     "Rue 12, Dakar\n"
                                     "Tel: 77 000 00 00\n"
                                     "Email: awa@example.com\n"
                                     "RCCM: SN-DKR-2024-B-1\n"
                                     "\n"
                                     "========== REÇU ==========\n"
                                     "\n"
                                     "Date: 05/01/2026 09:07\n"
                                     "N° Transaction: SALE_3F2A9C1E-7B4D-4E8A-9F01-A1B2C3D4E5F6\n"
                                     "\n"
                                     "--- Articles ---\n"
                                     "Riz parfumé\n"
                                     "  2 x 1"
                                     + nnbsp + "500" + nbsp + "F" + nnbsp + "CFA = 3" + nnbsp
                                     + "000" + nbsp + "F" + nnbsp
                                     + "CFA\n"
                                       "Savon\n"
                                       "  1 x 0"
                                     + nbsp + "F" + nnbsp + "CFA = 250" + nbsp + "F" + nnbsp
                                     + "CFA\n"
                                       "\n"
                                       "--------------------------\n"
                                       "TOTAL: 3"
                                     + nnbsp + "250" + nbsp + "F" + nnbsp
                                     + "CFA\n"
                                       "Paiement: Mobile Money\n"
                                       "Numéro: 0700000001\n"
                                       "\n"
                                       "=============================\n"
                                       "Merci de votre visite!\n";
        // Both sides become QString because QCOMPARE prints the two values of that type when they
        // differ.
        QCOMPARE(QString::fromStdString(receiptText(s, shop)), QString::fromStdString(expected));
    }

    void theSaleNumberComesBetweenTheDateAndTheReference()
    {
        // init() gives the values the sale was built from. Changing that copy and building a new
        // Sale is how the tests vary a field the sale() helper does not take.
        domain::SaleInit numbered = sale({{"p1", "Riz", 1, 100, 100}}, 100, "cash").init();
        numbered.number = "C1-000153";
        // The three lines are looked for as one piece, so anything printed between them would fail
        // the test. Without a till number, the full receipt above goes straight from the date to
        // the reference.
        QVERIFY(receiptText(domain::Sale(std::move(numbered)), std::nullopt)
                    .find("Date: 05/01/2026 09:07\nN° C1-000153\nN° Transaction: ")
                != std::string::npos);
    }

    // A discounted line shows its discount under it, and their sum stands above the total.
    void discountsArePrintedUnderTheirLineAndAboveTheTotal()
    {
        // The first line costs 2 x 1000 = 2000 before its discount of 200, which gives the
        // subtotal of 1800; with 300 for the second line the total is 2100. Subtotals and total
        // are thus already net of the discount.
        domain::SaleInit init
            = sale({{"p1", "Riz", 2, 1000, 1800}, {"p2", "Sel", 1, 300, 300}}, 2100, "cash").init();
        std::vector<domain::SaleLine> lines = *init.items;
        lines[0].setDiscount(200);
        init.items = lines;
        const QString text
            = QString::fromStdString(receiptText(domain::Sale(std::move(init)), std::nullopt));
        const QString money = QString::fromStdString(common::formatCurrency(200));
        // The line keeps its net amount, 1800, and the discount comes directly under it, before
        // the next product's name.
        QVERIFY2(text.contains(
                     QStringLiteral(" = ") + QString::fromStdString(common::formatCurrency(1800))
                     + QStringLiteral("\n  Remise: -") + money + QStringLiteral("\nSel\n")),
                 qPrintable(text));
        // "Remise totale: -" does not contain "Remise: -", so this counts the per-line discounts
        // alone: the undiscounted second line must add none.
        QCOMPARE(text.count(QStringLiteral("Remise: -")), 1);
        QVERIFY2(
            text.contains(QStringLiteral("Remise totale: -") + money + QStringLiteral("\nTOTAL: ")),
            qPrintable(text));
        // Without a discount, neither line is printed.
        const QString plain = QString::fromStdString(
            receiptText(sale({{"p1", "Riz", 1, 100, 100}}, 100, "cash"), std::nullopt));
        QVERIFY(!plain.contains(QStringLiteral("Remise")));
    }

    void theReceiptHeader_data()
    {
        QTest::addColumn<bool>("known");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("begins");
        // The address of this business is an empty string, so the header goes from the name to its
        // blank line: an empty field leaves no empty line behind.
        QTest::newRow("a name only") << true << QStringLiteral("Chez Fatou")
                                     << QStringLiteral("Chez Fatou\n\n========== REÇU");
        QTest::newRow("no business") << false << QString() << QStringLiteral("========== REÇU");
        // A business with an empty name gives the same start as no business at all, without
        // leading blank lines.
        QTest::newRow("an empty name") << true << QString() << QStringLiteral("========== REÇU");
    }
    void theReceiptHeader()
    {
        QFETCH(bool, known);
        QFETCH(QString, name);
        QFETCH(QString, begins);
        std::optional<domain::Business> business;
        // For the row without a business the optional stays empty, which is what receiptText
        // receives when none is known.
        if (known)
            business = domain::Business{.id = "b1", .name = name.toStdString(), .address = ""};
        const QString text = QString::fromStdString(
            receiptText(sale({{"p1", "Riz", 1, 100, 100}}, 100, "card"), business));
        QVERIFY2(text.startsWith(begins), qPrintable(text));
        QVERIFY(!text.contains(QStringLiteral("Numéro:")));
        QVERIFY(text.contains(QStringLiteral("\nPaiement: Carte\n")));
        QVERIFY(text.endsWith(QStringLiteral("Merci de votre visite!\n")));
    }

    void anOtherPaymentShowsAsItself()
    {
        const QString text = QString::fromStdString(
            receiptText(sale({{"p1", "Riz", 1, 100, 100}}, 100, "cheque"), std::nullopt));
        // A method that has no French label is printed exactly as stored.
        QVERIFY(text.contains(QStringLiteral("\nPaiement: cheque\n")));
    }

    void theHeadingAndWhoSeesTheRevenue()
    {
        // The flag says whether revenue may be seen. With it the total is written even when it is
        // 0; without it the total is dropped, as the 4500 of the next check is.
        QCOMPARE(historyHeadingLine({0, 0}, true),
                 QStringLiteral("0 vente(s) • Total: 0\u00a0F\u202fCFA"));
        QCOMPARE(historyHeadingLine({3, 4500}, false), QStringLiteral("3 vente(s)"));
        // The flag tells whether a search is active, since an empty result then means something
        // else than an empty period.
        QCOMPARE(historyEmptyText(true), QStringLiteral("Aucune vente trouvée"));
        QCOMPARE(historyEmptyText(false), QStringLiteral("Aucune vente pour cette période"));

        // Builds an account from a role and its revenue permission, wrapped in the optional that
        // canViewRevenue takes, since there may be no account at all.
        const auto account = [](const char *role, bool revenue) {
            domain::Cashier c;
            c.role = std::string(role);
            domain::Permissions p;
            p.canViewRevenue = revenue;
            c.permissions = p;
            return std::optional<domain::Cashier>(c);
        };
        // The role goes before the permission: an administrator sees revenue even with the
        // permission off, a cashier only with it on, and nobody logged in means no.
        QVERIFY(canViewRevenue(account(domain::kRoleAdmin, false)));
        QVERIFY(canViewRevenue(account(domain::kRoleCashier, true)));
        QVERIFY(!canViewRevenue(account(domain::kRoleCashier, false)));
        QVERIFY(!canViewRevenue(std::nullopt));
    }
};

// Runs on a QCoreApplication, without a display, which is enough because no slot creates a widget.
QTEST_GUILESS_MAIN(HistoryRulesTest)
#include "HistoryRulesTest.moc"
