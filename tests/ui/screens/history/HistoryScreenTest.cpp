/*
 * Drives the real history screen with clicks and typed text over a test shop that has its own
 * database, then checks the cards, the heading, the toasts, the clipboard and the exported files.
 * Each test logs in, stores sales, calls open(), then uses the helpers, which wait for the
 * screen's signals because lists and exports finish later than the action that starts them. The
 * shop and the screen are members, made anew around every test and every data row. Some tests also
 * go below the screen, to the list model and the repository.
 */
#include "../pos/ScreenTestShop.h"

#include "DocumentReaders.h"
#include "app/Shop.h"
#include "common/Format.h"
#include "domain/CreateSaleUseCase.h"
#include "domain/SaleRepository.h"
#include "storage/DatabaseService.h"
#include "ui/frame/MainWindow.h"
#include "ui/frame/Router.h"
#include "ui/frame/Theme.h"
#include "ui/screens/history/HistoryScreen.h"
#include "ui/screens/history/ReceiptText.h"
#include "ui/screens/history/SaleCardDelegate.h"
#include "ui/screens/history/SaleDetailsDialog.h"
#include "ui/screens/history/SaleListModel.h"
#include "ui/screens/history/SaleSearch.h"
#include "ui/widgets/CardGridView.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPdfWriter>
#include <QPushButton>
#include <QSignalSpy>
#include <QStyleOptionViewItem>
#include <QTest>
#include <QToolButton>

#include <chrono>
#include <memory>

using namespace tilva;
using namespace tilva::ui;
using namespace std::chrono_literals;
using tilva::ui::test::ScreenTestShop;

namespace {

const std::string kNnbsp = "\u202f";
const std::string kNbsp = "\u00a0";

// Expected amounts go through the application's own formatter, so these tests check which amount
// is shown; how it is written is checked elsewhere.
QString money(double amount)
{
    return QString::fromStdString(common::formatCurrency(amount));
}

// Makes a distinct, predictable id for each n, written once in hexadecimal and once in decimal: 2
// gives sale_abc00002-0000-4000-8000-000000000002. Ids also sort in the order of n.
std::string saleId(int n)
{
    char id[64];
    std::snprintf(id, sizeof id, "sale_%08x-0000-4000-8000-%012d", 0xabc00000u + unsigned(n), n);
    return id;
}

// A sale stored as the point of sale leaves it, at a given time.
domain::Sale addSale(ScreenTestShop &shop, int n, common::Instant at,
                     const std::vector<domain::SaleLine> &lines, const std::string &method = "cash",
                     domain::Field<std::string> number = {})
{
    // The total is the sum of the subtotals, so a sale stored here is consistent. The test of
    // damaged rows relies on it: a total that no longer agrees with the lines makes a row
    // unreadable.
    double total = 0;
    for (const auto &line : lines)
        total += line.subtotal;
    // Saves straight to the repository, which allows any creation time. No till number is set,
    // unlike for the sales made through the use case. The cashier is the current user, so a login
    // has to come first.
    return shop.services().saleRepository()->save(
        domain::Sale({.id = saleId(n),
                      .items = lines,
                      .total = total,
                      .paymentMethod = method,
                      .cashierId = shop.user().id,
                      .mobileMoneyNumber = std::move(number),
                      .businessId = std::string(ScreenTestShop::kBusiness),
                      .createdAt = at,
                      .updatedAt = at}));
}

common::Instant yesterdayAt2359()
{
    // Counted back from local midnight, so the sale falls on the previous local day at whatever
    // hour the test runs.
    return common::startOfLocalDay(common::now()) - 60s;
}

} // namespace

class HistoryScreenTest : public QObject
{
    Q_OBJECT

private:
    // Declared before the screen, which is built on the shop's services and toasts and must be
    // destroyed first.
    std::unique_ptr<ScreenTestShop> shop;
    std::unique_ptr<HistoryScreen> screen;

    // Shows a new screen for the current user and returns once the list and the business have been
    // read. It needs a login before it. A second call replaces the screen. A failed QVERIFY in
    // this helper leaves only the helper, and the calling test goes on.
    void open(QSize size = QSize(1200, 800))
    {
        screen = std::make_unique<HistoryScreen>(shop->services(), shop->toasts());
        // The spy is set up before setUser, so a list that loads at once is still counted.
        QSignalSpy loaded(screen.get(), &HistoryScreen::listLoaded);
        screen->setUser(shop->user());
        screen->resize(size);
        screen->show();
        QVERIFY(QTest::qWaitForWindowExposed(screen.get()));
        // wait() only notices signals that come after it is called. The list may already have
        // loaded while the window was being exposed, hence the look at the count first.
        QVERIFY(loaded.count() > 0 || loaded.wait(10000));
        // The business is waited for separately, as the end of the list does not say that it has
        // been read. Receipts checked later depend on it.
        QTRY_VERIFY(screen->businessKnown());
    }

    // Chooses a period and waits for its whole list.
    void choose(HistoryPeriod period)
    {
        // keysLoaded marks the complete list, while listLoaded can come with the first page. Tests
        // that count rows or compare all ids need the former.
        QSignalSpy keys(screen.get(), &HistoryScreen::keysLoaded);
        QTest::mouseClick(screen->periodButton(period), Qt::LeftButton);
        QVERIFY(keys.wait(10000));
    }

