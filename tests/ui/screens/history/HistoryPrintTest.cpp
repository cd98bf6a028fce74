/*
 * Drives the history's sale details over a test shop whose printer address points at a local TCP
 * listener that keeps the bytes it receives. One test compares those bytes with a receipt laid out
 * separately from the same sale, then repeats the print with a device path that does not exist.
 * The other runs once for each of three buttons, presses it from the keyboard and follows the
 * focus until Escape closes the details. In both, the sale is stored before the history opens and
 * the printer is chosen before the button is pressed.
 */
#include "../pos/ScreenTestShop.h"
#include "PrintListener.h"

#include "accounts/HybridSessionService.h"
#include "accounts/SessionRecord.h"
#include "app/Shop.h"
#include "documents/EscPos.h"
#include "documents/PrinterTarget.h"
#include "domain/BusinessRepository.h"
#include "domain/SaleRepository.h"
#include "storage/LocalStorage.h"
#include "ui/frame/MainWindow.h"
#include "ui/frame/Router.h"
#include "ui/frame/ToastService.h"
#include "ui/screens/history/HistoryScreen.h"
#include "ui/screens/history/ReceiptText.h"
#include "ui/screens/history/SaleDetailsDialog.h"
#include "ui/screens/history/SaleListModel.h"

#include <QApplication>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace tilva;
using namespace tilva::ui;
using tilva::ui::test::ScreenTestShop;

namespace {

using Listener = tilva::testing::PrintListener;

// Writes the choice straight to local storage, so a test can switch printers while the screen is
// open and the next print uses the new one. The roll is fixed at 58 mm, and an expected job must
// be laid out for that same width.
void choosePrinter(ScreenTestShop &shop, const std::string &uri)
{
    shop.services().localStorage().setItem(
        documents::PrinterChoice::kStorageKey,
        documents::PrinterChoice{documents::PrinterTarget::parse(uri), documents::RollWidth::Mm58}
            .toStoredText());
}

} // namespace

class HistoryPrintTest : public QObject
{
    Q_OBJECT

private slots:
    // "Imprimer" beside "Partager" and "PDF" prints the text receipt that "Partager" shares;
    // a print that fails says why and the sale stays as it was.
    void theDetailsPrintTheSharedReceipt()
    {
        // Declared before the screen, so it is destroyed after the screen that works on its
        // services.
        ScreenTestShop shop;
        QVERIFY(shop.logIn("admin"));
        domain::Business business;
        business.id = "biz-print";
        business.name = "Boutique Awa";
        business.phone = "0700000000";
        business.userId = shop.user().id;
        business.createdAt = common::now();
        shop.services().businessRepository()->create(business);
        // The line and the total agree: 2 x 4500 = 9000. The saved sale is kept to build the
        // expected receipt and to read the row again at the end.
        const domain::Sale sale = shop.services().saleRepository()->save(domain::Sale(
            {.id = "sale_0a1b2c3d-0000-4000-8000-000000000001",
             .items = {domain::SaleLine{"prod_riz", "Riz parfumé 5 kg", 2, 4500, 9000}},
             .total = 9000,
             .paymentMethod = "cash",
             .cashierId = shop.user().id,
             .businessId = std::string(ScreenTestShop::kBusiness)}));

        HistoryScreen screen(shop.services(), shop.toasts());
        QSignalSpy loaded(&screen, &HistoryScreen::listLoaded);
        screen.setUser(shop.user());
        screen.resize(1200, 800);
        screen.show();
        // wait() only notices a signal emitted while it runs, so a load that ended earlier is
        // looked for in the count first.
        QVERIFY(loaded.count() > 0 || loaded.wait(10000));
        // The expected receipt below is built from screen.business(), so the business must have
        // arrived before anything is printed.
        QTRY_VERIFY(screen.businessKnown());
        QTRY_VERIFY(screen.saleModel()->saleAt(0));
        screen.openDetails(0);
        SaleDetailsDialog *details = screen.detailsDialog();
        QTRY_VERIFY(details->sale());
        QCOMPARE(details->printButton()->text(), QStringLiteral("Imprimer"));
        QCOMPARE(details->printButton()->parentWidget(), details->pdfButton()->parentWidget());

        Listener listener;
        // The port is read from the running server, so no fixed port has to be free on the
        // machine.
        choosePrinter(shop, "tcp://127.0.0.1:" + std::to_string(listener.server.serverPort()));
        QSignalSpy printed(&screen, &HistoryScreen::printFinished);
        QTest::mouseClick(details->printButton(), Qt::LeftButton);
        QVERIFY(printed.wait(10000));
        // takeFirst() also empties the spy, so the check after the second print reads that print's
        // own result.
        QCOMPARE(printed.takeFirst().at(0).toBool(), true);
        const std::string expected = documents::escPosJob(documents::layoutReceipt(
            documents::textLines(receiptText(sale, screen.business(), ReceiptCopy::Duplicate)),
            documents::RollWidth::Mm58));
        // The end of the print can be told before the listener has read the last bytes, so the
        // comparison is retried while events are processed.
        QTRY_COMPARE(listener.received, QByteArray::fromStdString(expected));
        // Both sides of the comparison above take the business from the screen; only a literal
        // name proves that the right one was printed.
        QVERIFY(listener.received.contains("Boutique Awa"));
        // Printed from the history, the receipt is a copy and says so under its title.
        QVERIFY(listener.received.contains("==========\nDUPLICATA\n"));
        QVERIFY(shop.toast("Reçu imprimé"));

        // The part after "file:" is the device path, and the error toast below must name it.
        choosePrinter(shop, "file:/nonexistent/usb/lp0");
        QTest::mouseClick(details->printButton(), Qt::LeftButton);
        QVERIFY(printed.wait(10000));
        QCOMPARE(printed.takeFirst().at(0).toBool(), false);
        QCOMPARE(shop.toastText("Impression impossible"),
                 QStringLiteral("Périphérique introuvable: /nonexistent/usb/lp0"));
        // A failed print leaves the button usable for another try.
        QVERIFY(details->printButton()->isEnabled());
        const auto stored = shop.services().saleRepository()->findById(sale.id());
        QVERIFY(stored);
        QCOMPARE(stored->total().valueOr(0), 9000.0);
    }

