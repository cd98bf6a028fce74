/*
 * Drives the dashboard screen as a user would, over a test shop with its own data, and reads back
 * the texts, charts and visibility of its widgets. The shop is filled first, then open() shows the
 * screen and waits for its first load, and the test compares what is shown. Loads end later than
 * the action that starts them, so each step waits for the dataLoaded signal instead of reading at
 * once. Each test starts with a new shop, and the screen is destroyed before the shop it was built
 * from.
 */
#include "../pos/ScreenTestShop.h"

#include "app/Shop.h"
#include "common/Time.h"
#include "domain/Identifiers.h"
#include "ui/frame/DisplayText.h"
#include "ui/frame/Palette.h"
#include "ui/screens/dashboard/DashboardScreen.h"
#include "ui/widgets/LineBarChart.h"
#include "ui/widgets/RangeCalendar.h"
#include "ui/widgets/SummaryCard.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QMap>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <chrono>
#include <memory>

using namespace tilva;
using namespace tilva::ui;
using std::chrono::days;
using std::chrono::hours;
using std::chrono::minutes;
using tilva::ui::test::ScreenTestShop;

// Qt runs the private slots as tests, apart from init and cleanup, which surround each of them,
// and the _data slots, which fill the table of the test with the same name. The helpers above the
// slots are plain methods so that Qt does not run them.
class DashboardScreenTest : public QObject
{
    Q_OBJECT

private:
    // Declared before the screen, so that if both are still alive at destruction the screen goes
    // first.
    std::unique_ptr<ScreenTestShop> shop;
    std::unique_ptr<DashboardScreen> screen;

    // Replaces any screen opened earlier and keeps the shop, so a test can open the dashboard
    // again as another user over the same data.
    void open(const domain::Cashier &user, QSize size = QSize(1200, 800))
    {
        screen = std::make_unique<DashboardScreen>(shop->services(), shop->toasts());
        QVERIFY(screen->showsLoadingView());
        // The spy must exist before setUser and show: a load they start could otherwise end
        // unseen, and the wait below would time out.
        QSignalSpy loaded(screen.get(), &DashboardScreen::dataLoaded);
        screen->setUser(user);
        screen->resize(size);
        screen->show();
        QVERIFY(QTest::qWaitForWindowExposed(screen.get()));
        // Exactly one load is expected for an opening; a second one that came before the check
        // would make the count 2 and fail.
        QTRY_COMPARE_WITH_TIMEOUT(loaded.count(), 1, 10000);
        QVERIFY(!screen->showsLoadingView());
    }

    // Waits for the read that the action starts.
    void reload(const std::function<void()> &action)
    {
        // A spy counts from its creation, so earlier loads do not matter. The action must bring up
        // the loading view before it returns, which shows that a read did start.
        QSignalSpy loaded(screen.get(), &DashboardScreen::dataLoaded);
        action();
        QVERIFY(screen->showsLoadingView());
        QTRY_COMPARE_WITH_TIMEOUT(loaded.count(), 1, 10000);
    }

    // Saves the sale straight through the repository, without the use case that a till goes
    // through. The stock does not move: soap created with 9 and sold three times below still warns
    // of 9.
    void sell(common::Instant at, const std::vector<std::pair<domain::Product, double>> &lines)
    {
        std::vector<domain::SaleLine> items;
        double total = 0;
        for (const auto &[product, quantity] : lines) {
            // A product may have no price; it then counts as 0.
            const double price = product.price().valueOr(0.0);
            items.push_back({.productId = product.id(),
                             .productName = product.name(),
                             .quantity = quantity,
                             .unitPrice = price,
                             .subtotal = quantity * price});
            total += quantity * price;
        }
        shop->services().saleRepository()->save(
            domain::Sale({.id = domain::newSaleId(),
                          .items = items,
                          .total = total,
                          .paymentMethod = "cash",
                          .businessId = ScreenTestShop::kBusiness,
                          .createdAt = at}));
    }

    // The account is stored, then read back by its id, so the screen receives a user as the
    // repository gives it and not the local copy.
    domain::Cashier cashier(bool revenue, bool margins)
    {
        domain::Cashier data;
        // The name is made from the two rights, so each combination has its own, such as awa or
        // koffi-m. One test can then create several cashiers in the same shop.
        data.username = std::string(revenue ? "awa" : "koffi") + (margins ? "-m" : "");
        data.email = nullptr;
        data.role = std::string(domain::kRoleCashier);
        data.businessId = std::string(ScreenTestShop::kBusiness);
        domain::Permissions permissions;
        permissions.canViewRevenue = revenue;
        permissions.canViewMargins = margins;
        data.permissions = permissions;
        const auto created = shop->services().cashierRepository()->create(data, "secret1");
        return *shop->services().cashierRepository()->findById(created.id);
    }