    void search(const QString &text)
    {
        // Waits for the list that the new text brings. QLineEdit signals a change only when the
        // text differs, so searching twice for the same text may leave nothing to wait for.
        QSignalSpy loaded(screen.get(), &HistoryScreen::listLoaded);
        screen->searchField()->setText(text);
        QVERIFY(loaded.wait(10000));
    }

    // Reads the ids in display order. A row whose page has not been read yet gives a null sale, so
    // each row is polled until it arrives. If one never does, the list comes back empty and the
    // caller's comparison fails.
    QStringList shownIds() const
    {
        QStringList ids;
        for (int row = 0; row < screen->saleModel()->rowCount(); ++row) {
            const domain::Sale *sale = nullptr;
            if (!QTest::qWaitFor([&] { return (sale = screen->saleModel()->saleAt(row)); }))
                return {};
            ids << QString::fromStdString(sale->id());
        }
        return ids;
    }

    // Gives a point in the viewport's coordinates. The share button is asked of the delegate,
    // which places it inside the card; the other point, 40 right and 60 down from the corner,
    // lands on the card away from the button.
    QPoint cardPoint(int row, bool onShare) const
    {
        const QRect card = screen->saleList()->visualRect(screen->saleModel()->index(row));
        return onShare ? screen->cardDelegate()->shareRect(card).center()
                       : card.topLeft() + QPoint(40, 60);
    }

    void clickCard(int row, bool onShare)
    {
        // The click is sent only once the row's sale has been read, as there is nothing to share
        // or open before that.
        QVERIFY(QTest::qWaitFor([&] { return screen->saleModel()->saleAt(row) != nullptr; }));
        QTest::mouseClick(screen->saleList()->viewport(), Qt::LeftButton, Qt::NoModifier,
                          cardPoint(row, onShare));
    }

    // Runs an action and waits up to 20 seconds for the export to end. An empty result says that
    // it ended, not that it succeeded: the toasts and the files tell that. The end has to be
    // signalled after the action returns, since wait() does not see earlier signals.
    QString exportAndWait(const std::function<void()> &action)
    {
        QSignalSpy done(screen.get(), &HistoryScreen::exportFinished);
        action();
        if (!done.wait(20000))
            return QStringLiteral("(no end)");
        return QString();
    }

    std::vector<std::filesystem::path> downloads(const char *prefix) const
    {
        std::vector<std::filesystem::path> found;
        for (const auto &file : documents::test::filesIn(shop->downloadDir().toStdString())) {
            // Keeps names that begin with the prefix, not those that merely contain it. "ventes-"
            // therefore leaves out "rapport-ventes-" files, and "vente-" leaves out the "ventes-"
            // ones.
            if (file.filename().string().rfind(prefix, 0) == 0)
                found.push_back(file);
        }
        return found;
    }

private slots:
    void initTestCase() { applyTheme(*qApp); }
    // QTest calls this before every test and every data row, so no test sees another's sales,
    // downloads or toasts.
    void init() { shop = std::make_unique<ScreenTestShop>(); }
    void cleanup()
    {
        // The screen goes first because it works with the services and toasts of the shop.
        screen.reset();
        shop.reset();
    }

    // A list that cannot be read says so: never "Aucune vente" for sales it could not read,
    // and the cards already shown stay.
    void failedReadsAreToldAsFailures_data()
    {
        QTest::addColumn<bool>("afterOpening");
        QTest::addColumn<QString>("searched");
        // An empty text in a row after opening means that the period is changed instead of the
        // search.
        QTest::newRow("opening") << false << QString();
        QTest::newRow("searching") << true << QStringLiteral("riz");
        QTest::newRow("another period") << true << QString();
    }

    void failedReadsAreToldAsFailures()
    {
        QFETCH(bool, afterOpening);
        QFETCH(QString, searched);
        QVERIFY(shop->logIn("admin"));
        addSale(*shop, 1, common::now() - 1min, {{"prod_1", "Riz", 1, 4500, 4500}});
        // For the first row the table is gone before the screen reads anything; for the others it
        // disappears once a card is on view.
        if (!afterOpening)
            shop->loseTable("sales");
        open();
        // Kept to be compared at the end: a failed reload must leave the count and total of the
        // cards still shown, not turn them into zeros.
        const QString heading = screen->headingLine()->text();
        if (afterOpening) {
            QCOMPARE(screen->saleModel()->rowCount(), 1);
            shop->loseTable("sales");
            QSignalSpy loaded(screen.get(), &HistoryScreen::listLoaded);
            if (searched.isEmpty())
                QTest::mouseClick(screen->periodButton(HistoryPeriod::Week), Qt::LeftButton);
            else
                screen->searchField()->setText(searched);
            // listLoaded also marks a reading that failed, otherwise this wait, like the one in
            // open(), would time out.
            QVERIFY(loaded.wait(10000));
        }
        QCOMPARE(shop->toastText("Erreur"), QStringLiteral("Impossible de charger les ventes"));
        QCOMPARE(shop->toast("Erreur")->variant, ToastVariant::Destructive);
        // After opening, the one card stays and so there is no empty text. When the very first
        // reading fails there is no card, and the failure itself is shown in place of the list.
        QCOMPARE(screen->saleModel()->rowCount(), afterOpening ? 1 : 0);
        QCOMPARE(screen->emptyText(),
                 afterOpening ? QString() : QStringLiteral("Impossible de charger les ventes"));
        QCOMPARE(screen->headingLine()->text(), heading);
    }

