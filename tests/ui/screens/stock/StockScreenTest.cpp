/*
 * Drives the stock screen through its own widgets, typing, scanning and clicking, then checks what
 * it shows and what the shop has stored. A test logs in, adds its products and only then calls
 * open(), which hands the current user to a new screen. scan() and click() return once the screen
 * has signalled settled, so the lines after them can read the result at once. Shop and screen are
 * renewed for each test, which is why document numbers start again at 000001.
 */
#include "../pos/ScreenTestShop.h"

#include "app/Shop.h"
#include "domain/StockDocumentRepository.h"
#include "storage/StockSettings.h"
#include "ui/screens/stock/StockRowsModel.h"
#include "ui/screens/stock/StockScreen.h"

#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>

#include <memory>

using namespace tilva;
using namespace tilva::ui;
using tilva::ui::test::ScreenTestShop;

class StockScreenTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<ScreenTestShop> shop;
    std::unique_ptr<StockScreen> screen;

    // Call after logIn(): the user is read here once, and a later login would not reach the screen
    // by itself.
    void open()
    {
        screen = std::make_unique<StockScreen>(shop->services());
        screen->setUser(shop->user());
        screen->resize(800, 600);
        screen->show();
        QVERIFY(QTest::qWaitForWindowExposed(screen.get()));
    }

    // Types into the field and presses Enter, as a scanner does, and waits for the answer.
    void scan(QLineEdit *field, const QString &text)
    {
        QSignalSpy settled(screen.get(), &StockScreen::settled);
        field->setFocus();
        QTest::keyClicks(field, text);
        QTest::keyClick(field, Qt::Key_Return);
        // wait() counts only signals that arrive after it starts. The screen must therefore emit
        // settled from the event loop, once the key press has returned.
        QVERIFY(settled.wait(10000));
    }

    void click(QPushButton *button)
    {
        QSignalSpy settled(screen.get(), &StockScreen::settled);
        QTest::mouseClick(button, Qt::LeftButton);
        QVERIFY(settled.wait(10000));
    }

    static void setNumber(QSpinBox *box, int value)
    {
        // Typed digits replace the selected value. Without the selection they would join it: 6
        // typed into a box showing 1 would not give 6.
        box->selectAll();
        QTest::keyClicks(box, QString::number(value));
    }