    // The total of a chart, for checks that must not depend on which day each sale falls on.
    static double sum(const std::vector<LineBarChart::Point> &points)
    {
        double total = 0;
        for (const auto &p : points)
            total += p.value;
        return total;
    }

private slots:
    // Runs before each test and each row of a data table, so nothing sold or shown in one is left
    // for the next.
    void init() { shop = std::make_unique<ScreenTestShop>(); }

    void cleanup()
    {
        // The order matters: the screen was built with the shop's services and toasts, so it must
        // go while they still exist.
        screen.reset();
        shop.reset();
    }

    void creditSalesAndCustomerPaymentsShowApartFromTheMoneyOfTheSales()
    {
        QVERIFY(shop->logIn("admin"));
        // In this shop's addProduct the stock follows the price, then come the category and the
        // cost: price 10000, stock 5, cost 8000.
        const auto rice = shop->addProduct("Riz", 10000, 5, "Épicerie", 8000);
        const auto koffi = shop->services().customerAccounts()->save(
            {.name = "Koffi"}, ScreenTestShop::kBusiness, 50000, common::now());
        shop->services().createSaleUseCase()->recordSale(
            {.items = {{.productId = rice.id(),
                        .productName = "Riz",
                        .quantity = 1,
                        .unitPrice = 10000,
                        .subtotal = Json(10000)}},
             .paymentMethod = std::string("credit"),
             .cashierId = shop->user().id,
             .businessId = std::string(ScreenTestShop::kBusiness),
             .credit = domain::CreditTerms{
                 .customerId = koffi.id(), .deposit = 2000, .depositMethod = "cash"}});
        shop->services().customerAccounts()->recordPayment(
            {koffi.id(), 1500, "mobile-money", "", shop->user().id, ScreenTestShop::kBusiness},
            common::now());

        open(shop->user());
        // The first card holds the full 10000 sold on credit and not the 8000 still owed after the
        // deposit. The second adds what was received, 2000 at the sale and 1500 later.
        QCOMPARE(screen->creditCard(0)->value(), moneyText(10000));
        QCOMPARE(screen->creditCard(1)->value(), moneyText(2000 + 1500));
        QVERIFY(!screen->creditCard(0)->isHidden());
    }