    // Yesterday 23:59 is in the week and in all time, not in today; newest first; the heading
    // counts and adds the visible sales; the chosen period is drawn filled.
    void thePeriods()
    {
        QVERIFY(shop->logIn("admin"));
        // The three sales lie 2 seconds, some hours and 10 days back, so each longer period adds
        // exactly one of them.
        const auto today = addSale(*shop, 1, common::now() - 2s, {{"p1", "Riz", 2, 500, 1000}});
        const auto yesterday
            = addSale(*shop, 2, yesterdayAt2359(), {{"p2", "Huile", 1, 1500, 1500}});
        const auto old = addSale(*shop, 3, common::now() - 240h, {{"p1", "Riz", 1, 500, 500}});
        open();
        QCOMPARE(screen->period(), HistoryPeriod::Today);
        // The style of a button is read from its "variant" property, so the test follows the
        // chosen period without looking at pixels.
        QCOMPARE(screen->periodButton(HistoryPeriod::Today)->property("variant").toString(),
                 QStringLiteral("primary"));
        QCOMPARE(shownIds(), QStringList{QString::fromStdString(today.id())});
        QCOMPARE(screen->headingLine()->text(),
                 QStringLiteral("1 vente(s) • Total: ") + money(1000));

        choose(HistoryPeriod::Week);
        QCOMPARE(shownIds(), (QStringList{QString::fromStdString(today.id()),
                                          QString::fromStdString(yesterday.id())}));
        QCOMPARE(screen->periodButton(HistoryPeriod::Week)->property("variant").toString(),
                 QStringLiteral("primary"));
        // The button left behind must go back to its outline, so that only one period looks
        // chosen.
        QCOMPARE(screen->periodButton(HistoryPeriod::Today)->property("variant").toString(),
                 QStringLiteral("outline"));
        choose(HistoryPeriod::All);
        QCOMPARE(shownIds(), (QStringList{QString::fromStdString(today.id()),
                                          QString::fromStdString(yesterday.id()),
                                          QString::fromStdString(old.id())}));
        // All three sales are added: 1000 + 1500 + 500 = 3000.
        QCOMPARE(screen->headingLine()->text(),
                 QStringLiteral("3 vente(s) • Total: ") + money(3000));
    }

    // A piece of the reference in capitals, a product name, nothing found; the text survives a
    // change of period.
    void theSearch()
    {
        QVERIFY(shop->logIn("admin"));
        const auto a = addSale(*shop, 1, common::now() - 2s, {{"p1", "Riz parfumé", 2, 500, 1000}});
        const auto b = addSale(*shop, 2, common::now() - 48h, {{"p2", "Huile", 1, 1500, 1500}});
        const auto c = addSale(*shop, 3, common::now() - 240h,
                               {{"p3", "Savon", 1, 200, 200}, {"p1", "Riz parfumé", 1, 500, 500}});
        // A name with a quote and braces: its stored form holds an escape.
        const auto d
            = addSale(*shop, 4, common::now() - 300h, {{"p4", "Jus \"Bissap\" {1L}", 1, 700, 700}});
        open();
        choose(HistoryPeriod::All);
        // The Kelvin sign lower-cases into "k": the database's own folding does not know it.
        const auto e
            = addSale(*shop, 5, common::now() - 310h, {{"p5", "Poids 5\u212A", 1, 900, 900}});
        // The capitals, the quote and the brace are matched against the name as people read it,
        // though the quote is escaped in the stored lines.
        search(QStringLiteral("BISSAP\" {1"));
        QCOMPARE(shownIds(), QStringList{QString::fromStdString(d.id())});
        // The model knows how many lines the found sale has, a number the height of a card depends
        // on.
        QCOMPARE(screen->saleModel()->linesAt(0), 1);
        // This sale was stored after the list had loaded, so the result cannot come from the keys
        // read at that time.
        search(QStringLiteral("5k"));
        QCOMPARE(shownIds(), QStringList{QString::fromStdString(e.id())});

        const QString reference = QString::fromStdString(common::formatReference(b.id()));
        // Takes eight characters from inside the formatted reference, so the match does not depend
        // on how the reference begins.
        search(reference.mid(6, 8));
        QCOMPARE(shownIds(), QStringList{QString::fromStdString(b.id())});
        search(QStringLiteral("riz"));
        QCOMPARE(shownIds(),
                 (QStringList{QString::fromStdString(a.id()), QString::fromStdString(c.id())}));
        // The heading follows the search: 1000 for the first sale and 200 + 500 for the other,
        // whose whole total counts although only one of its lines matches.
        QCOMPARE(screen->headingLine()->text(),
                 QStringLiteral("2 vente(s) • Total: ") + money(1700));
        // The lines' stored form is not searched, only the names and the id.
        search(QStringLiteral("productname"));
        // The word is a key of the JSON in which the lines are stored. Searching that text
        // directly would return every sale.
        QCOMPARE(screen->saleModel()->rowCount(), 0);
        search(QStringLiteral("zzz"));
        QCOMPARE(screen->saleModel()->rowCount(), 0);
        QCOMPARE(screen->emptyText(), QStringLiteral("Aucune vente trouvée"));
        QCOMPARE(screen->headingLine()->text(),
                 QString::fromStdString("0 vente(s) • Total: 0" + kNbsp + "F" + kNnbsp + "CFA"));

        // The period is changed by hand here, because choose() waits for another signal than the
        // one this check needs.
        QSignalSpy loaded(screen.get(), &HistoryScreen::listLoaded);
        QTest::mouseClick(screen->periodButton(HistoryPeriod::Today), Qt::LeftButton);
        QVERIFY(loaded.wait(10000));
        QCOMPARE(screen->searchField()->text(), QStringLiteral("zzz"));
        QCOMPARE(screen->emptyText(), QStringLiteral("Aucune vente trouvée"));
        // With the field cleared, the period alone decides: the sale of 2 seconds ago is the only
        // one of today.
        search(QString());
        QCOMPARE(shownIds(), QStringList{QString::fromStdString(a.id())});
    }

