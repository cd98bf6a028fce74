/*
 * Drives the till screen through holding, listing, resuming, selling, deleting and assigning
 * tickets, with real key presses and clicks, and checks both what the user sees and what the
 * repositories store. The helpers seed tickets, open the screen under a fixed clock, add products
 * and reach the list or the payment. A user is logged in and products and tickets are seeded
 * before the screen opens, as it takes its user and catalogue then. Reads and writes finish later
 * through the event loop, so tests wait on signals or retried checks, and cart writes must settle
 * before a screen is destroyed. The last tests check the age column and the printed text without a
 * screen.
 */
#include "ScreenTestShop.h"
#include "domain/CustomerAccounts.h"

#include "app/Shop.h"
#include "common/Format.h"
#include "common/Time.h"
#include "documents/HeldTicketText.h"
#include "documents/ReceiptLayout.h"
#include "domain/HeldCartRepository.h"
#include "domain/SaleRepository.h"
#include "ui/frame/DisplayText.h"
#include "ui/screens/pos/CartModel.h"
#include "ui/screens/pos/CartView.h"
#include "ui/screens/pos/HeldTicketRules.h"
#include "ui/screens/pos/HeldTicketsDialog.h"
#include "ui/screens/pos/HeldTicketsModel.h"
#include "ui/screens/pos/HoldDialog.h"
#include "ui/screens/pos/PaymentDialog.h"
#include "ui/screens/pos/PosScreen.h"
#include "ui/screens/products/ProductListModel.h"
#include "ui/widgets/CardGridView.h"
#include "ui/widgets/ConfirmDialog.h"

#include <QApplication>
#include <QComboBox>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>

#include <memory>

using namespace tilva;
using namespace tilva::ui;
using tilva::ui::test::ScreenTestShop;

namespace {

// 2027-01-03 10:15 in the zone of the tests' process, as the held tickets' clock.
common::Instant at(int day, int hour, int minute)
{
    // Year and month are fixed, so only the day and the time tell two instants apart.
    return common::fromLocal(2027, 1, day, hour, minute);
}

} // namespace

class HeldTicketsTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<ScreenTestShop> shop;
    // Destroyed before the shop, being declared after it, as it works on the shop's services and
    // toasts.
    std::unique_ptr<PosScreen> screen;
    // The screen reads this through a lambda each time it asks for the time. Ticket names and ages
    // thus depend on 10:15 and not on when the tests run.
    common::Instant clock = at(3, 10, 15);

    // Gives null when the window or the catalogue does not come in time. QVERIFY cannot be used
    // here, since it leaves the function with a bare return, so the callers check the result.
    std::unique_ptr<PosScreen> openScreen(QSize size = {1200, 800})
    {
        auto made = std::make_unique<PosScreen>(shop->services(), shop->toasts());
        made->setClock([this] { return clock; });
        made->setUser(shop->user());
        made->resize(size);
        made->show();
        if (!QTest::qWaitForWindowExposed(made.get()))
            return nullptr;
        // The product model is empty until the first load, and add() would not find its product in
        // it.
        if (!QTest::qWaitFor([&] { return made->catalogueLoads() > 0; }, 5000))
            return nullptr;
        return made;
    }

    void open(QSize size = {1200, 800})
    {
        screen = openScreen(size);
        QVERIFY(screen);
        // Many tests send keys to whatever widget has the focus, so it must have come to the
        // search field before they start.
        QTRY_COMPARE(QApplication::focusWidget(), screen->searchField());
    }

    // Adds a product by emitting the grid's own signal, once for each unit, so the cart is filled
    // by the same path as a triggered card. Two units of one product end as one line of quantity
    // 2.
    static void add(PosScreen &on, const std::string &productId, int times = 1)
    {
        ProductListModel *model = on.productModel();
        for (int row = 0; row < model->rowCount(); ++row) {
            if (model->productAt(row)->id() == productId) {
                for (int i = 0; i < times; ++i)
                    emit on.productGrid()->cardTriggered(model->index(row));
                return;
            }
        }
        // Reached only when no row bears the id, as a match returns from inside the loop. The id
        // is the failure message.
        QFAIL(productId.c_str());
    }

    // Puts a ticket in the repository without going through the screen, so it can belong to any
    // user. It is dated 12 minutes before the clock, at 10:03, which makes it older than a ticket
    // held during the test.
    domain::HeldCart heldFor(const std::string &userId, const std::string &name,
                             std::vector<domain::SaleLine> lines)
    {
        return shop->services().heldCartRepository()->hold(
            {.businessId = ScreenTestShop::kBusiness,
             .userId = userId,
             .name = name,
             .items = std::move(lines),
             .createdAt = clock - std::chrono::minutes(12)});
    }

    // Copies the product's present name and price into the line, as a later change of the product
    // must not alter what was held. A product without a price counts as 0; at 1500, two units make
    // a subtotal of 3000.
    static domain::SaleLine lineOf(const domain::Product &product, double quantity)
    {
        const double price = product.price().valueOr(0.0);
        return {.productId = product.id(),
                .productName = product.name(),
                .quantity = quantity,
                .unitPrice = price,
                .subtotal = price * quantity};
    }

    // Reads the repository and not the dialog, so a test can tell what is stored from what is
    // displayed. The names keep the repository's order, which some tests compare.
    std::vector<std::string> listedNames(const std::optional<std::string> &owner = std::nullopt)
    {
        std::vector<std::string> names;
        for (const domain::HeldCart &t : shop->services().heldCartRepository()->listHeld(owner))
            names.push_back(t.name);
        return names;
    }

    // F10 and the list read: the dialog shows.
    HeldTicketsDialog *listWithF10(PosScreen &on)
    {
        QSignalSpy read(&on, &PosScreen::heldTicketsRead);
        // The key goes to the focused widget, as a cashier's would, so the shortcut has to work
        // from there.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F10);
        HeldTicketsDialog *dialog = on.heldTicketsDialog();
        // Null after five seconds without a dialog, which the callers check before they use it.
        if (!QTest::qWaitFor([dialog] { return dialog->isVisible(); }, 5000))
            return nullptr;
        return dialog;
    }

    // Returns right after the confirm click, without waiting for the outcome. A caller expecting a
    // sale sets up its spy first; one expecting a refusal waits for the message.
    void sell(PosScreen &on)
    {
        QTest::mouseClick(on.checkoutButton(), Qt::LeftButton);
        PaymentDialog *payment = on.paymentDialog();
        QTRY_VERIFY(payment->isVisible());
        QTest::mouseClick(payment->confirmButton(), Qt::LeftButton);
    }

