/*
 * Drives the till screen with key and mouse events, from a barcode scan to the printed receipt,
 * and checks the cart, the toasts, the stored sale and the bytes sent to the printer. A test fills
 * a new shop with products and then calls open(), which builds the screen over that shop's
 * services and waits for its catalogue. Scans, sales and prints finish once the event loop has
 * run, so their results are awaited by polling or by a signal spy, not read right after the key.
 * The screen borrows the shop's services, so the shop has to outlive it.
 */
#include "PrintListener.h"
#include "ScreenTestShop.h"

#include "app/Shop.h"
#include "documents/PrinterTarget.h"
#include "domain/SaleRepository.h"
#include "storage/LocalStorage.h"
#include "ui/screens/pos/CartView.h"
#include "ui/screens/pos/PaymentDialog.h"
#include "ui/screens/pos/PosScanner.h"
#include "ui/screens/pos/PosScreen.h"
#include "ui/screens/products/ProductListModel.h"
#include "ui/widgets/CardGridView.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace tilva;
using namespace tilva::ui;
using tilva::ui::test::ScreenTestShop;

namespace {

using Listener = tilva::testing::PrintListener;

// Stores the printer choice as text under the key PrinterChoice defines, on 58 mm paper. Calling
// it again replaces the choice for the next print, with the same screen still open: the receipt
// test goes from a printer that answers to one that refuses that way.
void choosePrinter(ScreenTestShop &shop, const std::string &uri)
{
    shop.services().localStorage().setItem(
        documents::PrinterChoice::kStorageKey,
        documents::PrinterChoice{documents::PrinterTarget::parse(uri), documents::RollWidth::Mm58}
            .toStoredText());
}

// What a scanner does: the code's keys and Enter (Return, or the keypad's), at once.
void scan(QWidget *target, const QString &code, bool keypad = false)
{
    // keyClicks adds no delay between keys, so the code arrives as a burst. A count goes in front
    // with a star: "3*6112" asks for three of product 6112.
    QTest::keyClicks(target, code);
    // The two Enter keys are different Qt key codes, and the keypad's also carries a modifier, so
    // code that handles one does not handle the other by itself.
    if (keypad)
        QTest::keyClick(target, Qt::Key_Enter, Qt::KeypadModifier);
    else
        QTest::keyClick(target, Qt::Key_Return);
}

} // namespace

// Qt Test runs all the slots on a single object, so the members outlive a test: init() and
// cleanup() give each one a new shop, and open() a new screen.
class PosCounterTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<ScreenTestShop> shop;
    // Declared after the shop, so it is also destroyed before it if cleanup() has not run.
    std::unique_ptr<PosScreen> screen;

    // Call it after the products are added: the catalogue is loaded when the screen opens, and the
    // wait below is over at the first load.
    void open()
    {
        screen = std::make_unique<PosScreen>(shop->services(), shop->toasts());
        screen->setUser(shop->user());
        screen->resize(1200, 800);
        screen->show();
        QVERIFY(QTest::qWaitForWindowExposed(screen.get()));
        // The load is asynchronous. Without this wait a test could read the product model or scan
        // a code before there is a catalogue to look in.
        QTRY_VERIFY(screen->catalogueLoads() > 0);
        // The screen puts the focus in the search by itself, which is what lets a cashier scan
        // without a click.
        QTRY_COMPARE(QApplication::focusWidget(), screen->searchField());
    }

    // Name and quantity of the lines in cart order, so that one comparison checks the contents and
    // the order together.
    std::vector<std::pair<std::string, double>> cartLines() const
    {
        std::vector<std::pair<std::string, double>> lines;
        for (const domain::SaleLine &line : screen->cart().lines())
            lines.emplace_back(line.productName, line.quantity);
        return lines;
    }

    // The scanner's clock, set by the test: keys typed at one instant are a burst, keys
    // further apart than a burst's gap are a person's.
    std::int64_t clockMs = 0;

    // Call it after open(), as the scanner is found among the screen's children. From then on time
    // moves only when a test adds to clockMs, and a slow machine cannot turn a burst into separate
    // keys.
    void useTestClock()
    {
        clockMs = 1000;
        auto *scanner = screen->findChild<PosScanner *>();
        QVERIFY(scanner);
        // The lambda reads the field at each call, so a later clockMs += 500 is seen without
        // setting the clock again. It captures this, which is sound since the screen that owns the
        // scanner is gone before the test object.
        scanner->setClock([this] { return clockMs; });
    }

    // Gives 0 for a product not in the cart, so a test can poll it while the scan that adds the
    // line is still under way.
    double quantityOf(const std::string &name) const
    {
        for (const domain::SaleLine &line : screen->cart().lines())
            if (line.productName == name)
                return line.quantity;
        return 0;
    }

    // Takes the cart through the payment dialog with the mouse, leaving the payment method as the
    // dialog opens with it. Returns once the sale is recorded, so the caller can look at the toast
    // and the repository at once. The cart must have a line beforehand.
    void sellTheCart()
    {
        QTest::mouseClick(screen->checkoutButton(), Qt::LeftButton);
        PaymentDialog *dialog = screen->paymentDialog();
        QTRY_VERIFY(dialog->isVisible());
        // Made before the confirming click: a spy knows only the signals sent after its
        // construction.
        QSignalSpy recorded(screen.get(), &PosScreen::saleRecorded);
        QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton);
        QVERIFY(recorded.wait(10000));
    }