    void theFiguresChartsAndListsShowTheShop()
    {
        QVERIFY(shop->logIn("admin"));
        const auto soap = shop->addProduct("Savon", 1000, 9, "Hygiène", 600);
        const auto rice = shop->addProduct("Riz", 5000, 50, "Épicerie", 4000);
        const auto gone = shop->addProduct("Ancien", 300, 50, "Autre", 100);
        const common::Instant now = common::now();
        // Today, however close to midnight the test runs.
        const common::Instant recent = std::max(common::startOfLocalDay(now), now - minutes(1));
        sell(recent, {{soap, 2}, {rice, 1}});
        sell(now - days(2), {{soap, 1}});
        sell(now - days(3), {{gone, 4}});
        // Older than seven days: its 50000 would stand out in the figures if the period were too
        // wide.
        sell(now - days(9), {{rice, 10}});
        shop->services().productRepository()->remove(gone.id());

        open(shop->user());
        // The dashboard opens on the last seven days, and the button for picking dates stays
        // hidden as long as the period is not the custom one.
        QCOMPARE(screen->periodSelect()->currentText(), QStringLiteral("7 derniers jours"));
        QVERIFY(!screen->rangeButton()->isVisible());
        QCOMPARE(screen->periodHeading()->text(), QStringLiteral("7 derniers jours"));
        // Sales of 7000, 1000 and 1200. Profits are 2 x 400 + 1000 = 1800, then 400, then the
        // deleted product's full 1200. The margin is 3400 / 9200 = 36.96%, shown as 37.0%.
        QCOMPARE(screen->figureCard(0)->value(), moneyText(7000 + 1000 + 1200));
        QCOMPARE(screen->figureCard(1)->value(), moneyText(1800 + 400 + 1200));
        QCOMPARE(screen->figureCard(2)->value(), QStringLiteral("3"));
        QCOMPARE(screen->figureCard(3)->value(), QStringLiteral("37.0%"));
        QCOMPARE(screen->figureColumns(), 4);
        // The deleted product counts in the charts, its cost 0.
        QCOMPARE(screen->salesChart()->points().size(), std::size_t(8));
        QCOMPARE(sum(screen->salesChart()->points()), 9200.0);
        QCOMPARE(sum(screen->profitChart()->points()), 3400.0);
        // The last point is today, with two soaps and one rice.
        QCOMPARE(screen->salesChart()->points().back().value, 7000.0);
        // ... but not among the best sellers.
        QCOMPARE(screen->topProductRows(),
                 QStringList({QStringLiteral("1 | Savon | 3 unités vendues | ") + moneyText(3000),
                              QStringLiteral("2 | Riz | 1 unité vendue | ") + moneyText(5000)}));
        // The parts of the day depend on the hour the test runs, so the sum of their counts is
        // checked and not their names.
        std::int64_t counted = 0;
        for (const BusyPart &part : screen->data().busyParts)
            counted += part.sales;
        QCOMPARE(counted, std::int64_t(3));
        QCOMPARE(screen->busyPartRows().size(), qsizetype(screen->data().busyParts.size()));
        // "1 vente", "2 ventes": each part's count reads in French.
        for (std::size_t i = 0; i < screen->data().busyParts.size(); ++i) {
            const std::int64_t sales = screen->data().busyParts[i].sales;
            // Rows are joined by " | " and the count is the third field. French uses the singular
            // below two.
            QCOMPARE(screen->busyPartRows()[qsizetype(i)].split(QStringLiteral(" | ")).value(2),
                     QString::number(sales)
                         + (sales < 2 ? QStringLiteral(" vente") : QStringLiteral(" ventes")));
        }
        QVERIFY(screen->busyPartRows().front().contains(QStringLiteral("Panier moyen: ")));
        QVERIFY(screen->busyPartsEmptyText().isEmpty());
        QVERIFY(screen->lowStockCard()->isVisible());
        QCOMPARE(screen->lowStockLine()->text(),
                 QStringLiteral("1 produit(s) nécessite(nt) un réapprovisionnement"));
        QCOMPARE(screen->lowStockNames().size(), 1);
        QVERIFY(!screen->allProductsLink()->isVisible());
        QCOMPARE(shop->toastText("Stock faible"),
                 QStringLiteral("Le produit \"Savon\" a un stock faible (9 restants)"));

        // Two choices in a row: the latest one is shown, whichever read ends last.
        QSignalSpy loaded(screen.get(), &DashboardScreen::dataLoaded);
        screen->setPeriod(Period::ThirtyDays);
        screen->setPeriod(Period::Today);
        QTRY_COMPARE_WITH_TIMEOUT(loaded.count(), 1, 10000);
        // The first read's answer, if it comes at all, is dropped.
        QVERIFY(!loaded.wait(200));
        QCOMPARE(screen->periodHeading()->text(), QStringLiteral("Aujourd'hui"));
        QCOMPARE(screen->figureCard(2)->value(), QStringLiteral("1"));
        QCOMPARE(screen->salesChart()->points().front().label, QStringLiteral("0h"));
        QCOMPARE(screen->salesChart()->points().size(), std::size_t(8));
        QCOMPARE(sum(screen->salesChart()->points()), 7000.0);
        // Low stock is told once a day to a user, however often the dashboard loads, and a
        // dashboard opened anew repeats nothing.
        open(shop->user());
        int warnings = 0;
        for (const Toast &t : shop->shownToasts())
            warnings += t.title == std::optional<std::string>("Stock faible");
        QCOMPARE(warnings, 1);
    }