private slots:
    void init()
    {
        shop = std::make_unique<ScreenTestShop>();
        // Tests that need other rights log in again before they open the screen.
        QVERIFY(shop->logIn("cashier"));
    }

    void cleanup()
    {
        // Tests that open no screen leave it null. Otherwise pending writes of the cart are waited
        // for, since the screen and then the shop are destroyed next.
        if (screen)
            QTRY_VERIFY(screen->cartWritesSettled());
        screen.reset();
        shop.reset();
    }

    // The till without the mouse: F9 holds the cart under the offered name, Enter confirms;
    // F10 lists it, Enter resumes it.
    void holdAndResumeWithTheKeyboard()
    {
        const auto rice = shop->addProduct("Riz", 1500, 10);
        open();
        add(*screen, rice.id(), 2);
        QTest::keyClick(screen->searchField(), Qt::Key_F9);
        HoldDialog *hold = screen->holdDialog();
        QTRY_VERIFY(hold->isVisible());
        // The offered name comes from the fixed clock, 10:15.
        QCOMPARE(hold->nameField()->text(), QStringLiteral("Ticket de 10:15"));
        QTRY_COMPARE(QApplication::focusWidget(), hold->nameField());
        // Tab leads from the name to the note, where the text typed next goes: it is found in the
        // Note column further down.
        QTest::keyClick(hold->nameField(), Qt::Key_Tab);
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Awa 07 00 00 00"));
        QSignalSpy held(screen.get(), &PosScreen::ticketHeld);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QVERIFY(held.wait(5000));
        QVERIFY(!hold->isVisible());
        QVERIFY(screen->cart().isEmpty());
        // The toast gives the name and the total of the held cart, 2 × 1500 = 3000.
        QCOMPARE(shop->toastText(QStringLiteral("Ticket mis en attente")),
                 QStringLiteral("Ticket de 10:15 · %1").arg(moneyText(3000)));
        QTRY_COMPARE(screen->heldTicketsButton()->text(), QStringLiteral("Tickets en attente (1)"));
        QTRY_COMPARE(QApplication::focusWidget(), screen->searchField());

        HeldTicketsDialog *list = listWithF10(*screen);
        QVERIFY(list);
        QCOMPARE(list->model()->rowCount(), 1);
        const auto cell
            = [list](int column) { return list->model()->index(0, column).data().toString(); };
        QCOMPARE(cell(HeldTicketsModel::Name), QStringLiteral("Ticket de 10:15"));
        QCOMPARE(cell(HeldTicketsModel::Note), QStringLiteral("Awa 07 00 00 00"));
        // Counts units and not lines: the cart has one line of quantity 2.
        QCOMPARE(cell(HeldTicketsModel::Articles), QStringLiteral("2"));
        QCOMPARE(cell(HeldTicketsModel::Total), moneyText(3000));
        // The clock has not moved since the ticket was held, so its age is zero.
        QCOMPARE(cell(HeldTicketsModel::Age), QStringLiteral("à l'instant"));
        QCOMPARE(cell(HeldTicketsModel::User),
                 QString::fromStdString(shop->user().username.valueOr("")));
        // isHidden() tells that the button itself was hidden, while isVisible() would also be
        // false just because a parent is not shown.
        QVERIFY(list->assignButton()->isHidden());
        QSignalSpy resumed(screen.get(), &PosScreen::ticketResumed);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        // The signal may already have come during the key press. wait() looks only for a further
        // one, so the count is tested first.
        QVERIFY(resumed.count() == 1 || resumed.wait(5000));
        QVERIFY(!list->isVisible());
        QCOMPARE(screen->cart().lineCount(), 1);
        QCOMPARE(screen->cart().lines().at(0).quantity, 2.0);
        QCOMPARE(shop->toastText(QStringLiteral("Ticket repris")),
                 QStringLiteral("Ticket de 10:15"));

        // Sold, it leaves the list with the sale.
        QSignalSpy recorded(screen.get(), &PosScreen::saleRecorded);
        sell(*screen);
        QVERIFY(recorded.wait(10000));
        QTRY_COMPARE(screen->heldTicketsButton()->text(), QStringLiteral("Tickets en attente (0)"));
        // Resuming alone does not remove a ticket; the sale does.
        QVERIFY(listedNames().empty());
        QTRY_VERIFY(screen->cartWritesSettled());
        // The cart in progress is stored apart from the held tickets and must be gone too, or the
        // sold cart would come back at the next start.
        QVERIFY(!shop->services().heldCartRepository()->current(shop->user().id));
    }

    // An empty cart is not held.
    void anEmptyCartIsNotHeld()
    {
        open();
        QTest::keyClick(screen->searchField(), Qt::Key_F9);
        QCOMPARE(shop->toastText(QStringLiteral("Panier vide")),
                 QStringLiteral("Ajoutez des produits avant de finaliser la vente"));
        // The refusal is a message only, and the dialog for the name does not open.
        QVERIFY(!screen->holdDialog()->isVisible());
    }

    // Two windows resume one ticket: the first sells it, the second is refused and sells
    // nothing; a second click on the first sells nothing more.
    void aResumedTicketIsSoldOnceOnly()
    {
        const auto rice = shop->addProduct("Riz", 1500, 10);
        heldFor(shop->user().id, "Table 1", {lineOf(rice, 2)});
        open();
        // A second screen over the same services, repositories and toasts, as if two windows of
        // the till were open for one user.
        std::unique_ptr<PosScreen> other = openScreen();
        QVERIFY(other);
        // Both windows resume before either sells. The ticket stays in the list after the first
        // has taken it, so the second can still load it into its cart.
        for (PosScreen *window : {screen.get(), other.get()}) {
            QTest::mouseClick(window->heldTicketsButton(), Qt::LeftButton);
            HeldTicketsDialog *list = window->heldTicketsDialog();
            QTRY_VERIFY(list->isVisible());
            QTest::mouseClick(list->resumeButton(), Qt::LeftButton);
            QTRY_COMPARE(window->cart().lineCount(), 1);
        }
        QSignalSpy recorded(screen.get(), &PosScreen::saleRecorded);
        QTest::mouseClick(screen->checkoutButton(), Qt::LeftButton);
        PaymentDialog *payment = screen->paymentDialog();
        QTRY_VERIFY(payment->isVisible());
        QTest::mouseClick(payment->confirmButton(), Qt::LeftButton);
        // The second click comes before the sale's signal is waited for, as with an impatient
        // double click, and must not add a sale.
        QTest::mouseClick(payment->confirmButton(), Qt::LeftButton);
        QVERIFY(recorded.wait(10000));

        // Both windows share the toasts, so the earlier ones are cleared to make sure the message
        // checked next comes from the second window.
        shop->forgetToasts();
        sell(*other);
        QTRY_COMPARE(shop->toastText(QStringLiteral("Erreur lors de la vente")),
                     QStringLiteral("Ce ticket a déjà été vendu ou supprimé"));
        QCOMPARE(shop->services().saleRepository()->findAll(ScreenTestShop::kBusiness).size(),
                 std::size_t(1));
        // One sale of 2 units leaves 10 - 2 = 8. A second sale would have left 6.
        QCOMPARE(shop->storedProduct(rice.id())->stock().valueOr(0.0), 8.0);
        // This window is local to the test and goes at its end, and cleanup() waits only for the
        // member screen.
        QTRY_VERIFY(other->cartWritesSettled());
    }

    // A resumed ticket paid on credit leaves the list with its sale, as a paid one does.
    void aResumedTicketSoldOnCreditLeavesTheList()
    {
        domain::Permissions rights;
        rights.canSellOnCredit = true;
        // Replaces the plain cashier logged in by init() with one who has the right to sell on
        // credit, before the screen takes its user.
        QVERIFY(shop->logInWith("cashier", rights));
        const auto koffi = shop->services().customerAccounts()->save(
            {.name = "Koffi Yao", .phone = "0707070707"}, ScreenTestShop::kBusiness, 20000,
            common::now());
        const auto rice = shop->addProduct("Riz", 1500, 10);
        heldFor(shop->user().id, "Table 2", {lineOf(rice, 2)});
        open();
        QTest::mouseClick(screen->heldTicketsButton(), Qt::LeftButton);
        HeldTicketsDialog *list = screen->heldTicketsDialog();
        QTRY_VERIFY(list->isVisible());
        QTest::mouseClick(list->resumeButton(), Qt::LeftButton);
        QTRY_COMPARE(screen->cart().lineCount(), 1);

        QSignalSpy recorded(screen.get(), &PosScreen::saleRecorded);
        QTest::mouseClick(screen->checkoutButton(), Qt::LeftButton);
        PaymentDialog *payment = screen->paymentDialog();
        QTRY_VERIFY(payment->isVisible());
        QTest::mouseClick(payment->methodButton("credit"), Qt::LeftButton);
        // The customers are filled in after the credit method is chosen. Koffi is the only one
        // saved, so index 0 is his once the count is 1.
        QTRY_COMPARE(payment->customerBox()->count(), 1);
        payment->customerBox()->setCurrentIndex(0);
        QTest::mouseClick(payment->confirmButton(), Qt::LeftButton);
        QVERIFY(recorded.wait(10000));
        // Checked without a retry: the ticket must already be gone when the sale is announced.
        QVERIFY(listedNames().empty());
        const auto sales = shop->services().saleRepository()->findAll(ScreenTestShop::kBusiness);
        QCOMPARE(sales.size(), std::size_t(1));
        QCOMPARE(sales.front().customerId(), koffi.id());
        QTRY_VERIFY(screen->cartWritesSettled());
        QVERIFY(!shop->services().heldCartRepository()->current(shop->user().id));
    }

    // Resuming checks the lines against today's stock: above it, lowered with its message;
    // gone from the catalogue, removed with its message. The cart on the till is held first.
    void resumingChecksTheStockAndHoldsTheCartFirst()
    {
        const auto rice = shop->addProduct("Riz", 1500, 3);
        const auto oil = shop->addProduct("Huile", 2000, 5);
        const auto soap = shop->addProduct("Savon", 500, 5);
        // Asks for 5 of the rice, which has 3 in stock, and for a soap that is deleted just below,
        // once the ticket holds it.
        heldFor(shop->user().id, "Grosse commande", {lineOf(rice, 5), lineOf(soap, 1)});
        QVERIFY(shop->services().deleteProductUseCase()->execute(soap.id()));
        open();
        // Gives the till a cart of its own, so that resuming has something to put on hold first.
        add(*screen, oil.id());
        HeldTicketsDialog *list = listWithF10(*screen);
        QVERIFY(list);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QTRY_COMPARE(screen->cart().lineCount(), 1);
        QCOMPARE(screen->cart().lines().at(0).productId, rice.id());
        QCOMPARE(screen->cart().lines().at(0).quantity, 3.0);
        // The subtotal follows the lowered quantity: 3 × 1500 = 4500, not the 7500 held for 5.
        QCOMPARE(screen->cart().lines().at(0).subtotal, 4500.0);
        QCOMPARE(shop->toastText(QStringLiteral("Stock insuffisant")),
                 QStringLiteral("Stock disponible pour Riz: 3"));
        QCOMPARE(shop->toastText(QStringLiteral("Produit indisponible")),
                 QStringLiteral("Savon n'est plus au catalogue"));
        QTRY_VERIFY(shop->toast(QStringLiteral("Le panier en cours a été mis en attente")));
        // The oil cart was held at 10:15 under the default name and the resumed ticket dates from
        // 10:03, so the newest comes first. The resumed ticket is still listed because it has not
        // been sold.
        QTRY_COMPARE(listedNames(),
                     (std::vector<std::string>{"Ticket de 10:15", "Grosse commande"}));
    }

    // A held price stays what the customer was told; the new one shows, and is applied on
    // demand.
    void heldPricesAreKeptUntilTheCurrentOnesAreApplied()
    {
        const auto rice = shop->addProduct("Riz", 1500, 10);
        heldFor(shop->user().id, "T", {lineOf(rice, 2)});
        // Only the price is set in the changes. The ticket was held before the update, so its line
        // still carries 1500.
        domain::ProductChanges changes;
        changes.price = 1750.0;
        QVERIFY(shop->services().productRepository()->update(rice.id(), changes));
        open();
        HeldTicketsDialog *list = listWithF10(*screen);
        QVERIFY(list);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QTRY_COMPARE(screen->cart().lineCount(), 1);
        QCOMPARE(screen->cart().lines().at(0).unitPrice, 1500.0);
        // The same index is read again after the new prices are applied, when its notice must have
        // gone.
        const QModelIndex line = screen->cartView()->model()->index(0, 0);
        QCOMPARE(line.data(CartModel::CurrentPriceRole).toString(),
                 QStringLiteral("Prix actuel: ") + moneyText(1750));
        QVERIFY(screen->applyPricesButton()->isVisible());
        QTest::mouseClick(screen->applyPricesButton(), Qt::LeftButton);
        QCOMPARE(screen->cart().lines().at(0).unitPrice, 1750.0);
        // Applying the price also works the total out again: 2 × 1750 = 3500.
        QCOMPARE(screen->cart().total(), 3500.0);
        QVERIFY(line.data(CartModel::CurrentPriceRole).toString().isEmpty());
        QVERIFY(!screen->applyPricesButton()->isVisible());
    }

    // The cart in progress is in the till's database a moment after each change: a new
    // screen over the same folder, as after a crash, gives it back and says so.
    void theCartInProgressComesBack()
    {
        const auto rice = shop->addProduct("Riz", 1500, 10);
        const auto oil = shop->addProduct("Huile", 2000, 10);
        open();
        add(*screen, rice.id(), 3);
        add(*screen, oil.id());
        // The screen is destroyed below, so the changes must have reached the database first, or
        // there would be nothing to give back.
        QTRY_VERIFY(screen->cartWritesSettled());
        // A copy, because the cart it comes from goes with the screen.
        const std::vector<domain::SaleLine> lines = screen->cart().lines();
        // Only the screen goes. The shop stays with its database, which is all the next screen has
        // to find the cart again.
        screen.reset();

        open();
        // Retried, since the new screen fills its cart after it opens. Whole lines are compared,
        // with their quantities and prices as well as their products.
        QTRY_COMPARE(screen->cart().lines(), lines);
        QCOMPARE(shop->toastText(QStringLiteral("Panier restauré")),
                 QStringLiteral("Le panier en cours a été retrouvé après l'arrêt de "
                                "l'application"));
    }

    // A cashier sees and deletes their own tickets; an administrator sees every ticket of the
    // till, deletes another's after the question, and may give a ticket to another user.
    void listingDeletingAndAssigningFollowTheRole()
    {
        const auto rice = shop->addProduct("Riz", 1500, 10);
        // Kept as a copy because logging in as the administrator changes the shop's user, and the
        // cashier's id and name are needed later.
        const domain::Cashier cashier = shop->user();
        heldFor(cashier.id, "Celui de la caissière", {lineOf(rice, 1)});
        QVERIFY(shop->logIn("admin"));
        const domain::Cashier admin = shop->user();
        heldFor(admin.id, "Celui de l'admin", {lineOf(rice, 1)});
        open();
        HeldTicketsDialog *list = listWithF10(*screen);
        QVERIFY(list);
        QCOMPARE(list->model()->rowCount(), 2);
        QVERIFY(!list->assignButton()->isHidden());
        // The word appears only in the cashier's ticket, which leaves that one row for the delete
        // button to act on.
        list->searchField()->setText(QStringLiteral("caissière"));
        QCOMPARE(list->model()->rowCount(), 1);
        QCOMPARE(list->model()->index(0, HeldTicketsModel::User).data().toString(),
                 QString::fromStdString(cashier.username.valueOr("")));
        QVERIFY(list->deleteButton()->isEnabled());
        QTest::mouseClick(list->deleteButton(), Qt::LeftButton);
        ConfirmDialog *confirm = nullptr;
        // The question is created by the click, so the search for it is repeated until it exists
        // and is visible.
        QTRY_VERIFY((confirm = list->findChild<ConfirmDialog *>()) && confirm->isVisible());
        QCOMPARE(confirm->text(),
                 QStringLiteral("Supprimer le ticket « Celui de la caissière » ? Cette action ne "
                                "peut pas être annulée."));
        QTest::mouseClick(confirm->okButton(), Qt::LeftButton);
        QTRY_COMPARE(listedNames(), (std::vector<std::string>{"Celui de l'admin"}));
        // A deletion leaves a record of the whole ticket and of who deleted it. The ticket in it
        // keeps the cashier as its owner, though the administrator removed it.
        const auto deleted = shop->services().heldCartRepository()->deletions();
        QCOMPARE(deleted.size(), std::size_t(1));
        QCOMPARE(deleted[0].deletedBy, admin.id);
        QCOMPARE(deleted[0].ticket.userId, cashier.id);
        QCOMPARE(deleted[0].ticket.total(), 1500.0);

        // "Attribuer à…" gives the admin's ticket to the cashier.
        list->searchField()->clear();
        // With the filter cleared, only the administrator's own ticket is left, the cashier's
        // having just been deleted.
        QTRY_COMPARE(list->model()->rowCount(), 1);
        QTest::mouseClick(list->assignButton(), Qt::LeftButton);
        QInputDialog *choice = nullptr;
        QTRY_VERIFY((choice = list->findChild<QInputDialog *>()) && choice->isVisible());
        // Chooses the new owner by user name, the text the dialog offers.
        choice->setTextValue(QString::fromStdString(cashier.username.valueOr("")));
        // Set before the choice is accepted: the list is read again after the assignment, and the
        // model shows the new owner only then.
        QSignalSpy read(screen.get(), &PosScreen::heldTicketsRead);
        choice->accept();
        QVERIFY(read.wait(5000));
        // Asked for by the cashier's id, which proves that the stored owner changed and not just
        // the text in the table.
        QCOMPARE(listedNames(cashier.id), (std::vector<std::string>{"Celui de l'admin"}));
        QCOMPARE(list->model()->index(0, HeldTicketsModel::User).data().toString(),
                 QString::fromStdString(cashier.username.valueOr("")));

        QTest::keyClick(list, Qt::Key_Escape);
        QTRY_VERIFY(!list->isVisible());
        // The screen must go before the shop under it is replaced by a new one.
        screen.reset();
        // The cashier's list holds only their own.
        shop = std::make_unique<ScreenTestShop>();
        QVERIFY(shop->logIn("cashier"));
        // The owner needs no account here, as only the difference from the logged-in user's id
        // counts. Both tickets are without lines, since the list is what is tested.
        heldFor("someone-else", "Pas le sien", {});
        heldFor(shop->user().id, "Le sien", {});
        open();
        list = listWithF10(*screen);
        QVERIFY(list);
        QCOMPARE(list->model()->rowCount(), 1);
        QCOMPARE(list->model()->index(0, 0).data().toString(), QStringLiteral("Le sien"));
        QVERIFY(list->deleteButton()->isEnabled());
        // A cashier may delete their own ticket but is not offered to give it to someone else.
        QVERIFY(list->assignButton()->isHidden());
    }

    // In the smallest window the list fits, and the hold button stands in sight.
    void theListFitsTheSmallestWindow()
    {
        shop->addProduct("Riz", 1500, 10);
        open({800, 600});
        HeldTicketsDialog *list = listWithF10(*screen);
        QVERIFY(list);
        // The frame geometry is measured so that a window border, where there is one, counts in
        // the size.
        QVERIFY(list->frameGeometry().width() <= 800);
        QVERIFY(list->frameGeometry().height() <= 600);
        // The shop has a product but no held ticket, so the list shows its empty text.
        QVERIFY(list->emptyLabel()->isVisible());
        QCOMPARE(list->emptyLabel()->text(), QStringLiteral("Aucun ticket en attente"));
        QTest::keyClick(list, Qt::Key_Escape);
        QTRY_VERIFY(!list->isVisible());
        // The button's position is relative to its parent, so its corner is mapped to the screen's
        // coordinates. The whole rectangle must lie inside, not just the corner.
        const QRect hold(screen->holdButton()->mapTo(screen.get(), QPoint(0, 0)),
                         screen->holdButton()->size());
        QVERIFY(screen->rect().contains(hold));
    }

    // Qt Test pairs this function with the test of the same name without the suffix and runs that
    // test once for each row.
    void ageAndOldBadge_data()
    {
        QTest::addColumn<int>("minutes");
        QTest::addColumn<QString>("shown");
        QTest::newRow("now") << 0 << QStringLiteral("à l'instant");
        QTest::newRow("minutes") << 12 << QStringLiteral("il y a 12 min");
        // 185 minutes are 3 hours and 5 minutes: the age is cut down to whole units, not rounded
        // up.
        QTest::newRow("hours") << 185 << QStringLiteral("il y a 3 h");
        QTest::newRow("days") << 2 * 24 * 60 + 5 << QStringLiteral("il y a 2 j");
        // One minute short of 10080 still counts as 6 days and bears no badge. The next row, at
        // exactly 10080, is the first with it.
        QTest::newRow("just under a week") << 7 * 24 * 60 - 1 << QStringLiteral("il y a 6 j");
        QTest::newRow("a week") << 7 * 24 * 60 << QStringLiteral("il y a 7 j · Ancien");
        QTest::newRow("a month") << 30 * 24 * 60 << QStringLiteral("il y a 30 j · Ancien");
    }

    // The age as of the given clock, and "Ancien" in amber from seven days on.
    void ageAndOldBadge()
    {
        QFETCH(int, minutes);
        QFETCH(QString, shown);
        // The model is used alone, without a screen, and is given the present time along with the
        // rows, so the ages are exact.
        HeldTicketsModel model;
        const common::Instant now = at(20, 9, 0);
        model.setRows(
            {{domain::HeldCart{.name = "T", .createdAt = now - std::chrono::minutes(minutes)},
              QStringLiteral("awa")}},
            now);
        const QModelIndex age = model.index(0, HeldTicketsModel::Age);
        QCOMPARE(age.data().toString(), shown);
        // The colour is present exactly when the badge is: a younger ticket gives no foreground at
        // all and keeps the view's own.
        QCOMPARE(age.data(Qt::ForegroundRole).isValid(), shown.endsWith(QStringLiteral("Ancien")));
    }

    // Printed, a held ticket says it is not paid and bears no sale number, on both rolls.
    void aPrintedHeldTicketIsMarkedUnpaid_data()
    {
        QTest::addColumn<int>("roll");
        // The width travels through the table as an int and is cast back to the enum in the test.
        QTest::newRow("58 mm") << int(documents::RollWidth::Mm58);
        QTest::newRow("80 mm") << int(documents::RollWidth::Mm80);
    }

    void aPrintedHeldTicketIsMarkedUnpaid()
    {
        QFETCH(int, roll);
        const auto width = static_cast<documents::RollWidth>(roll);
        // Built in memory and never stored, as the printed text needs only the ticket itself.
        const domain::HeldCart ticket{.name = "Table 4",
                                      .note = "Awa",
                                      .items = {{.productId = "p1",
                                                 .productName = "Riz parfumé",
                                                 .quantity = 2,
                                                 .unitPrice = 1500,
                                                 .subtotal = 3000}},
                                      .createdAt = at(3, 10, 15)};
        const auto lines = documents::layoutReceipt(
            documents::textLines(documents::heldTicketText(ticket, std::nullopt)), width);
        int headings = 0;
        bool total = false;
        for (const documents::PrintLine &line : lines) {
            // Converted to QString to count characters: an accented letter such as the é of the
            // product's name takes two bytes in UTF-8 but one column on the roll.
            QVERIFY2(QString::fromStdString(line.text).size() <= documents::rollColumns(width),
                     line.text.c_str());
            QVERIFY2(line.text.find("N°") == std::string::npos, line.text.c_str());
            // The comparison adds 1 for each line that is exactly the heading. Two are expected,
            // so a ticket with the heading only once fails.
            headings += line.text == documents::kHeldTicketHeading;
            // The total has to be bold and match in full, so the same text in normal type would
            // not count.
            total = total || (line.bold && line.text == "TOTAL: " + common::formatCurrency(3000));
        }
        QCOMPARE(headings, 2);
        QVERIFY(total);
    }
};

// Supplies main() with the application object that the widgets need. The class is defined in this
// source, so its generated moc code is included after it.
QTEST_MAIN(HeldTicketsTest)
#include "HeldTicketsTest.moc"