private slots:
    // Logs a cashier in before any screen exists, because open() hands shop->user() to the screen.
    void init()
    {
        shop = std::make_unique<ScreenTestShop>();
        QVERIFY(shop->logIn("cashier"));
    }

    void cleanup()
    {
        // The order matters: the screen holds references to the shop's services and toasts, and
        // would be left with dangling ones if the shop went first.
        screen.reset();
        shop.reset();
    }

    // The scanner types into the search, which has the focus: each code lands in the cart in
    // the order scanned, the field is emptied for the next, an unknown code stays as the filter.
    void scansIntoTheSearchLandInOrder()
    {
        // The arguments after the name are the price and the stock; the last is the barcode. Pain
        // has a stock of 2 so that the scan of three below meets the limit.
        shop->addProduct("Lait", 600, 10, "Frais", 0, "6111");
        shop->addProduct("Pain", 250, 2, "Boulangerie", 0, "6112");
        shop->addProduct("Sucre", 900, 10, "Epicerie", 0, "6113");
        shop->addProduct("Ailleurs", 100, 5, "Autre", 0, "");
        open();
        QLineEdit *search = screen->searchField();
        // Four scans are sent without waiting in between, so later ones arrive while earlier ones
        // may be pending. That is what puts the order to the test.
        scan(search, "6113");
        scan(search, "3*6112");
        scan(search, "6111", true);
        scan(search, "6113");
        // Zero pending scans means that the whole queue has been applied; the cart is compared
        // only then.
        QTRY_COMPARE(screen->pendingScans(), 0);
        const std::vector<std::pair<std::string, double>> expected
            = {{"Sucre", 2}, {"Pain", 2}, {"Lait", 1}};
        // Sucre is scanned first and last: its second scan raises the first line to 2 instead of
        // adding a line at the end. Pain was asked for 3 and gets the 2 in stock, with a warning.
        QCOMPARE(cartLines(), expected);
        QCOMPARE(shop->toastText("Stock insuffisant"),
                 QStringLiteral("Stock disponible pour Pain: 2"));
        QCOMPARE(search->text(), QString());

        scan(search, "0000");
        QTRY_COMPARE(screen->pendingScans(), 0);
        QCOMPARE(shop->toastText("Code-barres inconnu"), QStringLiteral("0000"));
        QCOMPARE(search->text(), QStringLiteral("0000"));
        QVERIFY(screen->showsNoProductCard());
        QCOMPARE(cartLines(), expected);
    }

    // After a click on a card the focus is on the grid: the next scan is caught there, and its
    // Enter does not add the card in focus a second time.
    void aBurstAnywhereOnTheScreenIsAScan()
    {
        // Kept to check that Lait is the card at row 0, the one about to be clicked.
        const domain::Product lait = shop->addProduct("Lait", 600, 10, "Frais", 0, "6111");
        shop->addProduct("Pain", 250, 9, "Boulangerie", 0, "6112");
        open();
        CardGridView *grid = screen->productGrid();
        const QModelIndex first = screen->productModel()->index(0);
        QCOMPARE(screen->productModel()->productAt(0)->id(), lait.id());
        // The click goes to the viewport because an item view receives its mouse events there, and
        // visualRect() is in viewport coordinates.
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(first).center());
        grid->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), grid);

        QSignalSpy applied(screen.get(), &PosScreen::scanApplied);
        // Lait is still the current card here. Were the Enter to reach the grid as well, Lait
        // would go to 2; the expected cart keeps it at 1 beside the 2 Pain of the scan.
        scan(grid, "2*6112", true);
        QVERIFY(applied.wait(5000));
        const std::vector<std::pair<std::string, double>> expected = {{"Lait", 1}, {"Pain", 2}};
        QCOMPARE(cartLines(), expected);
        QCOMPARE(screen->searchField()->text(), QString());
    }

    // Enter in the search: the product of that barcode, else the only card shown, else the
    // highlighted card; "Code-barres inconnu" only for a text that reads as a code.
    void enterInTheSearchAddsWhatItShows_data()
    {
        // The column names must match the QFETCH names of the test below. An empty "added" stands
        // for a cart left empty.
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("highlightFirst");
        QTest::addColumn<QString>("added");
        QTest::addColumn<bool>("toldUnknown");
        QTest::addColumn<QString>("searchAfter");
        QTest::newRow("a barcode") << "6112" << false << "Riz blanc" << false << "";
        QTest::newRow("a name, one card") << "sucre" << false << "Sucre" << false << "";
        // The count is taken off before the search: nothing is added, although Sucre exists, and
        // the field is left with "sucre" alone.
        QTest::newRow("a count and a name") << "2*sucre" << false << "" << true << "sucre";
        QTest::newRow("a name, two cards") << "riz" << false << "" << false << "riz";
        QTest::newRow("a name, two cards, one highlighted")
            << "riz" << true << "Riz blanc" << false << "";
        QTest::newRow("unknown digits") << "9999" << false << "" << true << "9999";
        QTest::newRow("words matching nothing") << "xyz" << false << "" << true << "xyz";
    }

    void enterInTheSearchAddsWhatItShows()
    {
        QFETCH(QString, typed);
        QFETCH(bool, highlightFirst);
        QFETCH(QString, added);
        QFETCH(bool, toldUnknown);
        QFETCH(QString, searchAfter);
        shop->addProduct("Riz parfumé", 4500, 10, "Céréales", 0, "6111");
        shop->addProduct("Riz blanc", 4000, 10, "Céréales", 0, "6112");
        shop->addProduct("Sucre", 900, 10, "Epicerie", 0, "6113");
        open();
        QLineEdit *search = screen->searchField();
        QTest::keyClicks(search, typed);
        if (highlightFirst) {
            // Done after the typing, so that row 0 is a row of the filtered list. The check that
            // follows makes sure it is Riz blanc, although Riz parfumé was added to the shop
            // first.
            screen->productGrid()->setCurrentIndex(screen->productModel()->index(0));
            QCOMPARE(screen->productModel()->productAt(0)->name(), added.toStdString());
        }
        QSignalSpy applied(screen.get(), &PosScreen::scanApplied);
        QTest::keyClick(search, Qt::Key_Return);
        // scanApplied is also sent when nothing is added, which lets the rows with an empty result
        // wait on the same signal.
        QVERIFY(applied.wait(5000));
        QStringList names;
        for (const domain::SaleLine &line : screen->cart().lines())
            names << QString::fromStdString(line.productName);
        QCOMPARE(names, added.isEmpty() ? QStringList() : QStringList{added});
        QCOMPARE(shop->toast("Code-barres inconnu").has_value(), toldUnknown);
        QCOMPARE(search->text(), searchAfter);
    }

    // Keys typed where no text is edited reach the focused widget once they are known not to
    // be a scan: the cart's + and -, a card's first letter. A burst ended by Enter still scans.
    void typedKeysReachTheCartAndTheCardsAndABurstStillScans()
    {
        shop->addProduct("Lait", 600, 3, "Frais", 0, "6111");
        shop->addProduct("Pain", 250, 9, "Boulangerie", 0, "6112");
        open();
        useTestClock();
        // The clock stands still at 1000 during this scan, so its keys count as one burst.
        scan(screen->searchField(), "6111");
        QTRY_COMPARE(quantityOf("Lait"), 1.0);

        CartView *cart = screen->cartView();
        // Tab is sent to whichever widget has the focus at that moment. The limit of 10 ends the
        // loop if the cart is never reached, and the comparison after it then fails.
        for (int i = 0; i < 10 && QApplication::focusWidget() != cart; ++i)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(cart));
        // Plus and minus act on a line, so one has to be current before they are typed.
        QTRY_VERIFY(cart->currentIndex().isValid());

        // Both at one instant: held as a possible burst, then handed on together.
        QTest::keyClick(cart, Qt::Key_Plus);
        QTest::keyClick(cart, Qt::Key_Plus);
        // 1 from the scan and 2 from the keys make 3, the whole stock of Lait: neither key was
        // lost while held.
        QTRY_COMPARE(quantityOf("Lait"), 3.0);
        // A person's pace: each key goes on as the next one comes.
        clockMs += 500;
        QTest::keyClick(cart, Qt::Key_Minus);
        clockMs += 500;
        QTest::keyClick(cart, Qt::Key_Plus);
        // 3, then 2, then 3 again. The quantity never passes the stock on the way, hence no
        // warning yet.
        QTRY_COMPARE(quantityOf("Lait"), 3.0);
        QVERIFY(!shop->toast("Stock insuffisant"));
        clockMs += 500;
        // This plus asks for a fourth Lait out of 3: the warning appears and the line stays at 3.
        QTest::keyClick(cart, Qt::Key_Plus);
        QTRY_VERIFY(shop->toast("Stock insuffisant"));
        QCOMPARE(quantityOf("Lait"), 3.0);

        QSignalSpy applied(screen.get(), &PosScreen::scanApplied);
        // Sets the scan apart from the plus typed before it, which would otherwise share its
        // instant and could be taken as part of the code.
        clockMs += 500;
        scan(cart, "6112");
        QVERIFY(applied.wait(5000));
        QCOMPARE(quantityOf("Pain"), 1.0);
        QCOMPARE(quantityOf("Lait"), 3.0);

        CardGridView *grid = screen->productGrid();
        grid->setFocus(Qt::TabFocusReason);
        grid->setCurrentIndex(screen->productModel()->index(0));
        clockMs += 500;
        // A lone letter, with no Enter behind it, is handed to the grid, whose keyboard search
        // moves from Lait at row 0 to Pain at row 1.
        QTest::keyClick(grid, Qt::Key_P);
        QTRY_COMPARE(grid->currentIndex().row(), 1);
        QCOMPARE(screen->productModel()->productAt(1)->name(), std::string("Pain"));
    }

    // Takes one sale from scan to record without the mouse, and checks that the tooltips name the
    // keys that work.
    void theTillWorksFromTheKeyboard()
    {
        shop->addProduct("Lait", 600, 10, "Frais", 0, "6111");
        open();
        QCOMPARE(screen->searchField()->toolTip(), QStringLiteral("Rechercher un produit (F2)"));
        QCOMPARE(screen->checkoutButton()->toolTip(), QStringLiteral("Finaliser la vente (F4)"));
        scan(screen->searchField(), "6111");
        QTRY_COMPARE(screen->cart().lineCount(), 1);

        screen->productGrid()->setFocus();
        QTest::keyClick(screen->productGrid(), Qt::Key_F2);
        QCOMPARE(QApplication::focusWidget(), screen->searchField());
        QTest::keyClick(screen->searchField(), Qt::Key_F4);
        PaymentDialog *dialog = screen->paymentDialog();
        QTRY_VERIFY(dialog->isVisible());

        // Cash comes last, so F5 is pressed while the card is selected and has to change the
        // method. The sale is then confirmed in cash.
        const struct
        {
            Qt::Key key;
            const char *method;
            const char *tip;
        } methods[] = {{Qt::Key_F6, "mobile-money", "Mobile Money (F6)"},
                       {Qt::Key_F7, "card", "Carte (F7)"},
                       {Qt::Key_F5, "cash", "Espèces (F5)"}};
        // A visible dialog may not have the focus yet, and focusWidget() is null while no widget
        // has it; the keys below need a target inside the dialog.
        QTRY_VERIFY(QApplication::focusWidget() && QApplication::focusWidget()->window() == dialog);
        for (const auto &m : methods) {
            // Read again for each key, as choosing a method may move the focus.
            QWidget *focus = QApplication::focusWidget();
            QTest::keyClick(focus, m.key);
            QCOMPARE(dialog->method(), std::string(m.method));
            QCOMPARE(dialog->methodButton(m.method)->toolTip(), QString::fromUtf8(m.tip));
        }
        // F4 and F2 belong to the screen: inside the dialog they do nothing.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F2);
        QVERIFY(QApplication::focusWidget()->window() == dialog);

        QSignalSpy recorded(screen.get(), &PosScreen::saleRecorded);
        // Return inside the dialog confirms the payment.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QVERIFY(recorded.wait(10000));
        QCOMPARE(shop->services().saleRepository()->findAll(ScreenTestShop::kBusiness).size(),
                 std::size_t(1));
    }

    // The success toast offers the receipt; Ctrl+P prints it again. A print that fails says
    // why and leaves the sale recorded.
    void theReceiptPrintsAfterTheSaleAndAFailureKeepsIt()
    {
        shop->addProduct("Riz parfumé", 4500, 10, "Céréales", 0, "6111");
        open();
        Listener listener;
        // The listener takes the printer's place on a local port chosen at run time, so the
        // address is built from serverPort().
        choosePrinter(*shop, "tcp://127.0.0.1:" + std::to_string(listener.server.serverPort()));
        scan(screen->searchField(), "2*6111");
        QTRY_COMPARE(screen->cart().lineCount(), 1);
        sellTheCart();

        const auto success = shop->toast("Vente enregistrée avec succès");
        QVERIFY(success && success->action);
        QCOMPARE(success->action->label, std::string("Imprimer le reçu"));
        QSignalSpy printed(screen.get(), &PosScreen::printFinished);
        // Runs the toast's action as a click on it would. The spy is already in place, so the end
        // of the print cannot be missed.
        success->action->onClick();
        QVERIFY2(printed.wait(10000), qPrintable(shop->toastTitles().join(" | ")));
        QCOMPARE(printed.takeFirst().at(0).toBool(), true);
        // printFinished tells that the sending is over, while the listener reads its socket in its
        // own time; hence the polling. The text is in the printer's code page, where é is the
        // single byte 0x82.
        QTRY_VERIFY(listener.received.contains("Riz parfum\x82"));
        QVERIFY(listener.received.contains("TOTAL: 9 000 F CFA"));
        // The till's number under the date, above the reference (° is 0xF8 in code page 858).
        QVERIFY(listener.received.contains("\nN\xF8 C1-000001\nN\xF8 Transaction:"));

        // The bytes of both prints pile up in the listener, so the second shows as growth beyond
        // this size.
        const int before = int(listener.received.size());
        // A widget gets the keyboard focus only while its window is active, so the activation is
        // awaited before setFocus().
        screen->activateWindow();
        QTRY_VERIFY(screen->isActiveWindow());
        screen->searchField()->setFocus();
        QTest::keyClick(screen->searchField(), Qt::Key_P, Qt::ControlModifier);
        QVERIFY(printed.wait(10000));
        QTRY_VERIFY(listener.received.size() > before);
        // Drops the result of the reprint, so that takeFirst() further down reads that of the
        // failing print.
        printed.clear();

        // Port 0 lets the system pick a free port. Once the probe is closed nothing listens there,
        // and a connection is refused at once instead of timing out.
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        const quint16 closed = probe.serverPort();
        probe.close();
        choosePrinter(*shop, "tcp://127.0.0.1:" + std::to_string(closed));
        QTest::keyClick(screen->searchField(), Qt::Key_P, Qt::ControlModifier);
        QVERIFY(printed.wait(10000));
        QCOMPARE(printed.takeFirst().at(0).toBool(), false);
        QVERIFY(shop->toastText("Impression impossible").contains("connexion refusée"));
        const auto sales = shop->services().saleRepository()->findAll(ScreenTestShop::kBusiness);
        // One sale after three prints: neither the reprint nor the failure records another. Its
        // total is 2 x 4500 = 9000, and the stock went once from 10 to 8.
        QCOMPARE(sales.size(), std::size_t(1));
        QCOMPARE(sales.front().total().valueOr(0), 9000.0);
        QCOMPARE(shop->storedProducts().front().stock().valueOr(0), 8.0);
    }
};

// Widgets need a QApplication, which this macro creates before it runs the tests.
QTEST_MAIN(PosCounterTest)
#include "PosCounterTest.moc"