    // Two tills sold the last bottles: the list shows the stock below zero in red and asks
    // for a count; a product merely low keeps its amber line without the request.
    void aStockBelowZeroAsksForACount()
    {
        QVERIFY(shop->logIn("admin"));
        const auto oil = shop->addProduct("Huile", 1500, 1);
        shop->addProduct("Savon", 250, 3);
        shop->sellOnTwoTills(oil, 2);
        open(shop->user());
        // Both are below the limit of ten: the oil, oversold, and the soap with 3.
        QTRY_COMPARE(screen->lowStockNames().size(), 2);
        QMap<QString, QStringList> texts;
        QMap<QString, QColor> stockColours;
        for (QLabel *name : screen->lowStockNames()) {
            // The labels that share a parent with the name make up its row. The name itself and
            // empty labels are skipped, which leaves the stock text and, for the oil, the request
            // above it.
            for (QLabel *label : name->parentWidget()->findChildren<QLabel *>()) {
                if (label == name || label->text().isEmpty())
                    continue;
                texts[name->text()] << label->text();
                if (label->text().startsWith(QStringLiteral("Stock: "))) {
                    // Style sheet colours reach the palette when a widget is polished; without
                    // this the colour read could be the default one.
                    label->ensurePolished();
                    stockColours[name->text()] = label->palette().color(label->foregroundRole());
                }
            }
        }
        QCOMPARE(texts.value("Huile"), (QStringList{QStringLiteral("Stock négatif : faites un "
                                                                   "inventaire"),
                                                    QStringLiteral("Stock: -2")}));
        QCOMPARE(texts.value("Savon"), QStringList{QStringLiteral("Stock: 3")});
        QCOMPARE(stockColours.value("Huile"), QColor(palette::red600));
        // Checks that a low stock above zero is not red, without fixing which colour it has.
        QVERIFY(stockColours.value("Savon") != QColor(palette::red600));
    }

    void aShopWithoutSalesAndSevenLowProducts()
    {
        QVERIFY(shop->logIn("admin"));
        for (int i = 0; i < 7; ++i)
            shop->addProduct("Produit " + std::to_string(i), 100, 9 - i);
        shop->addProduct("Plein", 100, 10);
        open(shop->user(), QSize(900, 700));
        QCOMPARE(screen->figureCard(3)->value(), QStringLiteral("0.0%"));
        QCOMPARE(screen->topProductsEmptyText(), QStringLiteral("Aucune vente cette semaine"));
        QCOMPARE(screen->busyPartsEmptyText(), QStringLiteral("Aucune donnée disponible"));
        // A width of 900 gives two columns where 1200 gave four; further down, 600 gives one and
        // the export button loses its text.
        QCOMPARE(screen->figureColumns(), 2);
        const QList<QLabel *> names = screen->lowStockNames();
        // Five names at most, lowest stock first: Produit 6 with 3 up to Produit 2 with 7. The
        // link appears because there are more, and its number is the full count of 7.
        QCOMPARE(names.size(), 5);
        QCOMPARE(names.front()->text(), QStringLiteral("Produit 6"));
        QCOMPARE(names.back()->text(), QStringLiteral("Produit 2"));
        QVERIFY(screen->allProductsLink()->isVisible());
        QCOMPARE(screen->allProductsLink()->text(), QStringLiteral("Voir tous les produits (7)"));
        QSignalSpy products(screen.get(), &DashboardScreen::productsRequested);
        QTest::mouseClick(screen->allProductsLink(), Qt::LeftButton);
        QCOMPARE(products.count(), 1);
        screen->resize(600, 700);
        // The layout follows the resize through events, so the new number of columns is waited
        // for.
        QTRY_COMPARE(screen->figureColumns(), 1);
        QVERIFY(screen->exportButton()->text().isEmpty());

        // A download folder that cannot be made: the export says so.
        QVERIFY(shop->blockDownloads());
        // exportFinished is emitted on failure too, so the test can wait for it before it reads
        // the toasts.
        QSignalSpy exported(screen.get(), &DashboardScreen::exportFinished);
        QTest::mouseClick(screen->exportButton(), Qt::LeftButton);
        QTRY_COMPARE(exported.count(), 1);
        QCOMPARE(shop->toastText("Erreur"), QStringLiteral("Impossible d'exporter le rapport"));
        QVERIFY(!shop->toastTitles().contains(QStringLiteral("Export réussi")));
    }

