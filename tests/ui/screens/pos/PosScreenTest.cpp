/*
 * Drives the point-of-sale screen through simulated clicks and keystrokes, then checks both what
 * it shows and what the repositories stored. A test usually adds products to a fresh shop, opens
 * the screen, fills the cart by clicking cards, opens the payment dialog and confirms. The shop
 * supplies the services, the logged-in user and the toasts, so it has to exist before the screen
 * and outlive it. Catalogue loads, focus changes and sale recording may finish after the
 * triggering event, hence the many QTRY_ checks that keep the event loop running. Some tests take
 * a table away, cap the database size or make disk syncs fail, to see what the cashier is told.
 */
#include "FailingFsync.h"
#include "LogCapture.h"
#include "ScreenTestShop.h"

#include "storage/DatabaseService.h"

#include "app/Shop.h"
#include "domain/SaleRepository.h"
#include "ui/frame/DisplayText.h"
#include "ui/frame/Theme.h"
#include "ui/screens/pos/CartView.h"
#include "ui/screens/pos/PaymentDialog.h"

#include "ui/screens/pos/PosScreen.h"
#include "ui/screens/products/ProductListModel.h"
#include "ui/widgets/AdminAuthorisationDialog.h"
#include "ui/widgets/CardGridView.h"
#include "ui/widgets/NumberField.h"
#include <QComboBox>
#include <QMessageBox>
#include <QTimer>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <memory>

using namespace tilva;
using namespace tilva::ui;
using tilva::ui::test::ScreenTestShop;

namespace {} // namespace

// Qt Test runs each private slot as a test, with init() before it and cleanup() after it. A slot
// whose name ends in _data fills the rows of the slot it is named after, and that test then runs
// once per row.
class PosScreenTest : public QObject
{
    Q_OBJECT

private:
    // Declared before the screen so that it is also destroyed after it: the screen is built from
    // this shop's services and toasts.
    std::unique_ptr<ScreenTestShop> shop;
    std::unique_ptr<PosScreen> screen;

    // Opens the screen on the shop's catalogue as it stands.
    void open()
    {
        // Products, customers and logins have to be in place before this runs, because the
        // catalogue is read on opening and the user is handed over here once.
        screen = std::make_unique<PosScreen>(shop->services(), shop->toasts());
        screen->setUser(shop->user());
        screen->resize(1200, 800);
        screen->show();
        QVERIFY(QTest::qWaitForWindowExposed(screen.get()));
        // The first load may end after the window is shown. A failed load has to count as well,
        // since the lost-table row of failedReadsAreToldAsFailures also passes through here. A
        // failing check in a helper returns from the helper only, not from the calling test.
        QTRY_VERIFY(screen->catalogueLoads() > 0);
    }

    // Walks the rows the model currently exposes, so a product hidden by the search is not found
    // and gives an invalid index. Rows move when the catalogue or the filter changes, so look the
    // card up again instead of keeping the index.
    QModelIndex cardOf(const std::string &id) const
    {
        ProductListModel *model = screen->productModel();
        for (int row = 0; row < model->rowCount(); ++row) {
            if (model->productAt(row)->id() == id)
                return model->index(row);
        }
        return {};
    }

    void clickCard(const std::string &id)
    {
        const QModelIndex index = cardOf(id);
        QVERIFY2(index.isValid(), id.c_str());
        CardGridView *grid = screen->productGrid();
        // The click is aimed at a position in the viewport, so the card must be scrolled into view
        // before its rectangle is taken.
        grid->scrollTo(index);
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(index).center());
    }

    // The plus and minus controls have no widget to click: the delegate computes their rectangle
    // inside the line's rectangle, and the click goes to the centre of that area. Rows count from
    // 0 in cart order, and the row must exist.
    void clickLineButton(int row, CartLineDelegate::Button button)
    {
        CartView *view = screen->cartView();
        const QRect rect = view->visualRect(view->model()->index(row, 0));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                          CartLineDelegate::buttonRect(rect, button).center());
    }

    // Presses the pay button and waits up to five seconds for the dialog. A null return means it
    // never became visible, so callers check the pointer before using it. The screen keeps the
    // dialog, which lets tests read its fields after it has closed.
    PaymentDialog *openPayment()
    {
        QTest::mouseClick(screen->checkoutButton(), Qt::LeftButton);
        PaymentDialog *dialog = screen->paymentDialog();
        if (!QTest::qWaitFor([dialog] { return dialog->isVisible(); }, 5000))
            return nullptr;
        return dialog;
    }

    // Reads the stored sales rather than anything the screen remembers, so a sale counts here only
    // once it has reached the repository.
    std::vector<domain::Sale> sales() const
    {
        return shop->services().saleRepository()->findAll(ScreenTestShop::kBusiness);
    }