    // Sales made at this till are found by their number, in any case and in part; one pulled
    // from before tills were numbered is found by its id only.
    void theSearchByTheTillsNumber()
    {
        QVERIFY(shop->logIn("admin"));
        const auto product = shop->addProduct("Sucre", 900, 10);
        // Sells through the use case, which is what gives a sale its till number; addSale would
        // leave it without one.
        const auto sell = [&] {
            return shop->services().createSaleUseCase()->execute(
                {.items = {{product.id(), "Sucre", 1, 900, Json(900)}},
                 .paymentMethod = std::string("cash"),
                 .cashierId = shop->user().id,
                 .businessId = std::string(ScreenTestShop::kBusiness)});
        };
        const auto first = sell();
        const auto second = sell();
        shop->services().updateTillUseCase()->execute("Caisse du fond", "C4",
                                                      std::string(ScreenTestShop::kBusiness));
        const auto third = sell();
        // The new code applies to the next sale while the count runs on: two sales under C1, then
        // C4-000003 and not C4-000001.
        QCOMPARE(third.number().valueOr(std::string()), std::string("C4-000003"));
        const auto old = addSale(*shop, 9, common::now() - 48h, {{"p1", "Riz", 1, 500, 500}});
        open();
        choose(HistoryPeriod::All);

        // "1-00000" is part of C1-000001 and C1-000002 but not of C4-000003, where a 4 comes
        // before the dash, and the two are listed newest first. C1-000004 was never given out and
        // finds nothing. The last case uses the final 12 characters of an id, since that sale has
        // no number.
        const struct
        {
            QString text;
            QStringList ids;
        } cases[] = {
            {"C1-000002", {QString::fromStdString(second.id())}},
            {"c1-000001", {QString::fromStdString(first.id())}},
            {"1-00000", {QString::fromStdString(second.id()), QString::fromStdString(first.id())}},
            {"c4-000003", {QString::fromStdString(third.id())}},
            {"C1-000004", {}},
            {QString::fromStdString(old.id()).right(12), {QString::fromStdString(old.id())}},
        };
        for (const auto &searched : cases) {
            search(searched.text);
            QCOMPARE(shownIds(), searched.ids);
        }
    }

    void anEmptyPeriod()
    {
        QVERIFY(shop->logIn("admin"));
        // A sale exists, but 10 days back: the text must speak of the period and not of a search
        // or of a shop without sales.
        addSale(*shop, 1, common::now() - 240h, {{"p1", "Riz", 1, 500, 500}});
        open();
        QCOMPARE(screen->saleModel()->rowCount(), 0);
        QCOMPARE(screen->emptyText(), QStringLiteral("Aucune vente pour cette période"));
        QCOMPARE(screen->headingLine()->text(), QStringLiteral("0 vente(s) • Total: ") + money(0));
    }

    // A card shows the day and the time of its sale: painted into a PDF, a reader finds them.
    void aCardShowsTheTimeOfItsSale()
    {
        QVERIFY(shop->logIn("admin"));
        const common::Instant at = common::startOfLocalDay(common::now()) + 9h + 7min;
        // Before 09:07 that time would still lie ahead, so the present is taken instead and the
        // sale stays within today.
        addSale(*shop, 1, std::min(at, common::now()), {{"p1", "Riz", 1, 500, 500}});
        open();
        QTRY_VERIFY(screen->saleModel()->saleAt(0));
        // Copied, because the model owns the sale and keeps only some of its pages.
        const domain::Sale sale = *screen->saleModel()->saleAt(0);
        const QString file = QDir(shop->downloadDir()).filePath(QStringLiteral("card.pdf"));
        {
            // The block ends the painter first and the writer after it, which completes the file
            // before it is read back.
            QPdfWriter pdf(file);
            // At 96 dots per inch the sizes given in pixels keep about their screen proportions on
            // the page.
            pdf.setResolution(96);
            pdf.setPageSize(QPageSize(QPageSize::A4));
            QPainter painter(&pdf);
            QStyleOptionViewItem option;
            // Font, palette and state come from the list's own viewport, so the delegate paints as
            // it would there.
            option.initFrom(screen->saleList()->viewport());
            option.widget = screen->saleList()->viewport();
            option.rect = QRect(0, 0, 640, SaleCardDelegate::cardHeight(1));
            screen->cardDelegate()->paint(&painter, option, screen->saleModel()->index(0));
        }
        const documents::test::PdfReading card(file.toStdString());
        const std::string when = common::formatDate(*sale.createdAt());
        QVERIFY2(card.find(when).has_value(), when.c_str());
        QVERIFY(card.find("1x Riz").has_value());
    }