    void aCashierSeesOnlyWhatTheRightsAllow()
    {
        const auto soap = shop->addProduct("Savon", 1000, 50, "Hygiène", 600);
        // Within the default seven days at whatever hour the test runs, and each cashier in the
        // loop sees this same sale.
        sell(common::now() - hours(1), {{soap, 2}});
        struct Case
        {
            bool revenue;
            bool margins;
        };
        for (const Case c : {Case{false, false}, Case{true, false}, Case{false, true}}) {
            open(cashier(c.revenue, c.margins));
            // Cards 0 and 1 are sales and profit, 2 the number of sales and 3 the margin. The
            // revenue right also governs the export, while the number of sales needs no right.
            QCOMPARE(screen->exportButton()->isVisible(), c.revenue);
            QCOMPARE(screen->figureCard(0)->isVisible(), c.revenue);
            QCOMPARE(screen->salesChartCard()->isVisible(), c.revenue);
            QCOMPARE(screen->figureCard(1)->isVisible(), c.margins);
            QCOMPARE(screen->figureCard(3)->isVisible(), c.margins);
            QCOMPARE(screen->profitChartCard()->isVisible(), c.margins);
            QVERIFY(screen->figureCard(2)->isVisible());
            // What is hidden takes no room: the figures shown share the row.
            const int shown = 1 + (c.revenue ? 1 : 0) + (c.margins ? 2 : 0);
            // The cards in view must fill over three quarters of the width, which leaves room for
            // margins and gaps. A single card must be wider than 900 of the 1200 pixels, which
            // would fail if hidden cards kept their place.
            QTRY_VERIFY(screen->figureCard(2)->width() * shown > screen->width() * 3 / 4);
            const QString row = QStringLiteral("1 | Savon | 2 unités vendues");
            // Without the revenue right the amount goes, together with the separator before it,
            // and the units stay.
            QCOMPARE(
                screen->topProductRows(),
                QStringList({c.revenue ? row + QStringLiteral(" | ") + moneyText(2000) : row}));
            QCOMPARE(screen->busyPartRows().front().contains(QStringLiteral("Panier moyen")),
                     c.revenue);
        }
    }

