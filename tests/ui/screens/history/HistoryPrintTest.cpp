#include "../pos/ScreenTestShop.h"
#include "PrintListener.h"

#include "app/Shop.h"
#include "documents/EscPos.h"
#include "documents/PrinterTarget.h"
#include "domain/BusinessRepository.h"
#include "domain/SaleRepository.h"
#include "storage/LocalStorage.h"
#include "ui/screens/history/HistoryScreen.h"
#include "ui/screens/history/ReceiptText.h"
#include "ui/screens/history/SaleDetailsDialog.h"
#include "ui/screens/history/SaleListModel.h"

#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace tilva;
using namespace tilva::ui;
using tilva::ui::test::ScreenTestShop;

namespace {

using Listener = tilva::testing::PrintListener;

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
        ScreenTestShop shop;
        QVERIFY(shop.logIn("admin"));
        domain::Business business;
        business.id = "biz-print";
        business.name = "Boutique Awa";
        business.phone = "0700000000";
        business.userId = shop.user().id;
        business.createdAt = common::now();
        shop.services().businessRepository()->create(business);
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
        QVERIFY(loaded.count() > 0 || loaded.wait(10000));
        QTRY_VERIFY(screen.businessKnown());
        QTRY_VERIFY(screen.saleModel()->saleAt(0));
        screen.openDetails(0);
        SaleDetailsDialog *details = screen.detailsDialog();
        QTRY_VERIFY(details->sale());
        QCOMPARE(details->printButton()->text(), QStringLiteral("Imprimer"));
        QCOMPARE(details->printButton()->parentWidget(), details->pdfButton()->parentWidget());

        Listener listener;
        choosePrinter(shop, "tcp://127.0.0.1:" + std::to_string(listener.server.serverPort()));
        QSignalSpy printed(&screen, &HistoryScreen::printFinished);
        QTest::mouseClick(details->printButton(), Qt::LeftButton);
        QVERIFY(printed.wait(10000));
        QCOMPARE(printed.takeFirst().at(0).toBool(), true);
        const std::string expected = documents::escPosJob(documents::layoutReceipt(
            documents::textLines(receiptText(sale, screen.business(), ReceiptCopy::Duplicate)),
            documents::RollWidth::Mm58));
        QTRY_COMPARE(listener.received, QByteArray::fromStdString(expected));
        QVERIFY(listener.received.contains("Boutique Awa"));
        // Printed from the history, the receipt is a copy and says so under its title.
        QVERIFY(listener.received.contains("==========\nDUPLICATA\n"));
        QVERIFY(shop.toast("Reçu imprimé"));

        choosePrinter(shop, "file:/nonexistent/usb/lp0");
        QTest::mouseClick(details->printButton(), Qt::LeftButton);
        QVERIFY(printed.wait(10000));
        QCOMPARE(printed.takeFirst().at(0).toBool(), false);
        QCOMPARE(shop.toastText("Impression impossible"),
                 QStringLiteral("Périphérique introuvable: /nonexistent/usb/lp0"));
        QVERIFY(details->printButton()->isEnabled());
        const auto stored = shop.services().saleRepository()->findById(sale.id());
        QVERIFY(stored);
        QCOMPARE(stored->total().valueOr(0), 9000.0);
    }
};

QTEST_MAIN(HistoryPrintTest)
#include "HistoryPrintTest.moc"
