// Voids and refunds from the history's details, over a real shop: the buttons each sale gets,
// the void of today's sale, and a cashier without the right authorised by an administrator.
#include "../pos/ScreenTestShop.h"

#include "FailingFsync.h"

#include "app/Shop.h"
#include "common/Format.h"
#include "domain/CreateSaleUseCase.h"
#include "domain/Permissions.h"
#include "ui/screens/history/HistoryScreen.h"
#include "ui/screens/history/RefundDialog.h"
#include "ui/screens/history/RefundFlow.h"
#include "ui/screens/history/RefundListModel.h"
#include "ui/screens/history/SaleDetailsDialog.h"
#include "ui/screens/history/SaleListModel.h"
#include "ui/widgets/AdminAuthorisationDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>

#include <chrono>
#include <memory>

using namespace tilva;
using namespace tilva::ui;
using tilva::ui::test::ScreenTestShop;

// Each test starts with a new shop, so the numbers are predictable: the first sale is C1-000001
// and the first refund slip C1-AV-000001. The usual order is to log in, sellThree(), open(), then
// details(), since the sale needs a cashier and the history must find the sale when it loads.
// Amounts and stock follow from 10 units at 1500: selling three brings in 4500 and leaves 7.
class HistoryRefundTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<ScreenTestShop> shop;
    // Works on the shop's services and toasts, so it must go before the shop does.
    std::unique_ptr<HistoryScreen> screen;
    // Empty until init() has added the product; sellThree() and stock() read it without checking.
    std::optional<domain::Product> riz;

    // Goes through the use case instead of saving a row, so the sale gets its number and the stock
    // falls from 10 to 7. The logged-in user is the cashier, so a login must come first.
    domain::Sale sellThree()
    {
        return shop->services().createSaleUseCase()->execute(
            {.items = {{riz->id(), riz->name(), 3, 1500, Json(4500)}},
             .paymentMethod = "cash",
             .cashierId = shop->user().id,
             .businessId = std::string(ScreenTestShop::kBusiness)});
    }

    void open()
    {
        screen = std::make_unique<HistoryScreen>(shop->services(), shop->toasts());
        QSignalSpy loaded(screen.get(), &HistoryScreen::listLoaded);
        screen->setUser(shop->user());
        screen->resize(1200, 800);
        screen->show();
        // The list may finish loading during this wait, which is why the next line looks at the
        // count before waiting.
        QVERIFY(QTest::qWaitForWindowExposed(screen.get()));
        QVERIFY(loaded.count() > 0 || loaded.wait(10000));
    }

    // Opens the first card's details and waits for its refunds.
    void details()
    {
        // Which buttons the details offer depends on the sale's refunds, so callers may look at
        // them only after this signal. The spy is in place before the details open, and wait()
        // counts on the refunds arriving after openDetails() has returned.
        QSignalSpy corrections(screen->refundFlow(), &RefundFlow::correctionsLoaded);
        screen->openDetails(0);
        QVERIFY(corrections.wait(10000));
    }

    // Read from storage at each call, so it shows what was recorded and not the copy in riz. A
    // product without a stock gives -1, which matches none of the expected quantities.
    double stock() const { return shop->storedProduct(riz->id())->stock().valueOr(-1.0); }