private slots:
    // The theme belongs to the application, so it is applied once for the whole run, before the
    // first screen is built.
    void initTestCase() { applyTheme(*qApp); }

    // A new shop per test, and per data row, keeps stock, sales and toasts from leaking into the
    // next one. The login comes first because open() passes the logged-in user to the screen;
    // tests about rights log in again over it.
    void init()
    {
        shop = std::make_unique<ScreenTestShop>();
        QVERIFY(shop->logIn("cashier"));
    }

    void cleanup()
    {
        // The screen goes first, while the services and toasts it was given still exist.
        screen.reset();
        shop.reset();
    }

    void theSearchHasTheFocusAndFindsCategoriesButNotBarcodes()
    {
        shop->addProduct("Coca-Cola 33 cl", 500, 24, "Boissons", 300, "5449000000996");
        shop->addProduct("Riz parfumé", 4500, 8, "Céréales");
        open();
        QTRY_COMPARE(QApplication::focusWidget(), screen->searchField());
        QCOMPARE(screen->productModel()->rowCount(), 2);

        // The letters occur in the category "Boissons" but in neither product name, and their case
        // differs, so a single match proves a case-insensitive search on the category.
        QTest::keyClicks(screen->searchField(), "bOISs");
        QCOMPARE(screen->productModel()->rowCount(), 1);
        QCOMPARE(screen->productModel()->data(screen->productModel()->index(0), Qt::DisplayRole),
                 QVariant(QStringLiteral("Coca-Cola 33 cl")));
        QVERIFY(!screen->showsNoProductCard());

        // This is the start of the first product's barcode. Finding nothing shows that the filter
        // leaves barcodes out; a whole code is looked up with Enter instead, as
        // failedReadsAreToldAsFailures does.
        screen->searchField()->setText(QStringLiteral("5449000"));
        QCOMPARE(screen->productModel()->rowCount(), 0);
        QVERIFY(screen->showsNoProductCard());
        QCOMPARE(screen->productGrid()->shownEmptyText(), QStringLiteral("Aucun produit trouvé"));
    }

    // A read that fails says so: never "no product" or "unknown code" for what could not be
    // read.
    void failedReadsAreToldAsFailures_data()
    {
        QTest::addColumn<bool>("afterOpening");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("message");
        // Here the table is gone before the screen opens, so it is the catalogue load that fails
        // and nothing needs to be typed.
        QTest::newRow("catalogue")
            << false << QString() << QStringLiteral("Impossible de charger les produits");
        QTest::newRow("barcode typed in the search")
            << true << QStringLiteral("5449000000996")
            << QStringLiteral("Impossible de rechercher le code-barres 5449000000996");
    }

    void failedReadsAreToldAsFailures()
    {
        QFETCH(bool, afterOpening);
        QFETCH(QString, typed);
        QFETCH(QString, message);
        shop->addProduct("Coca-Cola 33 cl", 500, 24, "Boissons", 300, "5449000000996");
        if (!afterOpening)
            shop->loseTable("products");
        open();
        if (afterOpening) {
            // The catalogue has already loaded, so losing the table now makes only the later
            // barcode lookup fail.
            shop->loseTable("products");
            QTRY_COMPARE(QApplication::focusWidget(), screen->searchField());
            QTest::keyClicks(screen->searchField(), typed);
            QTest::keyClick(screen->searchField(), Qt::Key_Return);
            // The lookup runs in the background. The search text is checked only once no scan is
            // pending, otherwise it would be read before the failure had been handled.
            QTRY_COMPARE(screen->pendingScans(), 0);
            // Kept to be tried again.
            QCOMPARE(screen->searchField()->text(), typed);
        } else {
            QCOMPARE(screen->productGrid()->shownEmptyText(), message);
        }
        QTRY_COMPARE(shop->toastText("Erreur"), message);
        QCOMPARE(shop->toast("Erreur")->variant, ToastVariant::Destructive);
        // A failed lookup must not be reported as a code that matches no product, nor put anything
        // in the cart.
        QVERIFY(!shop->toast("Code-barres inconnu"));
        QVERIFY(screen->cart().isEmpty());
    }

    void theStockLimitsTheCartWithTheThreeToasts()
    {
        const auto water = shop->addProduct("Eau minérale", 500, 3, "Boissons");
        const auto rice = shop->addProduct("Riz", 4500, 0, "Céréales");
        open();
        // A product with no stock keeps its card, flagged through this role, so that clicking it
        // can explain the refusal.
        QVERIFY(screen->productModel()
                    ->data(cardOf(rice.id()), ProductListModel::OutOfStockRole)
                    .toBool());

        // Three clicks use up the whole stock of 3 and must raise no toast; the fourth, below, is
        // the first one over the limit.
        for (int i = 0; i < 3; ++i)
            clickCard(water.id());
        QCOMPARE(screen->cart().lines().at(0).quantity, 3.0);
        QVERIFY(shop->shownToasts().empty());
        clickCard(water.id());
        QCOMPARE(shop->toastText("Stock insuffisant"),
                 QStringLiteral("Stock disponible pour Eau minérale: 3"));
        QCOMPARE(screen->cart().lines().at(0).quantity, 3.0);

        // The plus button is refused at the same limit as the card, but its message leaves out the
        // product name. The refusals share one title, so the comparisons rely on toastText giving
        // the latest message.
        clickLineButton(0, CartLineDelegate::Button::Increase);
        QCOMPARE(shop->toastText("Stock insuffisant"), QStringLiteral("Stock disponible: 3"));
        QCOMPARE(screen->cart().lines().at(0).quantity, 3.0);

        clickCard(rice.id());
        QCOMPARE(shop->toastText("Stock insuffisant"), QStringLiteral("Riz n'est plus en stock"));
        QCOMPARE(shop->toast("Stock insuffisant")->variant, ToastVariant::Destructive);
        QCOMPARE(screen->cart().lineCount(), 1);
        // The heading counts lines, not units: three waters make one line, hence 1, while the
        // total is 3 × 500 = 1500.
        QCOMPARE(screen->cartHeading()->text(), QStringLiteral("Panier (1)"));
        QCOMPARE(screen->totalLabel()->text(), moneyText(1500));
    }

    void minusAtOneRemovesTheLine()
    {
        const auto soap = shop->addProduct("Savon", 250, 10, "Hygiène");
        open();
        clickCard(soap.id());
        clickCard(soap.id());
        // Two clicks on the card gave a quantity of 2. The first minus brings it to 1, and the
        // second removes the line instead of leaving it at 0.
        clickLineButton(0, CartLineDelegate::Button::Decrease);
        QCOMPARE(screen->cart().lines().at(0).quantity, 1.0);
        clickLineButton(0, CartLineDelegate::Button::Decrease);
        QVERIFY(screen->cart().isEmpty());
        QCOMPARE(screen->cartHeading()->text(), QStringLiteral("Panier (0)"));
        // An empty cart cannot be paid, so the button is disabled again as soon as the last line
        // goes.
        QVERIFY(!screen->checkoutButton()->isEnabled());
    }

    void cashShowsTheChangeAndRecordsEvenWhenShort_data()
    {
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("feedback");
        // The product costs 2500, so 3000 received leaves 500 to give back, while 2000 falls
        // short. The shortfall is only a warning: both rows go on to record the sale.
        QTest::newRow("3000") << "3000" << QStringLiteral("Monnaie à rendre ") + moneyText(500);
        QTest::newRow("2000") << "2000" << QStringLiteral("Le montant reçu est insuffisant");
    }

    void cashShowsTheChangeAndRecordsEvenWhenShort()
    {
        QFETCH(QString, amount);
        QFETCH(QString, feedback);
        const auto bread = shop->addProduct("Pain", 2500, 5, "Boulangerie");
        open();
        clickCard(bread.id());
        PaymentDialog *dialog = openPayment();
        QVERIFY(dialog);
        // The hint carries the cart's total, so the cashier sees the least amount that covers it.
        QCOMPARE(dialog->amountField()->placeholderText(), QStringLiteral("Montant ≥ 2500"));
        QTRY_COMPARE(QApplication::focusWidget(), dialog->amountField());
        QTest::keyClicks(dialog->amountField(), amount);
        QCOMPARE(dialog->cashFeedback(), feedback);

        // Enter confirms.
        QTest::keyClick(dialog->amountField(), Qt::Key_Return);
        QTRY_VERIFY(!dialog->isVisible());
        // No waiting here: once the dialog has closed, the sale must already be stored.
        QCOMPARE(sales().size(), std::size_t(1));
        QCOMPARE(sales().front().paymentMethod().valueOr(std::string()), std::string("cash"));
        QCOMPARE(shop->toastText("Vente enregistrée avec succès"),
                 QStringLiteral("Montant total: ") + moneyText(2500)
                     + QStringLiteral(" - 1 article"));
        // It offers the receipt: long enough to reach it.
        QCOMPARE(shop->toast("Vente enregistrée avec succès")->duration, 10000);
        // The amount went with the sale.
        QVERIFY(dialog->amountReceived().isEmpty());
    }

    void mobileMoneyNeedsANumberAndTheNumberStaysAfterSwitching()
    {
        const auto a = shop->addProduct("Sucre", 1000, 10, "Épicerie");
        const auto b = shop->addProduct("Thé", 300, 10, "Épicerie");
        open();
        clickCard(a.id());
        clickCard(b.id());
        // The second line, row 1, goes from 1 to 4 units, so the total is 1000 + 4 × 300 = 2200.
        for (int i = 0; i < 3; ++i)
            clickLineButton(1, CartLineDelegate::Button::Increase);
        PaymentDialog *dialog = openPayment();
        QVERIFY(dialog);
        QTest::mouseClick(dialog->methodButton("mobile-money"), Qt::LeftButton);
        QVERIFY(dialog->numberField()->isVisible());
        QVERIFY(!dialog->amountField()->isVisible());
        // Confirming with an empty number is refused with a toast, and the dialog stays open so
        // that the number can be typed.
        QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton);
        QCOMPARE(shop->toastText("Numéro requis"),
                 QStringLiteral("Veuillez entrer le numéro Mobile Money"));
        QVERIFY(dialog->isVisible());

        QTest::keyClicks(dialog->numberField(), "+225 07 12 34 56 78");
        // Switching to cash hides the number but does not discard it. The sale then carries it as
        // the customer's phone, and the Mobile Money number must be absent or empty.
        QTest::mouseClick(dialog->methodButton("cash"), Qt::LeftButton);
        QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton);
        QTRY_COMPARE(sales().size(), std::size_t(1));
        const domain::Sale sale = sales().front();
        QCOMPARE(sale.paymentMethod().valueOr(std::string()), std::string("cash"));
        QCOMPARE(sale.customerPhone().valueOr(std::string()), std::string("+225 07 12 34 56 78"));
        QVERIFY(!sale.mobileMoneyNumber().hasValue() || sale.mobileMoneyNumber()->empty());
        QCOMPARE(sale.cashierId().valueOr(std::string()), shop->user().id);
        QCOMPARE(sale.total().valueOr(0), 2200.0);
        // The message counts the cart's lines, so 5 units of two products read as 2 articles.
        QTRY_COMPARE(shop->toastText("Vente enregistrée avec succès"),
                     QStringLiteral("Montant total: ") + moneyText(2200)
                         + QStringLiteral(" - 2 articles"));
        // The number is cleared; the method stays.
        QVERIFY(dialog->mobileMoneyNumber().isEmpty());
        QCOMPARE(dialog->method(), std::string("cash"));
    }

    void aSaleOnCreditNeedsACustomerAndAnAuthorisationBeyondTheCeiling()
    {
        // Only the right to sell on credit matters in this test; with it, an approval is needed
        // solely when the new balance passes the customer's ceiling of 20 000.
        domain::Permissions rights;
        rights.canSellOnCredit = true;
        QVERIFY(shop->logInWith("cashier", rights));
        const auto koffi = shop->services().customerAccounts()->save(
            {.name = "Koffi Yao", .phone = "0707070707"}, ScreenTestShop::kBusiness, 20000,
            common::now());
        const auto rice = shop->addProduct("Riz 25 kg", 10000, 5, "Épicerie");
        QStringList asked;
        // Empty stands for a refused approval, and a value is the id of whoever approved. The
        // callback reads it by reference, so assigning it later changes the next reply.
        std::optional<std::string> answer;
        open();
        // Takes the place of the modal password dialog and records the reason for each request, so
        // the test can count the requests and check their wording.
        screen->setCreditApproval([&](QWidget *, const domain::Cashier &, const QString &reason) {
            asked << reason;
            return answer;
        });
        clickCard(rice.id());
        PaymentDialog *dialog = openPayment();
        QVERIFY(dialog);
        // The key press is sent to the focused widget, so the focus must first have moved into the
        // dialog's window for F9 to reach it.
        QTRY_VERIFY(QApplication::focusWidget() && QApplication::focusWidget()->window() == dialog);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F9);
        QCOMPARE(dialog->method(), std::string("credit"));
        // The customers may arrive after the panel is shown, so selecting one has to wait for the
        // list.
        QTRY_COMPARE(dialog->customerBox()->count(), 1);
        // The credit panel keeps the dialog inside the smallest window.
        QVERIFY2(dialog->sizeHint().height() <= 600 && dialog->sizeHint().width() <= 800,
                 qPrintable(QStringLiteral("%1x%2")
                                .arg(dialog->sizeHint().width())
                                .arg(dialog->sizeHint().height())));
        // Index -1 leaves no customer selected, which has to stop the sale before anything is
        // stored.
        dialog->customerBox()->setCurrentIndex(-1);
        QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton);
        QCOMPARE(shop->toastText("Crédit client"), QStringLiteral("Choisissez un client"));

        dialog->customerBox()->setCurrentIndex(0);
        // A deposit of 2000 on 10 000 leaves 8000 owed. That is under the ceiling, so the approval
        // callback must not have been called by the end of this sale.
        QTest::keyClicks(dialog->depositField(), "2000");
        QVERIFY(dialog->creditFigures()->text().contains(QStringLiteral("Nouveau solde: ")
                                                         + moneyText(8000)));
        QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton);
        QTRY_COMPARE(sales().size(), std::size_t(1));
        QCOMPARE(sales().front().customerId(), koffi.id());
        QTRY_COMPARE(shop->toastText("Vente à crédit enregistrée"),
                     QStringLiteral("Koffi Yao · Nouveau solde: ") + moneyText(8000));
        QCOMPARE(shop->services().customerRepository()->balance(koffi.id()), 8000.0);
        QVERIFY(asked.isEmpty());

        // 8 000 + 20 000 passes the ceiling of 20 000: refused until authorised.
        clickCard(rice.id());
        // Two bags at 10 000 make 20 000, with no deposit this time; added to the 8000 already
        // owed, the balance would be 28 000.
        clickLineButton(0, CartLineDelegate::Button::Increase);
        dialog = openPayment();
        QVERIFY(dialog);
        QTRY_COMPARE(dialog->customerBox()->count(), 1);
        dialog->customerBox()->setCurrentIndex(0);
        QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton);
        const QString refusal = QStringLiteral("Plafond de crédit dépassé: nouveau solde ")
                                + moneyText(28000) + QStringLiteral(", plafond ")
                                + moneyText(20000);
        // The approval was asked for once and refused, so the first sale is still the only one and
        // the dialog stays open for another attempt.
        QTRY_COMPARE(asked, QStringList{refusal});
        QCOMPARE(sales().size(), std::size_t(1));
        QVERIFY(dialog->isVisible());

        answer = "admin-1";
        QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton);
        QTRY_COMPARE(sales().size(), std::size_t(2));
        // The second confirmation asks again: an earlier refusal is not remembered, and no
        // approval is assumed.
        QCOMPARE(asked.size(), 2);
        // The order of the stored sales is not relied on. The approved one is recognised by its
        // total of 20 000, as the first came to 10 000.
        for (const auto &sale : sales()) {
            if (sale.total().valueOr(0) == 20000)
                QCOMPARE(sale.approvedBy(), std::string("admin-1"));
        }
        QCOMPARE(shop->services().customerRepository()->balance(koffi.id()), 28000.0);
    }

    // A cashier without the right to sell on credit: an administrator authorises the sale on
    // the cashier's till with their own name and password, and the cashier stays logged in.
    void aCashierWithoutTheRightIsAuthorisedByAnAdministratorsPassword()
    {
        domain::Cashier admin;
        admin.username = std::string("awa");
        admin.role = std::string("admin");
        admin.businessId = std::string(ScreenTestShop::kBusiness);
        admin.permissions = domain::Permissions::all();
        const domain::Cashier created
            = shop->services().cashierRepository()->create(admin, "patron-2027");
        // Without rights the request for an administrator comes from the missing permission, not
        // from the ceiling: 10 000 owed stays below 20 000.
        QVERIFY(shop->logInWith("cashier", domain::Permissions::none()));
        const auto koffi = shop->services().customerAccounts()->save(
            {.name = "Koffi Yao", .phone = "0707070707"}, ScreenTestShop::kBusiness, 20000,
            common::now());
        const auto rice = shop->addProduct("Riz 25 kg", 10000, 5, "Épicerie");
        open();
        clickCard(rice.id());
        PaymentDialog *dialog = openPayment();
        QVERIFY(dialog);
        QTest::mouseClick(dialog->methodButton("credit"), Qt::LeftButton);
        QTRY_COMPARE(dialog->customerBox()->count(), 1);
        dialog->customerBox()->setCurrentIndex(0);

        // The authorisation is modal: it is answered from inside its own loop, first with a
        // wrong password, then with the administrator's.
        QStringList seen;
        // Queued before the click because confirming enters the modal dialog's own loop. A timer
        // armed after that click would not be set until the dialog had already closed.
        QTimer::singleShot(0, this, [&] {
            auto *ask = qobject_cast<AdminAuthorisationDialog *>(QApplication::activeModalWidget());
            if (!ask)
                return;
            // Connected before the first attempt so that its result is seen. The signal comes
            // after each password check: the first result is the error, and this handler then
            // answers with the right password. The size test keeps it from submitting a third
            // time.
            QObject::connect(ask, &AdminAuthorisationDialog::checked, ask, [&seen, ask] {
                seen << ask->errorLabel()->text();
                if (seen.size() == 1) {
                    ask->passwordField()->setText(QStringLiteral("patron-2027"));
                    QTest::mouseClick(ask->authoriseButton(), Qt::LeftButton);
                }
            });
            ask->usernameField()->setText(QStringLiteral("awa"));
            ask->passwordField()->setText(QStringLiteral("mauvais"));
            QTest::mouseClick(ask->authoriseButton(), Qt::LeftButton);
            // Never left open should the check not answer.
            QTimer::singleShot(60000, ask, &QDialog::reject);
        });
        QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton);
        // value(0) gives an empty string when no check took place, so the comparison fails cleanly
        // instead of reading past the list.
        QCOMPARE(seen.value(0), QStringLiteral("Identifiants incorrects"));
        QTRY_COMPARE(sales().size(), std::size_t(1));
        // The two identities stay apart: the administrator is recorded as the approver, the
        // logged-in cashier as the seller.
        QCOMPARE(sales().front().approvedBy(), created.id);
        QCOMPARE(sales().front().cashierId().valueOr(std::string()), shop->user().id);
        QCOMPARE(shop->services().customerRepository()->balance(koffi.id()), 10000.0);
    }

    // The operator and the transaction's reference go with a Mobile Money sale; a reference
    // out of its rules records nothing.
    void mobileMoneyKeepsTheOperatorAndTheReference()
    {
        const auto a = shop->addProduct("Sucre", 1000, 10, "Épicerie");
        open();
        clickCard(a.id());
        PaymentDialog *dialog = openPayment();
        QVERIFY(dialog);
        QTest::mouseClick(dialog->methodButton("mobile-money"), Qt::LeftButton);
        QVERIFY(dialog->referenceField()->isVisible());
        QTest::keyClicks(dialog->numberField(), "0700000000");
        dialog->operatorField()->setCurrentText(QStringLiteral("Wave"));
        // Two characters are below the minimum of 4, so the confirmation is refused and nothing is
        // stored.
        QTest::keyClicks(dialog->referenceField(), "AB");
        QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton);
        QCOMPARE(shop->toastText("Référence invalide"),
                 QStringLiteral("La référence de la transaction compte de 4 à 40 caractères"));
        QVERIFY(sales().empty());

        // The keystrokes add to the "AB" still in the field, giving "ABC2501", seven characters
        // and therefore accepted. This also shows that the refusal did not clear the field.
        QTest::keyClicks(dialog->referenceField(), "C2501");
        QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton);
        QTRY_COMPARE(sales().size(), std::size_t(1));
        const domain::Sale sale = sales().front();
        QCOMPARE(sale.mobileMoneyOperator(), domain::Field<std::string>("Wave"));
        QCOMPARE(sale.mobileMoneyReference(), domain::Field<std::string>("ABC2501"));
        // Waiting for the field to be cleared makes sure the first sale has been fully handled
        // before its reference is entered again.
        QTRY_VERIFY(dialog->transactionReference().isEmpty());

        // The same reference again: the sale it served is named, and nothing is recorded
        // unless the cashier confirms.
        for (const QMessageBox::StandardButton answer : {QMessageBox::Cancel, QMessageBox::Ok}) {
            // Cancel leaves the dialog open with its cart, so the second round goes on from there.
            // The cart is filled and the dialog opened only when a recorded sale has closed it.
            if (!dialog->isVisible()) {
                clickCard(a.id());
                dialog = openPayment();
                QVERIFY(dialog);
            }
            QTest::mouseClick(dialog->methodButton("mobile-money"), Qt::LeftButton);
            dialog->numberField()->setText(QStringLiteral("0700000000"));
            // Lower case on purpose: it must still be recognised as the stored "ABC2501".
            dialog->referenceField()->setText(QStringLiteral("abc2501"));
            QString asked;
            // The question may appear some time after the click and blocks in its own loop, so a
            // repeating timer looks for it every 10 ms and answers as soon as it is the active
            // modal widget.
            QTimer answerer;
            connect(&answerer, &QTimer::timeout, this, [&] {
                if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
                    asked = box->text();
                    box->button(answer)->click();
                }
            });
            answerer.start(10);
            QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton);
            QTRY_VERIFY(!asked.isEmpty());
            answerer.stop();
            QCOMPARE(asked, QStringLiteral("Cette référence a déjà servi pour la vente ")
                                + QString::fromStdString(*sale.number()));
            // Cancel must leave the single earlier sale; Ok adds the second one despite the
            // repeated reference.
            QTRY_COMPARE(sales().size(), std::size_t(answer == QMessageBox::Ok ? 2 : 1));
        }
    }

    void aSaleLowersTheStockAndEmptiesTheCart()
    {
        const auto oil = shop->addProduct("Huile 1 L", 1800, 12, "Épicerie");
        open();
        for (int i = 0; i < 3; ++i)
            clickCard(oil.id());
        PaymentDialog *dialog = openPayment();
        QVERIFY(dialog);
        QTest::mouseClick(dialog->methodButton("card"), Qt::LeftButton);
        QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton);
        // The first load came from opening the screen; the second follows the sale and brings the
        // new stock to the cards. Checking the card earlier could still show 12.
        QTRY_COMPARE(screen->catalogueLoads(), 2);
        // 12 in stock less 3 sold leaves 9, checked in the stored product first and then on the
        // card.
        QCOMPARE(shop->storedProduct(oil.id())->stock().valueOr(-1), 9.0);
        QCOMPARE(screen->productModel()->data(cardOf(oil.id()), ProductListModel::StockTextRole),
                 QVariant(QStringLiteral("9")));
        QCOMPARE(screen->cartHeading()->text(), QStringLiteral("Panier (0)"));
        QVERIFY(!screen->checkoutButton()->isEnabled());
        QVERIFY(!dialog->isVisible());
    }

    void aDoublePressRecordsOneSale()
    {
        const auto milk = shop->addProduct("Lait", 900, 5, "Laitiers");
        open();
        clickCard(milk.id());
        PaymentDialog *dialog = openPayment();
        QVERIFY(dialog);
        QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton);
        QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton);
        // Emitting the signal directly gets past a disabled button, so the guard against a second
        // recording cannot rest on the button's state alone.
        emit dialog->confirmRequested();
        QTRY_VERIFY(!dialog->isVisible());
        QTRY_COMPARE(screen->catalogueLoads(), 2);
        QCOMPARE(sales().size(), std::size_t(1));
        // One sale takes the stock from 5 to 4; a second recording would show as 3.
        QCOMPARE(shop->storedProduct(milk.id())->stock().valueOr(-1), 4.0);
        // The same dialog serves the next sale, so its button must not stay disabled after this
        // one.
        QVERIFY(dialog->confirmButton()->isEnabled());
    }

    void aRefusedSaleKeepsTheCartAndTheDialog()
    {
        const auto cheese = shop->addProduct("Fromage", 1200, 2, "Laitiers");
        open();
        clickCard(cheese.id());
        clickCard(cheese.id());
        // Sold elsewhere meanwhile: the stored stock no longer covers the cart.
        shop->services().productRepository()->updateStock(cheese.id(), 1);
        PaymentDialog *dialog = openPayment();
        QVERIFY(dialog);
        QTest::keyClicks(dialog->amountField(), "5000");
        QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton);
        // The cart still holds 2 while only 1 is stored, so the refusal comes from the check made
        // when the sale is recorded, not from the cart's own limit.
        QTRY_COMPARE(shop->toastText("Erreur lors de la vente"),
                     QStringLiteral("Insufficient stock for Fromage"));
        QVERIFY(dialog->isVisible());
        // The amount, the cart and an enabled button all survive the refusal, so the cashier can
        // correct the sale and confirm again.
        QCOMPARE(dialog->amountReceived(), QStringLiteral("5000"));
        QCOMPARE(screen->cart().lines().at(0).quantity, 2.0);
        QVERIFY(sales().empty());
        QVERIFY(dialog->confirmButton()->isEnabled());
    }

    // The disk, not the rules, fails the sale: the cashier reads French and learns whether the
    // sale is kept; SQLite's own words go to the log.
    void aFailingDiskIsToldInFrenchAndAStoredSaleIsKept_data()
    {
        // The number of syncs to fail: 0 for none, 1 for the next one only, -1 for all of them.
        QTest::addColumn<int>("failingSyncs");
        QTest::addColumn<bool>("full");
        QTest::addColumn<QString>("told");
        QTest::addColumn<bool>("kept");
        QTest::newRow("full disk")
            << 0 << true
            << QStringLiteral("Espace disque insuffisant : la vente n'a pas été enregistrée")
            << false;
        QTest::newRow("a sync fails once")
            << 1 << false
            << QStringLiteral("Erreur d'écriture sur le disque : la vente n'a pas été enregistrée")
            << false;
        // The outcome is the reverse of the single failure above: here the sale is kept, and the
        // cashier is told both that it was recorded and that the disk reports errors.
        QTest::newRow("every sync fails")
            << -1 << false
            << QStringLiteral("Vente enregistrée, mais le disque signale des erreurs d'écriture")
            << true;
    }

    void aFailingDiskIsToldInFrenchAndAStoredSaleIsKept()
    {
        QFETCH(int, failingSyncs);
        QFETCH(bool, full);
        QFETCH(QString, told);
        QFETCH(bool, kept);
        // A long name makes the sale's row need pages of its own.
        const auto rice = shop->addProduct("Riz parfumé " + std::string(6000, 'x'), 1500, 10);
        open();
        clickCard(rice.id());
        PaymentDialog *dialog = openPayment();
        QVERIFY(dialog);
        // The cart in progress is written first, so that the failure meets the sale.
        QTRY_VERIFY(screen->cartWritesSettled());
        storage::DatabaseService &database = shop->services().database().ready();
        if (full) {
            // Capping the database at its present page count leaves no room to grow, so the sale's
            // long row meets SQLite's full-disk error without filling a real disk.
            const auto pages = database.query("PRAGMA page_count").front()[0].toInt();
            database.query("PRAGMA max_page_count = " + std::to_string(pages));
        }
        testing::LogCapture log(common::LogLevel::Error);
        // Armed only now, after the products and the cart are written, so that the failure falls
        // on the sale. The log capture is already in place to receive the error.
        tilvaFailFsync(failingSyncs);
        QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton);
        if (kept) {
            // For a kept sale the text is the toast's title, whereas a lost sale shows it as the
            // message under the error title.
            QTRY_VERIFY(shop->toast(told).has_value());
            QTRY_VERIFY(!dialog->isVisible());
            QCOMPARE(screen->cartHeading()->text(), QStringLiteral("Panier (0)"));
        } else {
            QTRY_COMPARE(shop->toastText(QStringLiteral("Erreur lors de la vente")), told);
            QVERIFY(dialog->isVisible());
            QVERIFY(log.hasContaining(full ? "database or disk is full" : "disk I/O error"));
        }
        // Syncs work again before the results are read back, and for the rows that follow.
        tilvaFailFsync(0);
        // Not even the kept sale may announce plain success, because the cashier has to learn
        // about the disk errors.
        QVERIFY(!shop->toast(QStringLiteral("Vente enregistrée avec succès")));
        QCOMPARE(sales().size(), std::size_t(kept ? 1 : 0));
        QCOMPARE(shop->storedProduct(rice.id())->stock().valueOr(-1), kept ? 9.0 : 10.0);
    }

    // A click outside the dialog closes it as Escape does, keeping its fields and the cart;
    // the search has the focus again either way, and after a sale.
    void theDialogClosesOnAClickOutsideAndTheSearchTakesTheFocus_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("click outside") << "outside";
        QTest::newRow("Escape") << "escape";
        QTest::newRow("a recorded sale") << "sale";
    }

    void theDialogClosesOnAClickOutsideAndTheSearchTakesTheFocus()
    {
        QFETCH(QString, how);
        const auto egg = shop->addProduct("Œufs", 100, 30, "Frais");
        open();
        clickCard(egg.id());
        PaymentDialog *dialog = openPayment();
        QVERIFY(dialog);
        // Until the dialog has taken the focus from the search, a later check that the focus came
        // back would prove nothing.
        QTRY_VERIFY(QApplication::focusWidget() != screen->searchField());
        QTest::keyClicks(dialog->amountField(), "150");
        if (how == "outside") {
            QVERIFY(dialog->outsideArea());
            // Over the product grid, far from the dialog.
            const QPoint at = screen->productGrid()->mapTo(screen.get(), QPoint(10, 10));
            // The click goes to the window rather than to the grid, so Qt delivers it to whatever
            // lies on top at that point. Aimed at the grid itself, it would bypass the area
            // covering it.
            QTest::mouseClick(screen->windowHandle(), Qt::LeftButton, {}, at);
        } else if (how == "escape") {
            QTest::keyClick(dialog, Qt::Key_Escape);
        } else {
            QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton);
        }
        QTRY_VERIFY(!dialog->isVisible());
        QTRY_COMPARE(QApplication::focusWidget(), screen->searchField());
        // Closing without a sale keeps the one line and the typed 150; a recorded sale empties
        // both.
        QCOMPARE(screen->cart().lineCount(), how == "sale" ? 0 : 1);
        QCOMPARE(dialog->amountReceived(), how == "sale" ? QString() : QStringLiteral("150"));
        // Typed at once, the next code lands in the search.
        QTest::keyClicks(QApplication::focusWidget(), "oeu");
        QCOMPARE(screen->searchField()->text(), QStringLiteral("oeu"));
        // The area that catches outside clicks must go with the dialog, or it would go on covering
        // the screen.
        QVERIFY(!dialog->outsideArea());
    }

    // Enter on the focused pay button opens the dialog, as Space does.
    void enterOnTheFocusedPayButtonOpensTheDialog()
    {
        const auto egg = shop->addProduct("Œufs", 100, 30, "Frais");
        open();
        clickCard(egg.id());
        screen->checkoutButton()->setFocus(Qt::TabFocusReason);
        QTRY_COMPARE(QApplication::focusWidget(), screen->checkoutButton());
        // By default a QPushButton answers Return only when it is an auto-default or default
        // button, unlike Space, so this key needs a check of its own.
        QTest::keyClick(screen->checkoutButton(), Qt::Key_Return);
        QTRY_VERIFY(screen->paymentDialog()->isVisible());
    }

    void escapeClosesTheDialogAndKeepsItsFields()
    {
        const auto egg = shop->addProduct("Œufs", 100, 30, "Frais");
        open();
        clickCard(egg.id());
        PaymentDialog *dialog = openPayment();
        QVERIFY(dialog);
        QTest::keyClicks(dialog->amountField(), "150");
        QTest::keyClick(dialog, Qt::Key_Escape);
        QTRY_VERIFY(!dialog->isVisible());
        QCOMPARE(screen->cart().lineCount(), 1);
        // Opening again shows the amount typed before Escape, so closing this way sets the payment
        // aside without cancelling it, and no sale is stored.
        dialog = openPayment();
        QVERIFY(dialog);
        QCOMPARE(dialog->amountReceived(), QStringLiteral("150"));
        QVERIFY(sales().empty());
    }
};

// Supplies main() with a QApplication, which widgets need. The moc include after it is required
// because the Q_OBJECT class is defined in a source file rather than a header.
QTEST_MAIN(PosScreenTest)
#include "PosScreenTest.moc"