    // The card's button copies the receipt without opening the details; a click on the card
    // opens them; Escape, the close control and a click beside the dialog close it.
    void sharingAndTheDetails()
    {
        QVERIFY(shop->logIn("admin"));
        // The business is tied to the user who is logged in, which is how the screen comes to know
        // it.
        shop->services().businessRepository()->save(
            domain::Business{.id = "b1", .name = "Chez Fatou", .userId = shop->user().id});
        const auto sale = addSale(*shop, 1, common::now() - 2s,
                                  {{"p1", "Riz", 2, 500, 1000}, {"p2", "Savon", 1, 250, 250}},
                                  "mobile-money", std::string("0700000001"));
        open();
        QVERIFY(screen->business());
        // Emptied before each copy, so that text from an earlier one cannot satisfy the check.
        QApplication::clipboard()->clear();
        clickCard(0, true);
        const QString receipt = QString::fromStdString(receiptText(sale, screen->business()));
        QTRY_COMPARE(QApplication::clipboard()->text(), receipt);
        QVERIFY(receipt.startsWith(QStringLiteral("Chez Fatou\n\n========== REÇU ==========\n")));
        QVERIFY(receipt.contains(QStringLiteral("\nNuméro: 0700000001\n")));
        QCOMPARE(shop->toastText(QStringLiteral("Reçu copié")),
                 QStringLiteral("Le reçu a été copié dans le presse-papiers"));
        // The button lies within the card, so the same click must not also count as a click on the
        // card.
        QVERIFY(!screen->detailsDialog()->isVisible());

        SaleDetailsDialog *details = screen->detailsDialog();
        clickCard(0, false);
        QTRY_VERIFY(details->isVisible());
        // Each text of the dialog is one entry and is compared whole: "Riz" must stand alone and
        // not just occur within another text. The total is 1000 + 250 = 1250.
        const QStringList texts = details->texts();
        const QString reference = QString::fromStdString(common::formatReference(sale.id()));
        for (const QString &expected :
             {QStringLiteral("Détails de la vente"),
              QString::fromStdString(common::formatDate(*sale.createdAt())),
              QStringLiteral("Transaction #") + reference, QStringLiteral("Articles"),
              QStringLiteral("Riz"), QStringLiteral("2 x ") + money(500), money(1000),
              QStringLiteral("Total"), money(1250), QStringLiteral("Mobile Money - 0700000001")})
            QVERIFY2(texts.contains(expected), qPrintable(expected + " in " + texts.join("|")));
        // The key goes to a button inside the dialog and still closes it, so closing does not
        // depend on which control has the focus.
        QTest::keyClick(details->shareButton(), Qt::Key_Escape);
        QVERIFY(!details->isVisible());
        // Closing also lets go of the sale, so the dialog holds none while it is hidden.
        QVERIFY(!details->sale());

        clickCard(0, false);
        QTRY_VERIFY(details->isVisible());
        // The point lies in the corner of the dialog's widget, outside the panel with the details,
        // and counts as a click beside it.
        QTest::mouseClick(details, Qt::LeftButton, Qt::NoModifier, QPoint(3, 3));
        QVERIFY(!details->isVisible());
        QVERIFY(!details->sale());
        clickCard(0, false);
        QTRY_VERIFY(details->isVisible());
        QApplication::clipboard()->clear();
        QTest::mouseClick(details->shareButton(), Qt::LeftButton);
        QTRY_COMPARE(QApplication::clipboard()->text(), receipt);
        QTest::mouseClick(details->closeButton(), Qt::LeftButton);
        QVERIFY(!details->isVisible());
    }

    // A Mobile Money sale made at the point of sale carries no number: none in the details,
    // no "Numéro:" line in the receipt.
    void aMobileMoneySaleFromThePointOfSale()
    {
        QVERIFY(shop->logIn("admin"));
        const auto product = shop->addProduct("Sucre", 900, 10);
        shop->services().createSaleUseCase()->execute(
            {.items = {{product.id(), "Sucre", 2, 900, Json(1800)}},
             .paymentMethod = std::string("mobile-money"),
             .cashierId = shop->user().id,
             .businessId = std::string(ScreenTestShop::kBusiness)});
        open();
        QCOMPARE(screen->saleModel()->rowCount(), 1);
        clickCard(0, false);
        QTRY_VERIFY(screen->detailsDialog()->isVisible());
        const QStringList texts = screen->detailsDialog()->texts();
        QVERIFY(texts.contains(QStringLiteral("Mobile Money")));
        // The label and the number form one text, "Mobile Money - …", so no entry may begin with
        // the dash form when there is no number.
        QVERIFY(std::none_of(texts.begin(), texts.end(), [](const QString &t) {
            return t.startsWith(QStringLiteral("Mobile Money -"));
        }));
        QApplication::clipboard()->clear();
        QTest::mouseClick(screen->detailsDialog()->shareButton(), Qt::LeftButton);
        // The copied text is awaited first: an empty clipboard would not contain "Numéro:" either,
        // and the next check would then prove nothing.
        QTRY_VERIFY(!QApplication::clipboard()->text().isEmpty());
        QVERIFY(!QApplication::clipboard()->text().contains(QStringLiteral("Numéro:")));
        QTest::mouseClick(screen->detailsDialog()->closeButton(), Qt::LeftButton);

        // The number typed at payment, which the point of sale keeps as the customer's phone.
        const auto withNumber = shop->services().createSaleUseCase()->execute(
            {.items = {{product.id(), "Sucre", 1, 900, Json(900)}},
             .paymentMethod = std::string("mobile-money"),
             .customerPhone = std::string("0700000002"),
             .cashierId = shop->user().id,
             .businessId = std::string(ScreenTestShop::kBusiness)});
        // Builds a new screen, which reads both sales from the start.
        open();
        QTRY_COMPARE(screen->saleModel()->rowCount(), 2);
        clickCard(0, false);
        QTRY_VERIFY(screen->detailsDialog()->isVisible());
        // The newest sale is in the first row, so the click opened the one with the phone number.
        QCOMPARE(screen->detailsDialog()->sale()->id(), withNumber.id());
        QVERIFY(
            screen->detailsDialog()->texts().contains(QStringLiteral("Mobile Money - 0700000002")));
        QApplication::clipboard()->clear();
        QTest::mouseClick(screen->detailsDialog()->shareButton(), Qt::LeftButton);
        QTRY_VERIFY(QApplication::clipboard()->text().contains(
            QStringLiteral("\nPaiement: Mobile Money\nNuméro: 0700000002\n")));
    }