private slots:
    // Qt Test runs this before each test function.
    void init()
    {
        shop = std::make_unique<ScreenTestShop>();
        riz = shop->addProduct("Riz 5 kg", 1500, 10);
    }

    // Qt Test runs this after each test function, a failed one too. The screen goes first because
    // it still refers to the shop.
    void cleanup()
    {
        screen.reset();
        shop.reset();
    }

    // Follows a single void through the places that must agree on it: the toast, the stock, the
    // details, the badge on the sale, the heading, the void's own card and the search.
    void todaysSaleIsVoidedWholeAndShowsTheBadge()
    {
        QVERIFY(shop->logIn("admin"));
        const domain::Sale sale = sellThree();
        open();
        details();
        SaleDetailsDialog *shown = screen->detailsDialog();
        QVERIFY(shown->voidButton()->isVisible());
        QVERIFY(!shown->refundButton()->isVisible());

        QTest::mouseClick(shown->voidButton(), Qt::LeftButton);
        RefundDialog *dialog = screen->refundFlow()->refundDialog();
        QVERIFY(dialog);
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Annuler la vente N° C1-000001"));
        // Without a motif nothing is recorded.
        QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton);
        // The dialog is still open after the refusal, and the same one is confirmed again below
        // with a motif.
        QCOMPARE(dialog->errorLabel()->text(), QStringLiteral("Indiquez le motif"));
        dialog->reasonBox()->setCurrentText(QStringLiteral("Vente en double"));
        // The three spies are set before the click because these signals may overlap: the
        // corrections can arrive while the recording is still being awaited, so their count is
        // checked before waiting.
        QSignalSpy recorded(screen->refundFlow(), &RefundFlow::recorded);
        QSignalSpy corrections(screen->refundFlow(), &RefundFlow::correctionsLoaded);
        QSignalSpy badges(screen.get(), &HistoryScreen::refundsLoaded);
        QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton);
        QVERIFY(recorded.wait(10000));
        QCOMPARE(shop->toastText(QStringLiteral("Vente annulée")),
                 QStringLiteral("Annulation N° C1-AV-000001 · ")
                     + QString::fromStdString(common::formatCurrency(4500)));
        // The three units came back: 7 + 3 = 10.
        QCOMPARE(stock(), 10.0);
        QVERIFY(corrections.count() > 0 || corrections.wait(10000));
        QVERIFY(shown->texts().contains(QStringLiteral("Annulée")));
        QVERIFY(!shown->voidButton()->isVisible());
        QVERIFY(!shown->refundButton()->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(badges.count() > 0, 10000);
        QTRY_COMPARE(screen->saleModel()->badgeAt(0), domain::RefundBadge::Voided);
        // The heading counts the void on its own date: the day's revenue is back to nothing.
        QCOMPARE(screen->visibleSummary().count, std::int64_t{1});
        // The sale still counts as one, while its total is cancelled out: 4500 - 4500 = 0.
        QCOMPARE(screen->visibleSummary().total, 0.0);
        // The void has a card of its own, which opens its sale.
        QTRY_COMPARE(screen->refundModel()->rowCount(), 1);
        QVERIFY(screen->refundList()->isVisible());
        const QModelIndex card = screen->refundModel()->index(0);
        // The date comes from the stored refund and not from the clock, so the text matches even
        // if the day changes during the test. The amount carries a minus sign, unlike in the
        // toast.
        QCOMPARE(card.data().toString(),
                 QStringLiteral("Annulation N° C1-AV-000001 · ")
                     + QString::fromStdString(common::formatDate(
                         shop->services().refundRepository()->findBySale(sale.id())[0].createdAt()))
                     + QStringLiteral(" · -") + QString::fromStdString(common::formatCurrency(4500))
                     + QStringLiteral("\nVente d'origine: N° C1-000001"));
        // Closed first, so that the next correctionsLoaded can only come from the click on the
        // card.
        shown->dismiss();
        QSignalSpy reopened(screen->refundFlow(), &RefundFlow::correctionsLoaded);
        // An item view takes its mouse events on the viewport, and visualRect() is given in the
        // viewport's coordinates.
        QTest::mouseClick(screen->refundList()->viewport(), Qt::LeftButton, {},
                          screen->refundList()->visualRect(card).center());
        QVERIFY(reopened.wait(10000));
        // The details dialog is one object that is shown again, so the earlier pointer still
        // serves.
        QCOMPARE(shown->sale()->id(), sale.id());
        // The search finds it by its number, and leaves it out otherwise.
        QSignalSpy searched(screen.get(), &HistoryScreen::refundsLoaded);
        // Lower case and only the end of C1-AV-000001: the search ignores case and accepts part of
        // a number.
        screen->searchField()->setText(QStringLiteral("av-000001"));
        QVERIFY(searched.wait(10000));
        QCOMPARE(screen->refundModel()->rowCount(), 1);
        // No sale or refund here mentions this word, so the card goes, and the empty list is
        // hidden with it.
        screen->searchField()->setText(QStringLiteral("Huile"));
        QVERIFY(searched.wait(10000));
        QCOMPARE(screen->refundModel()->rowCount(), 0);
        QVERIFY(!screen->refundList()->isVisible());
        // The sale's own row is unchanged.
        QCOMPARE(shop->services().saleRepository()->findById(sale.id())->total(), sale.total());
    }

    // A disk that refuses the commit: the refund fails in French and leaves nothing, or is
    // stored and the cashier hears about the disk; what is told is what the database holds.
    void aFailingDiskIsToldInFrench()
    {
        QVERIFY(shop->logIn("admin"));
        sellThree();
        open();
        // A failed check returns from the function at once; the guard makes fsync() work again for
        // the tests that follow.
        const auto guard = qScopeGuard([] { tilvaFailFsync(0); });
        // Counts the refunds reported as recorded, to be compared with the database after each
        // round.
        std::size_t held = 0;
        // fsync() calls that fail from the commit on; -1: all of them.
        for (const int failingSyncs : {1, 2, -1}) {
            // Opened anew in each round, so the buttons reflect what the earlier rounds really
            // stored.
            details();
            SaleDetailsDialog *shown = screen->detailsDialog();
            // Once refunded, the sale is no longer voided from here: a refund is asked.
            QTest::mouseClick(shown->voidButton()->isVisible() ? shown->voidButton()
                                                               : shown->refundButton(),
                              Qt::LeftButton);
            RefundDialog *dialog = screen->refundFlow()->refundDialog();
            QVERIFY(dialog);
            // A void takes the whole sale and needs no quantity; a refund gives back one unit per
            // round.
            if (!dialog->windowTitle().startsWith(QStringLiteral("Annuler")))
                dialog->quantityField(0)->setValue(1);
            // Without a motif the dialog would refuse and the disk would never be reached. It is
            // picked by position, as its wording does not matter here.
            dialog->reasonBox()->setCurrentIndex(1);
            QSignalSpy recorded(screen->refundFlow(), &RefundFlow::recorded);
            QSignalSpy failed(screen->refundFlow(), &RefundFlow::failed);
            // A toast left from the previous round could otherwise satisfy the checks below.
            shop->forgetToasts();
            // Switched on only now, so that opening the details and the dialog is not affected,
            // and off again as soon as the outcome is known.
            tilvaFailFsync(failingSyncs);
            QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton);
            // Either outcome ends the wait; the branches below then check that the message fits
            // it.
            QTRY_VERIFY_WITH_TIMEOUT(recorded.count() + failed.count() > 0, 10000);
            tilvaFailFsync(0);
            if (recorded.count() > 0) {
                ++held;
                QVERIFY(shop->toast(QStringLiteral("Vente annulée"))
                        || shop->toast(QStringLiteral("Remboursement enregistré"))
                        || shop->toast(QStringLiteral("Opération enregistrée, mais le disque "
                                                      "signale des erreurs d'écriture")));
            } else {
                QCOMPARE(shop->toastText(QStringLiteral("Erreur")),
                         QStringLiteral("Erreur d'écriture sur le disque : l'opération n'a pas "
                                        "été enregistrée"));
            }
            // Without date limits the range covers all the shop's refunds. A refund told as failed
            // but stored, or told as recorded but missing, breaks the equality.
            QCOMPARE(shop->services()
                         .refundRepository()
                         ->findByDateRange(ScreenTestShop::kBusiness, std::nullopt, std::nullopt)
                         .size(),
                     held);
            shown->dismiss();
        }
        // The first failure is told as one.
        QVERIFY(held < 3);
    }

    // Takes a partly refunded sale through the second refund: the dialog's own checks, two refused
    // authorisations, then an accepted one, and at last what was stored and its PDF.
    void aCashierWithoutTheRightIsAuthorisedByAnAdministrator()
    {
        // This administrator is not the one logged in. The id given by create() is later expected
        // as the refund's approver.
        domain::Cashier admin;
        admin.username = std::string("awa");
        admin.role = std::string("admin");
        admin.businessId = std::string(ScreenTestShop::kBusiness);
        admin.permissions = domain::Permissions::all();
        const domain::Cashier created
            = shop->services().cashierRepository()->create(admin, "patron-2027");
        QVERIFY(shop->logInWith("cashier", domain::Permissions::none()));
        // Sold by the cashier without rights, who stays logged in throughout the test.
        const domain::Sale sale = sellThree();
        // A sale of an earlier day is refunded, never voided.
        const domain::Refund first = shop->services()
                                         .createRefundUseCase()
                                         ->execute({.saleId = sale.id(),
                                                    .kind = std::string(domain::kRefundRefund),
                                                    .lines = {{riz->id(), 1, true}},
                                                    .reason = "Article défectueux",
                                                    .cashierId = created.id,
                                                    .userHasRight = true})
                                         .refund;
        // 10 - 3 sold + 1 put back = 8.
        QCOMPARE(stock(), 8.0);
        open();
        details();
        SaleDetailsDialog *shown = screen->detailsDialog();
        QVERIFY(shown->texts().contains(QStringLiteral("Remboursée en partie")));
        // The sale was made today, yet the refund already recorded rules out a void; only the
        // refund button remains.
        QVERIFY(!shown->voidButton()->isVisible());
        QVERIFY(shown->refundButton()->isVisible());

        QTest::mouseClick(shown->refundButton(), Qt::LeftButton);
        RefundDialog *dialog = screen->refundFlow()->refundDialog();
        QVERIFY(dialog);
        // One of the three was given back already: two are left.
        QCOMPARE(dialog->quantityField(0)->maximum(), 2.0);
        // Two units at 1500 make the 3000 expected in the total.
        dialog->quantityField(0)->setValue(2);
        // Unticked, so these two units must not return to the stock; this is checked after the
        // recording.
        dialog->restockBox(0)->setChecked(false);
        QCOMPARE(dialog->totalLabel()->text(),
                 QStringLiteral("Total à rembourser: ")
                     + QString::fromStdString(common::formatCurrency(3000)));
        dialog->reasonBox()->setCurrentText(QStringLiteral("Autre"));
        QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton);
        // The motif "Autre" is not enough by itself: the dialog stays open until a note is given.
        QCOMPARE(dialog->errorLabel()->text(), QStringLiteral("Indiquez une note pour ce motif"));
        dialog->noteField()->setText(QStringLiteral("Sac percé à la livraison"));
        QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton);

        // The refund is complete, but the cashier lacks the right, so confirming it leads to the
        // authorisation and not to a recording.
        QTRY_VERIFY(screen->refundFlow()->authorisationDialog());
        AdminAuthorisationDialog *authorise = screen->refundFlow()->authorisationDialog();
        // The signal comes after a refused attempt as well, which makes it the moment to read the
        // error or the dialog's state.
        QSignalSpy checked(authorise, &AdminAuthorisationDialog::checked);
        authorise->usernameField()->setText(QStringLiteral("awa"));
        authorise->passwordField()->setText(QStringLiteral("mauvais"));
        QTest::mouseClick(authorise->authoriseButton(), Qt::LeftButton);
        QVERIFY(checked.wait(20000));
        QCOMPARE(authorise->errorLabel()->text(), QStringLiteral("Identifiants incorrects"));
        // The one refund found is the one made at the start; the refused attempt added nothing.
        QCOMPARE(shop->services().refundRepository()->findBySale(sale.id()).size(), 1u);
        // The cashier's own password authorises nothing.
        authorise->usernameField()->setText(QString::fromStdString(*shop->user().username));
        authorise->passwordField()->setText(QStringLiteral("secret1"));
        QTest::mouseClick(authorise->authoriseButton(), Qt::LeftButton);
        QVERIFY(checked.wait(20000));
        // Still visible means refused: an accepted authorisation would go on to record the refund.
        QVERIFY(authorise->isVisible());

        QSignalSpy recorded(screen->refundFlow(), &RefundFlow::recorded);
        authorise->usernameField()->setText(QStringLiteral("awa"));
        authorise->passwordField()->setText(QStringLiteral("patron-2027"));
        QTest::mouseClick(authorise->authoriseButton(), Qt::LeftButton);
        QVERIFY(recorded.wait(20000));
        const auto refunds = shop->services().refundRepository()->findBySale(sale.id());
        QCOMPARE(refunds.size(), 2u);
        // Relies on findBySale() returning the newest refund last. The reference points into the
        // refunds list, which must stay alive while it is used.
        const domain::RefundInit &made = refunds.back().fields();
        // The two roles are kept apart: the administrator is stored as the approver, the logged-in
        // user as the cashier. A missing value becomes an empty string and fails the comparison.
        QCOMPARE(made.approvedBy.valueOr(std::string()), created.id);
        QCOMPARE(made.cashierId.valueOr(std::string()), shop->user().id);
        QCOMPARE(made.note.valueOr(std::string()), std::string("Sac percé à la livraison"));
        QCOMPARE(refunds.back().total(), 3000.0);
        // Damaged: nothing back to stock.
        QCOMPARE(stock(), 8.0);
        // The second slip of this shop, hence 000002.
        QCOMPARE(shop->toastText(QStringLiteral("Remboursement enregistré")),
                 QStringLiteral("Avoir N° C1-AV-000002 · ")
                     + QString::fromStdString(common::formatCurrency(3000)));
        // The details reload after the recording, so the new state is waited for. With 1 + 2 = 3
        // units given back nothing is left to refund, and the button goes.
        QTRY_VERIFY(shown->texts().contains(QStringLiteral("Remboursée")));
        QVERIFY(!shown->refundButton()->isVisible());

        // The new slip as a PDF, from its line in the details.
        QPushButton *pdf = nullptr;
        // The button is found by its accessible name, which holds the slip's number and so tells
        // it from the first slip's button.
        for (QPushButton *b : shown->findChildren<QPushButton *>()) {
            if (b->accessibleName() == QStringLiteral("PDF de l'avoir N° C1-AV-000002"))
                pdf = b;
        }
        QVERIFY(pdf);
        QSignalSpy exported(screen->refundFlow(), &RefundFlow::slipExported);
        QTest::mouseClick(pdf, Qt::LeftButton);
        QVERIFY(exported.wait(10000));
        // The file takes its name from the slip's number and lands in the shop's download folder.
        QVERIFY(QFileInfo::exists(shop->downloadDir() + QStringLiteral("/avoir-C1-AV-000002.pdf")));
        QVERIFY(first.number() == "C1-AV-000001");
    }
};

QTEST_MAIN(HistoryRefundTest)
#include "HistoryRefundTest.moc"