    // In the window, after "PDF", "Imprimer" or "Exporter en Excel" (each busy while it works)
    // the focus stays in the details, and Escape closes them before the toast that told the end,
    // even from that toast.
    void escapeClosesTheDetailsAfterEachButton_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("toldBy");
        QTest::newRow("PDF") << "PDF"
                             << "Reçu exporté";
        QTest::newRow("Imprimer") << "Imprimer"
                                  << "Reçu imprimé";
        QTest::newRow("Exporter en Excel") << "Exporter en Excel"
                                           << "Export réussi";
    }

    void escapeClosesTheDetailsAfterEachButton()
    {
        QFETCH(QString, button);
        QFETCH(QString, toldBy);
        ScreenTestShop shop;
        QVERIFY(shop.logIn("admin"));
        // Saved before the window is built, because the window is given the workspace and no user.
        accounts::HybridSessionService(shop.services().localStorage())
            .saveSession(accounts::SessionRecord::forUser(shop.user(), common::now()));
        shop.addProduct("Riz", 4500, 10, "Autre");
        shop.services().saleRepository()->save(
            domain::Sale({.id = "sale_0a1b2c3d-0000-4000-8000-000000000002",
                          .items = {domain::SaleLine{"prod_riz", "Riz", 2, 4500, 9000}},
                          .total = 9000,
                          .paymentMethod = "cash",
                          .cashierId = shop.user().id,
                          .businessId = std::string(ScreenTestShop::kBusiness),
                          .createdAt = common::now()}));
        Listener listener;
        choosePrinter(shop, "tcp://127.0.0.1:" + std::to_string(listener.server.serverPort()));

        tilva::testing::Window w(shop.services().workspace());
        w.open(QStringLiteral("/history"));
        HistoryScreen *history = nullptr;
        // Until the route is reached the cast gives null, and the && keeps isLoaded() from being
        // called on it; the whole expression is tried again until it holds.
        QTRY_VERIFY((history = qobject_cast<HistoryScreen *>(w.window->router()->currentScreen()))
                    && history->isLoaded());
        // Qt reports a focus widget only while one of the application's windows is active, so the
        // focus checks depend on this.
        w.window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w.window.get()));
        QTRY_VERIFY(history->saleModel()->saleAt(0));
        history->openDetails(0);
        SaleDetailsDialog *details = history->detailsDialog();
        QTRY_VERIFY(details->isVisible());

        QStringList strayed;
        // Collects the accessible name of each widget outside the details that takes the focus
        // while they are visible. A null widget, meaning that nothing has the focus, is not
        // counted.
        const auto watch
            = connect(qApp, &QApplication::focusChanged, this, [&](QWidget *, QWidget *now) {
                  if (details->isVisible() && now && now != details && !details->isAncestorOf(now))
                      strayed << now->accessibleName();
              });
        QPushButton *pressed = button == "PDF"        ? details->pdfButton()
                               : button == "Imprimer" ? details->printButton()
                                                      : details->excelButton();
        pressed->setFocus(Qt::TabFocusReason);
        // QCOMPARE needs both sides to have the same type, hence the cast to QWidget.
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(pressed));
        QSignalSpy printed(history, &HistoryScreen::printFinished);
        QSignalSpy exported(history, &HistoryScreen::exportFinished);
        QTest::keyClick(pressed, Qt::Key_Space);
        // Which of the two signals comes depends on the button, so the sum of both is awaited.
        QTRY_VERIFY(printed.count() + exported.count() > 0);
        const ToastService &toasts = ToastService::shared();
        // The pointer leads into the service's toasts, so the lambda is called anew for each check
        // and its result is not kept.
        const auto told = [&]() -> const Toast * {
            for (const Toast &t : toasts.toasts())
                if (t.title == std::optional<std::string>(toldBy.toStdString()))
                    return &t;
            return nullptr;
        };
        QTRY_VERIFY(told());
        // Qt moves the focus away from a widget that gets disabled, so the focus is judged only
        // once the button is enabled again.
        QTRY_VERIFY(pressed->isEnabled());
        // Disconnected before F8, which takes the focus out of the details on purpose.
        disconnect(watch);
        QCOMPARE(strayed, QStringList());
        QWidget *focus = QApplication::focusWidget();
        QVERIFY(focus == details || details->isAncestorOf(focus));

        // F8 takes the focus to the toasts above; Escape there still closes the details first.
        QTest::keyClick(focus, Qt::Key_F8);
        QTRY_VERIFY(QApplication::focusWidget()
                    && QApplication::focusWidget()->objectName() == "ToastCard");
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QVERIFY(!details->isVisible());
        // The toast is still open, so this Escape closed the details and nothing else.
        QVERIFY(told() && told()->open);
        QVERIFY(QApplication::focusWidget() && !details->isAncestorOf(QApplication::focusWidget()));
        // The service is shared by the whole process and would carry the toast into the next row.
        ToastService::shared().dismiss();
    }
};

QTEST_MAIN(HistoryPrintTest)
#include "HistoryPrintTest.moc"