    // A cashier without the revenue right sees the count alone and no report; the business
    // belongs to the administrator, so the receipts carry no header.
    void aCashier()
    {
        // The administrator logs in first only to own the business; the second login changes
        // shop->user(), and so the owner of the sale and the user of the screen.
        QVERIFY(shop->logIn("admin"));
        shop->services().businessRepository()->save(
            domain::Business{.id = "b1", .name = "Chez Fatou", .userId = shop->user().id});
        QVERIFY(shop->logIn("cashier"));
        addSale(*shop, 1, common::now() - 2s, {{"p1", "Riz", 2, 500, 1000}});
        open();
        QVERIFY(!screen->canViewRevenue());
        QCOMPARE(screen->headingLine()->text(), QStringLiteral("1 vente(s)"));
        // isHidden() tells whether the button itself was hidden, whatever the state of its
        // parents.
        QVERIFY(screen->reportButton()->isHidden());
        QVERIFY(!screen->workbookButton()->isHidden());
        QVERIFY(!screen->business());
        QApplication::clipboard()->clear();
        clickCard(0, true);
        // With no business the receipt begins at its title line, with no blank line before it.
        QTRY_VERIFY(QApplication::clipboard()->text().startsWith(
            QStringLiteral("========== REÇU ==========\n")));

        // The cashier's workbook leaves out the profit that cashier may not see.
        exportAndWait([&] { QTest::mouseClick(screen->workbookButton(), Qt::LeftButton); });
        const auto books = downloads("ventes-");
        QCOMPARE(books.size(), std::size_t(1));
        const Json header = documents::test::readWorkbook(books.front())["sheets"][0]["rows"][0];
        // Eight columns, the last being the sale's total: the check on the final heading shows
        // that no profit column follows it.
        QCOMPARE(header.size(), std::size_t(8));
        QCOMPARE(header[7]["s"].get<std::string>(), std::string("Total Vente"));
    }

    // The four exports, read back with the real readers: over the visible sales, the report
    // beginning 365 days back under "Tout".
    void theExports()
    {
        QVERIFY(shop->logIn("admin"));
        shop->services().businessRepository()->save(
            domain::Business{.id = "b1", .name = "Boutique Awa", .userId = shop->user().id});
        shop->addProduct("Riz", 500, 10, "Autre", 300);
        addSale(*shop, 1, common::now() - 2s, {{"p1", "Riz", 2, 500, 1000}});
        addSale(*shop, 2, common::now() - 48h, {{"p2", "Huile", 1, 1500, 1500}});
        // 400 days back, so this sale is listed under All but lies before the first day of the
        // report.
        addSale(*shop, 3, common::now() - 24 * 400h, {{"p1", "Riz", 1, 500, 500}});
        open();
        choose(HistoryPeriod::All);

        QCOMPARE(exportAndWait([&] { QTest::mouseClick(screen->reportButton(), Qt::LeftButton); }),
                 QString());
        QCOMPARE(shop->toastText(QStringLiteral("Export réussi")),
                 QStringLiteral("Le rapport PDF a été téléchargé"));
        const auto reports = downloads("rapport-ventes-");
        QCOMPARE(reports.size(), std::size_t(1));
        const documents::test::PdfReading report(reports.front());
        // Computed as 365 days before now, the same distance that the report's start has for All.
        const std::string yearAgo = common::formatDateShort(common::now() - 24 * 365h);
        QVERIFY2(report.find("Période: " + yearAgo).has_value(), yearAgo.c_str());
        QVERIFY(report.find("Boutique Awa").has_value());

        search(QStringLiteral("riz"));
        // Both exports announce themselves with the same title, so the earlier toast is removed:
        // it could otherwise be taken for this one.
        shop->forgetToasts();
        exportAndWait([&] { QTest::mouseClick(screen->workbookButton(), Qt::LeftButton); });
        QCOMPARE(shop->toastText(QStringLiteral("Export réussi")),
                 QStringLiteral("Le fichier Excel a été téléchargé"));
        const auto books = downloads("ventes-");
        QCOMPARE(books.size(), std::size_t(1));
        const Json book = documents::test::readWorkbook(books.front());
        QCOMPARE(book["sheets"][0]["name"].get<std::string>(), std::string("Ventes"));
        // The heading row and the two sales the search shows.
        QCOMPARE(book["sheets"][0]["rows"].size(), std::size_t(3));

        // The search for "riz" is still active, so the first row is the sale of 2 seconds ago.
        clickCard(0, false);
        QTRY_VERIFY(screen->detailsDialog()->isVisible());
        exportAndWait(
            [&] { QTest::mouseClick(screen->detailsDialog()->pdfButton(), Qt::LeftButton); });
        QCOMPARE(shop->toastText(QStringLiteral("Reçu exporté")),
                 QStringLiteral("Le reçu PDF a été téléchargé"));
        const auto receipts = downloads("recu-");
        QCOMPARE(receipts.size(), std::size_t(1));
        QVERIFY(documents::test::PdfReading(receipts.front()).find("Boutique Awa").has_value());

        shop->forgetToasts();
        exportAndWait(
            [&] { QTest::mouseClick(screen->detailsDialog()->excelButton(), Qt::LeftButton); });
        QCOMPARE(shop->toastText(QStringLiteral("Export réussi")),
                 QStringLiteral("Le détail de la vente a été exporté en Excel"));
        const auto details = downloads("vente-");
        QCOMPARE(details.size(), std::size_t(1));
        QVERIFY(documents::test::readWorkbook(details.front())["sheets"].size() > 0);
    }