private slots:
    void init() { shop = std::make_unique<ScreenTestShop>(); }
    void cleanup()
    {
        // The screen was built on the shop's services, so it goes first.
        screen.reset();
        shop.reset();
    }

    void aCashierWithoutTheRightFindsTheScreenClosed()
    {
        QVERIFY(shop->logIn("cashier", false));
        open();
        QVERIFY(!screen->tabs()->isEnabled());
        QCOMPARE(screen->status()->text(),
                 QStringLiteral("Accès réservé aux gestionnaires des produits"));
        // Having no user closes the tabs just as a missing right does.
        screen->setUser(std::nullopt);
        QVERIFY(!screen->tabs()->isEnabled());
    }

    void aReceptionIsTypedScannedValidatedAndExported()
    {
        QVERIFY(shop->logIn("cashier", true));
        const domain::Product rice
            = shop->addProduct("Riz 25 kg", 15000, 4, "Épicerie", 12000, "6001234567890");
        open();
        QVERIFY(screen->tabs()->isEnabled());
        QTest::keyClicks(screen->supplierField(), QStringLiteral("SOCOCE"));
        QTest::keyClicks(screen->referenceField(), QStringLiteral("BL-118"));
        // Quantity and cost are set before the scan, because Enter in the product field adds the
        // line with the values held at that moment.
        setNumber(screen->receptionQuantityField(), 6);
        setNumber(screen->receptionCostField(), 13000);
        scan(screen->receptionProductField(), QStringLiteral("6001234567890"));
        QCOMPARE(screen->receptionModel()->rowCount(), 1);
        QCOMPARE(screen->receptionModel()->rows()[0][0], QStringLiteral("Riz 25 kg"));
        // An unknown scan adds nothing and says so.
        scan(screen->receptionProductField(), QStringLiteral("0000"));
        QCOMPARE(screen->status()->text(), QStringLiteral("Produit introuvable"));
        QCOMPARE(screen->receptionModel()->rowCount(), 1);

        click(screen->validateReceptionButton());
        QVERIFY2(screen->status()->text().startsWith(QStringLiteral("Réception enregistrée\nN° "
                                                                    "C1-R-000001 · 1 article(s)")),
                 qPrintable(screen->status()->text()));
        // A validated reception empties its list, ready for the next one.
        QCOMPARE(screen->receptionModel()->rowCount(), 0);
        const auto stored = shop->storedProduct(rice.id());
        // 4 in stock + 6 received = 10.
        QCOMPARE(*stored->stock(), 10.0);
        // The cost is averaged by quantity: (4 × 12000 + 6 × 13000) / 10 = 126000 / 10 = 12600.
        QCOMPARE(*stored->cost(), 12600.0);
        QCOMPARE(shop->services().stockDocumentRepository()->suppliers(ScreenTestShop::kBusiness),
                 std::vector<std::string>{"SOCOCE"});

        // The list is already empty here, so the export works from the reception just validated,
        // whose number is in the file name.
        click(screen->pdfButton());
        QVERIFY(QFile::exists(QDir(shop->downloadDir()).filePath("reception-C1-R-000001.pdf")));
    }

    // With "Dernier prix" in the settings, the reception's unit cost becomes the cost.
    void theCostMethodOfTheSettingsIsTheOneUsed()
    {
        QVERIFY(shop->logIn("admin"));
        const domain::Product rice = shop->addProduct("Riz", 15000, 10, "Épicerie", 1000, "600");
        // Written before open(), so the setting is in place when the screen is built.
        storage::StockSettings{.costMethod = domain::CostMethod::LastPrice}.write(
            shop->services().localStorage());
        open();
        setNumber(screen->receptionCostField(), 1300);
        scan(screen->receptionProductField(), QStringLiteral("600"));
        click(screen->validateReceptionButton());
        // An average with the 10 units held at 1000 would fall below 1300, so this value tells the
        // two methods apart.
        QCOMPARE(*shop->storedProduct(rice.id())->cost(), 1300.0);
    }

    void anAdjustmentACountAndTheHistory()
    {
        // One product goes through three tabs, and each step starts from the stock the last one
        // left: 10, then 8, then 5.
        QVERIFY(shop->logIn("admin"));
        const domain::Product oil = shop->addProduct("Huile 1 L", 1000, 10, "Épicerie", 700);
        open();
        screen->tabs()->setCurrentIndex(1);
        setNumber(screen->adjustmentQuantityField(), 2);
        screen->adjustmentMotif()->setCurrentText(QStringLiteral("Casse"));
        // Part of the name finds the product as a barcode would. On this tab Enter records the
        // adjustment at once, with no list to validate.
        scan(screen->adjustmentProductField(), QStringLiteral("Huile"));
        QVERIFY2(screen->status()->text().startsWith(QStringLiteral("Ajustement enregistré")),
                 qPrintable(screen->status()->text()));
        // The direction shown first takes stock out: 10 - 2 = 8.
        QCOMPARE(*shop->storedProduct(oil.id())->stock(), 8.0);
        // "Ajouter" offers its own motifs.
        screen->adjustmentDirection()->setCurrentIndex(1);
        QCOMPARE(screen->adjustmentMotif()->itemText(0), QStringLiteral("Stock retrouvé"));

        screen->tabs()->setCurrentIndex(2);
        setNumber(screen->countedField(), 5);
        scan(screen->countProductField(), QStringLiteral("Huile"));
        // The columns are name, expected stock, counted stock and gap: 5 - 8 = -3.
        QCOMPARE(screen->countModel()->rows().at(0), (QStringList{"Huile 1 L", "8", "5", "-3"}));
        click(screen->validateCountButton());
        QCOMPARE(screen->status()->text(),
                 QStringLiteral("Inventaire validé\nN° C1-I-000001 · 1 écart(s)"));
        QCOMPARE(*shop->storedProduct(oil.id())->stock(), 5.0);

        screen->tabs()->setCurrentIndex(3);
        scan(screen->historyProductField(), QStringLiteral("Huile"));
        QStringList types;
        for (const QStringList &row : screen->historyModel()->rows())
            types << row[1] + QLatin1Char(' ') + row[2] + QLatin1Char(' ') + row[3];
        // Newest first, each with its change and the stock after it. The last entry is the opening
        // stock given to addProduct().
        QCOMPARE(types, (QStringList{"Inventaire -3 5", "Ajustement -2 8", "Ouverture +10 10"}));
    }

    void itFitsTheSmallestWindow()
    {
        QVERIFY(shop->logIn("admin"));
        open();
        // The hint is the least room the layouts ask for, so it shows whether the screen could fit
        // whatever size it has now.
        QVERIFY(screen->minimumSizeHint().width() <= 800);
        QVERIFY(screen->minimumSizeHint().height() <= 600);
    }
};

QTEST_MAIN(StockScreenTest)
#include "StockScreenTest.moc"