    void aRangeChosenInTheCalendarIncludesItsLastDayAndExports()
    {
        QVERIFY(shop->logIn("admin"));
        const auto soap = shop->addProduct("Savon", 1000, 50, "Hygiène", 600);
        const QDate today = QDate::currentDate();
        // Forty days back is outside both the opening period and the opening custom range, so the
        // later figures can come only from the days picked.
        const QDate first = today.addDays(-40);
        const QDate last = today.addDays(-38);
        auto at = [](QDate day, int hour) {
            return common::fromLocal(day.year(), day.month(), day.day(), hour);
        };
        // Quantities of 1, 2, 4 and 8 make each combination of sales give its own amount, so a
        // wrong total tells which sale was counted.
        sell(at(first, 9), {{soap, 1}});
        sell(at(last, 23), {{soap, 2}}); // the last chosen day counts
        sell(at(last.addDays(1), 1), {{soap, 4}});
        open(shop->user());
        const common::Instant opened = common::now();
        // Recorded after the screen opened: outside the custom range it opened with.
        sell(opened, {{soap, 8}});

        reload([&] {
            screen->periodSelect()->setCurrentIndex(5);
            // setCurrentIndex does not emit activated, which Qt keeps for a choice made by the
            // user, so the test emits it. Index 5 is the custom period, as the heading confirms.
            emit screen->periodSelect()->activated(5);
        });
        QCOMPARE(screen->periodHeading()->text(), QStringLiteral("Période sélectionnée"));
        QVERIFY(screen->rangeButton()->isVisible());
        // The range was fixed when the screen opened and does not move on to the present when the
        // period is chosen, hence the 0 sales on the next line.
        QVERIFY(screen->customRange().end <= opened);
        QCOMPARE(screen->figureCard(2)->value(), QStringLiteral("0"));
        QCOMPARE(screen->rangeButton()->text(),
                 today.addDays(-7).toString(QStringLiteral("dd/MM/yy")) + QStringLiteral(" - ")
                     + today.toString(QStringLiteral("dd/MM/yy")));

        QTest::mouseClick(screen->rangeButton(), Qt::LeftButton);
        QTRY_VERIFY(screen->calendarPopup()->isVisible());
        RangeCalendar *calendar = screen->calendar();
        // It opens on the month of the range's start.
        QCOMPARE(calendar->firstMonth(),
                 QDate(today.addDays(-7).year(), today.addDays(-7).month(), 1));
        calendar->showMonthOf(first);
        // One click is half a choice: the button shows the first date alone, and no load is
        // awaited because the range in force has not changed.
        QTest::mouseClick(calendar, Qt::LeftButton, {}, calendar->dayRect(first).center());
        QCOMPARE(screen->rangeButton()->text(), first.toString(QStringLiteral("dd/MM/yy")));
        // Closed half-chosen, the calendar changes nothing.
        const QString inForce = today.addDays(-7).toString(QStringLiteral("dd/MM/yy"))
                                + QStringLiteral(" - ")
                                + today.toString(QStringLiteral("dd/MM/yy"));
        // Hiding the popup drops the half-made choice, and the button goes back to the dates in
        // force.
        screen->calendarPopup()->hide();
        QCOMPARE(screen->rangeButton()->text(), inForce);
        QTest::mouseClick(screen->rangeButton(), Qt::LeftButton);
        QTRY_VERIFY(screen->calendarPopup()->isVisible());
        calendar->showMonthOf(first);
        QTest::mouseClick(calendar, Qt::LeftButton, {}, calendar->dayRect(first).center());
        // The two days may fall in different months. A rectangle that is not empty means that the
        // calendar shows the last day and that the click below has a target.
        QVERIFY(!calendar->dayRect(last).isEmpty());
        // The second click completes the choice: it starts the load, closes the popup and puts
        // both dates on the button.
        reload([&] {
            QTest::mouseClick(calendar, Qt::LeftButton, {}, calendar->dayRect(last).center());
        });
        QVERIFY(!screen->calendarPopup()->isVisible());
        QCOMPARE(screen->rangeButton()->text(), first.toString(QStringLiteral("dd/MM/yy"))
                                                    + QStringLiteral(" - ")
                                                    + last.toString(QStringLiteral("dd/MM/yy")));
        // The sale at 9:00 on the first day and the one at 23:00 on the last make 1000 + 2000. The
        // one at 1:00 the next day is left out.
        QCOMPARE(screen->figureCard(2)->value(), QStringLiteral("2"));
        QCOMPARE(screen->figureCard(0)->value(), moneyText(3000));

        QTest::mouseClick(screen->exportButton(), Qt::LeftButton);
        QTRY_COMPARE(shop->toastText("Export réussi"),
                     QStringLiteral("Le rapport PDF a été téléchargé"));
        const QStringList files = QDir(shop->downloadDir()).entryList({"rapport-ventes-*.pdf"});
        QCOMPARE(files.size(), 1);
        QProcess reader;
        // Needs the pdftotext program on the path; the "-" makes it write to standard output. If
        // it cannot start, waitForFinished returns false and the test fails there.
        reader.start(QStringLiteral("pdftotext"),
                     {QDir(shop->downloadDir()).filePath(files.front()), QStringLiteral("-")});
        QVERIFY(reader.waitForFinished(20000));
        const QString text = QString::fromUtf8(reader.readAllStandardOutput());
        QVERIFY2(text.contains(QStringLiteral("RAPPORT DE VENTES")), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("Nombre de ventes: 2")), qPrintable(text));
    }

    // Both list cards share a row and its height; each lays its heading and rows from the top,
    // whichever is the shorter: no row stretched, no gap wider than the card's spacing.
    void theListCardsLayTheirRowsFromTheTop_data()
    {
        QTest::addColumn<int>("products");
        QTest::addColumn<QList<int>>("saleHours");
        // The first row gives five best sellers and one busy part, the second one best seller and
        // four busy parts, so each card is the shorter one once.
        QTest::newRow("fewer busy parts") << 5 << QList<int>{9};
        QTest::newRow("fewer best sellers") << 1 << QList<int>{3, 9, 14, 20};
    }
    void theListCardsLayTheirRowsFromTheTop()
    {
        QFETCH(int, products);
        QFETCH(QList<int>, saleHours);
        QVERIFY(shop->logIn("admin"));
        // Yesterday is wholly past, so the later hours are not in the future, and it lies within
        // the seven days shown.
        const common::Instant yesterday = common::startOfLocalDay(common::now()) - days(1);
        for (int i = 0; i < products; ++i) {
            const auto product = shop->addProduct("Produit " + std::to_string(i), 1000, 50);
            // 3, 9, 14 and 20 fall in the night, morning, afternoon and evening, away from the
            // limits between them: an hour's shift from a change of time leaves each in its part.
            for (int hour : saleHours)
                sell(yesterday + hours(hour), {{product, double(i + 1)}});
        }
        open(shop->user(), QSize(1366, 768));
        QCOMPARE(screen->topProductRows().size(), qsizetype(products));
        QCOMPARE(screen->busyPartRows().size(), qsizetype(saleHours.size()));

        std::vector<int> headingTops;
        for (const auto &[title, rowName] :
             {std::pair{QStringLiteral("Produits les plus vendus"), "TopProductRow"},
              std::pair{QStringLiteral("Périodes de forte activité"), "BusyPartBlock"}}) {
            QWidget *card = nullptr;
            for (QWidget *w : screen->findChildren<QWidget *>()) {
                // The card is found by its accessible name, which equals its title, and must
                // contain a label. The heading is then the label in it that shows the same text.
                if (w->accessibleName() == title && w->findChild<QLabel *>())
                    card = w;
            }
            QVERIFY2(card, qPrintable(title));
            QLabel *heading = nullptr;
            for (QLabel *label : card->findChildren<QLabel *>()) {
                if (label->text() == title)
                    heading = label;
            }
            QVERIFY(heading);
            headingTops.push_back(heading->mapTo(card, QPoint(0, 0)).y());
            // Holds the bottom edge of the element just passed, first the heading and then each
            // row, in the card's coordinates.
            int above = heading->mapTo(card, QPoint(0, heading->height())).y();
            QList<QWidget *> rows;
            for (QWidget *row : card->findChildren<QWidget *>(QString::fromLatin1(rowName)))
                rows << row;
            // findChildren does not return widgets by their place on the screen, so they are
            // sorted from top to bottom before the gaps are measured.
            std::sort(rows.begin(), rows.end(),
                      [](QWidget *a, QWidget *b) { return a->y() < b->y(); });
            QVERIFY(!rows.isEmpty());
            for (QWidget *row : rows) {
                const int top = row->mapTo(card, QPoint(0, 0)).y();
                // A layout that spread the spare height of the shorter card between its rows would
                // open gaps wider than 12 px.
                QVERIFY2(top - above <= 12,
                         qPrintable(QStringLiteral("%1: gap of %2 px above a row")
                                        .arg(title)
                                        .arg(top - above)));
                // The other way to use up spare height is to stretch the rows; a height equal to
                // the size hint rules this out.
                QCOMPARE(row->height(), row->sizeHint().height());
                above = top + row->height();
            }
        }
        // The two cards sit side by side, so their headings must start at the same height.
        QCOMPARE(headingTops.front(), headingTops.back());
    }

    // The calendar opens right under its button and stays inside the window, however narrow.
    void theCalendarStaysInsideTheWindow_data()
    {
        QTest::addColumn<QSize>("size");
        // The smaller window leaves less room to the right of the button and below it, which is
        // where the popup may have to move.
        QTest::newRow("1366x768") << QSize(1366, 768);
        QTest::newRow("800x600") << QSize(800, 600);
    }
    void theCalendarStaysInsideTheWindow()
    {
        QFETCH(QSize, size);
        QVERIFY(shop->logIn("admin"));
        open(shop->user(), size);
        // The button that opens the calendar is shown for the custom period, so this comes before
        // the click.
        reload([&] { screen->setPeriod(Period::Custom); });
        QTest::mouseClick(screen->rangeButton(), Qt::LeftButton);
        QTRY_VERIFY(screen->calendarPopup()->isVisible());
        // The three rectangles are taken in screen coordinates, because the popup's frame is not
        // given relative to the dashboard.
        const QRect window(screen->mapToGlobal(QPoint(0, 0)), screen->size());
        const QRect popup = screen->calendarPopup()->frameGeometry();
        const QRect button(screen->rangeButton()->mapToGlobal(QPoint(0, 0)),
                           screen->rangeButton()->size());
        const auto text = [](const QRect &r) {
            return QStringLiteral("%1,%2 %3x%4")
                .arg(r.x())
                .arg(r.y())
                .arg(r.width())
                .arg(r.height());
        };
        QVERIFY2(window.contains(popup), qPrintable(text(popup) + " in " + text(window)));
        // QRect::bottom() is the last row inside the rectangle, so a popup that touches the button
        // gives a difference of 1. From 1 to 8 px are accepted.
        QVERIFY2(popup.top() > button.bottom() && popup.top() - button.bottom() <= 8,
                 qPrintable(text(popup) + " under " + text(button)));
        // To fit the window the popup may slide left of the button, but it must still cover the
        // button's left edge.
        QVERIFY2(popup.left() <= button.left() && popup.right() >= button.left(),
                 qPrintable(text(popup) + " under " + text(button)));
    }
};

// Supplies main with a Qt application for the widgets. The .moc file is included below it because
// the Q_OBJECT class is declared in this source file and not in a header.
QTEST_MAIN(DashboardScreenTest)
#include "DashboardScreenTest.moc"