    // An export that cannot be written says so and leaves nothing behind.
    void aFailedExport()
    {
        QVERIFY(shop->logIn("admin"));
        addSale(*shop, 1, common::now() - 2s, {{"p1", "Riz", 2, 500, 1000}});
        open();
        // The download folder is a file: nothing can be written into it.
        QVERIFY(shop->blockDownloads());
        exportAndWait([&] { QTest::mouseClick(screen->workbookButton(), Qt::LeftButton); });
        QCOMPARE(shop->toast(QStringLiteral("Erreur"))->variant, ToastVariant::Destructive);
        QCOMPARE(shop->toastText(QStringLiteral("Erreur")),
                 QStringLiteral("Impossible d'exporter le fichier"));
        // The failure must not come together with a success message.
        QVERIFY(!shop->toast(QStringLiteral("Export réussi")));
        const QFileInfo blocker(shop->downloadDir());
        QVERIFY(blocker.isFile());
        QCOMPARE(blocker.size(), 0);
        // The parent folder holds the blocking file and nothing else, hidden entries included, so
        // no partial or temporary file was left beside it. The file itself is still empty.
        QCOMPARE(blocker.dir().entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden),
                 QStringList{blocker.fileName()});
    }

    // A list longer than a page: the keys extend the first page read, pages are read as
    // they are needed and only a few are kept; equal times put the later sale first; a sale
    // deleted since stays out.
    void aLongListIsReadByPages()
    {
        QVERIFY(shop->logIn("admin"));
        // Two sales share each second, since n / 2 gives 30 for both 60 and 61. The order within a
        // pair is therefore decided by something other than the time.
        const common::Instant base = common::now() - 1h;
        for (int n = 0; n < 64; ++n)
            addSale(*shop, n, base + std::chrono::seconds(n / 2), {{"p1", "Riz", 1, 100, 100}});
        // Deleted by an older version, past the guard that keeps sales.
        shop->services().database().execute("DROP TRIGGER sales_never_updated");
        // Sale 63, the newest, is marked as deleted, so 63 of the 64 remain, and sale 62 has its
        // second to itself.
        shop->services().database().execute("UPDATE sales SET is_deleted = TRUE WHERE id = ?",
                                            {saleId(63)});
        open();
        choose(HistoryPeriod::All);
        // The first page shows before the keys extend it to the whole list.
        QVERIFY(screen->saleModel()->keysKnown());
        QCOMPARE(screen->saleModel()->rowCount(), 63);
        QCOMPARE(screen->headingLine()->text(),
                 QStringLiteral("63 vente(s) • Total: ") + money(6300));

        auto repository = shop->services().saleRepository();
        const auto all
            = repository->findKeys(ScreenTestShop::kBusiness, std::nullopt, std::nullopt);
        QCOMPARE(all.size(), std::size_t(63));
        // A second model with small limits, so that reading 63 rows has to drop pages along the
        // way. The last argument is the number of pages it may keep, as checked at every row.
        SaleListModel model(repository, nullptr, 5, 3);
        model.setKeys(all, {});
        QStringList order;
        for (int row = 0; row < model.rowCount(); ++row) {
            QTRY_VERIFY(model.saleAt(row) != nullptr);
            // The sale is fetched again for each use: a pointer kept from an earlier row may
            // belong to a page dropped since.
            order << QString::fromStdString(model.saleAt(row)->id());
            QVERIFY(model.keptPages() <= 3);
        }
        QStringList expected;
        // From 62 down to 0: within a pair the sale stored later comes first, 61 before 60.
        for (int n = 62; n >= 0; --n)
            expected << QString::fromStdString(saleId(n));
        QCOMPARE(order, expected);
        QCOMPARE(model.linesAt(10), 1);
    }

    // Rows the repository cannot read as sales are in no list: neither a card, nor a count or
    // an amount in the heading, with or without a search.
    void damagedRowsAreNeitherCardsNorCounted()
    {
        QVERIFY(shop->logIn("admin"));
        const common::Instant base = common::now() - 1h;
        for (int n = 0; n < 5; ++n)
            addSale(*shop, n, base + std::chrono::minutes(n), {{"p1", "Riz", 1, 100, 100}});
        // Three kinds of damage: a total of 9999 against lines worth 100, JSON cut off before its
        // end, and a sale without lines whose total of 0 does agree with them. Sales 0 and 4 are
        // left alone, at both ends of the list.
        const std::pair<const char *, storage::DbParams> damages[] = {
            {"UPDATE sales SET total = 9999 WHERE id = ?", {saleId(1)}},
            {"UPDATE sales SET items = '[{\"productName\": \"Riz\"' WHERE id = ?", {saleId(2)}},
            {"UPDATE sales SET items = '[]', total = 0 WHERE id = ?", {saleId(3)}},
        };
        // Damaged past the guard that keeps sales, as a bad disk damages rows.
        shop->services().database().execute("DROP TRIGGER sales_never_updated");
        for (const auto &[sql, params] : damages)
            shop->services().database().execute(sql, params);
        open();
        choose(HistoryPeriod::All);
        const QStringList readable{QString::fromStdString(saleId(4)),
                                   QString::fromStdString(saleId(0))};
        QCOMPARE(shownIds(), readable);
        // Two readable sales of 100 each. The 9999 must not reach the total even though it is what
        // the row holds.
        QCOMPARE(screen->headingLine()->text(),
                 QStringLiteral("2 vente(s) • Total: ") + money(200));
        // The search goes through the names in the stored lines, so the row with broken JSON is
        // met again on this path.
        search(QStringLiteral("riz"));
        QCOMPARE(shownIds(), readable);
        QCOMPARE(screen->headingLine()->text(),
                 QStringLiteral("2 vente(s) • Total: ") + money(200));
    }

    // A list longer than one statement reads (20 000 rows) comes whole and in order, equal
    // times across the cut included, with and without a matcher.
    void theKeysOfAListLongerThanOneRead()
    {
        QVERIFY(shop->logIn("admin"));
        // Ten more than one statement reads, so a second one is needed for the rest.
        constexpr int kSales = 20'010;
        const common::Instant base = common::now() - 100h;
        auto repository = shop->services().saleRepository();
        // One transaction around all the saves spares a commit for each of the 20 010 sales.
        shop->services().database().transaction([&] {
            // Seven sales share each second. Read from the newest, the first 20 000 end at n = 10
            // and the rest begins at n = 9, both one second after the base, so the cut falls among
            // equal times.
            for (int n = 0; n < kSales; ++n)
                addSale(*shop, n, base + std::chrono::seconds(n / 7),
                        {{"p1", n % 2 ? "Riz" : "Huile", 1, 100, 100}});
        });
        const auto keys
            = repository->findKeys(ScreenTestShop::kBusiness, std::nullopt, std::nullopt);
        QCOMPARE(keys.size(), std::size_t(kSales));
        // Stored in time order: the keys come back newest first, one each.
        for (std::size_t i = 1; i < keys.size(); ++i)
            QVERIFY(keys[i - 1].key > keys[i].key);
        const ui::SaleSearch rice(QStringLiteral("riz"));
        domain::SaleSummary matched;
        // The matcher decides on each sale from its id and names, and the summary is filled during
        // the same reading. The hint comes from the search itself. Only odd n are "Riz": 10 005
        // sales, worth 1 000 500 in all.
        const auto found = repository->findKeys(
            ScreenTestShop::kBusiness, std::nullopt, std::nullopt,
            [&](std::string_view id, const std::vector<std::string_view> &names) {
                return rice.matches(id, names);
            },
            &matched, rice.hint());
        QCOMPARE(found.size(), std::size_t(kSales / 2));
        QCOMPARE(matched.count, std::int64_t(kSales / 2));
        QCOMPARE(matched.total, 100.0 * (kSales / 2));
    }

    // The home card's route opens the screen in the frame; its arrow leads home.
    void theRoute()
    {
        // This test runs the whole window over a data folder of its own, so the shop prepared by
        // init() is released first, the screen before it.
        screen.reset();
        shop.reset();
        testing::DataFolder folder;
        const domain::Cashier awa = folder.createAccount("awa", "secret1", true, "bus_1");
        folder.storeSession(awa);
        // Declared after the folder, so the window is destroyed before the data it uses.
        testing::Window w(folder);
        w.open(QStringLiteral("/history"));
        HistoryScreen *history = nullptr;
        // The cast gives null as long as another screen is current, so the loop waits for the
        // history screen to be in place and then for its first list.
        QTRY_VERIFY((history = qobject_cast<HistoryScreen *>(w.window->router()->currentScreen()))
                    && history->isLoaded());
        QCOMPARE(history->headingLine()->text(), QStringLiteral("0 vente(s) • Total: ") + money(0));
        QTest::mouseClick(history->findChild<QToolButton *>(QStringLiteral("BackButton")),
                          Qt::LeftButton);
        QTRY_COMPARE(w.route(), QStringLiteral("/"));
        // The screen has been left, and the frame may no longer keep it, so the pointer is not
        // used past this point.
        history = nullptr;
        shop = std::make_unique<ScreenTestShop>();
    }
};

// Needs a full QApplication, for the widgets, the clipboard and the theme applied in
// initTestCase().
QTEST_MAIN(HistoryScreenTest)
#include "HistoryScreenTest.moc"
