/*
 * Follows a product's barcode through the add and edit dialogs on a real screen and database. init
 * makes a shop with an administrator, open() shows the screen once its list is loaded, and the
 * test then submits a duplicate code, a free code and an unchanged one. A refused submit is
 * awaited through actionFinished, a successful one through listLoaded.
 */
#include "../pos/ScreenTestShop.h"

#include "ui/screens/products/ProductFormDialog.h"
#include "ui/screens/products/ProductListModel.h"
#include "ui/screens/products/ProductsScreen.h"
#include "ui/widgets/NumberField.h"

#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace tilva;
using namespace tilva::ui;
using tilva::ui::test::ScreenTestShop;

class ProductBarcodeTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<ScreenTestShop> shop;
    // Declared after the shop because it uses the shop's services and toasts: it must go first,
    // the same order that cleanup follows.
    std::unique_ptr<ProductsScreen> screen;

    // Needs a logged-in shop, since user() dereferences the stored account. Products added
    // beforehand are in the list by the time it returns.
    void open()
    {
        screen = std::make_unique<ProductsScreen>(shop->services(), shop->toasts());
        screen->setUser(shop->user());
        screen->resize(1200, 800);
        screen->show();
        QVERIFY(QTest::qWaitForWindowExposed(screen.get()));
        QTRY_VERIFY(!screen->isLoading());
    }

private slots:
    void init()
    {
        shop = std::make_unique<ScreenTestShop>();
        QVERIFY(shop->logIn("admin"));
    }

    void cleanup()
    {
        screen.reset();
        shop.reset();
    }

    // A scan fills the field and submits nothing; a code that another live product holds is
    // refused under the field with that product's name, and a free one is saved.
    void aScannedCodeIsFilledAndADuplicateRefused()
    {
        shop->addProduct("Riz parfumé", 4500, 8, "Céréales", 0, "6111");
        open();
        screen->openAdd();
        ProductFormDialog *dialog = screen->addDialog();
        QTRY_VERIFY(dialog->isVisible());
        QTest::keyClicks(dialog->nameField(), "Sucre");
        QTest::keyClicks(dialog->stockField(), "5");
        dialog->barcodeField()->setFocus();
        // Sends the digits and then Return, as a scanner does. Return must neither close the
        // dialog nor lose the code.
        QTest::keyClicks(dialog->barcodeField(), "6111");
        QTest::keyClick(dialog->barcodeField(), Qt::Key_Return);
        QCOMPARE(dialog->barcodeField()->text(), QStringLiteral("6111"));
        QVERIFY(dialog->isVisible());

        // The spy exists before the click, so a quick answer cannot slip past it.
        QSignalSpy finished(screen.get(), &ProductsScreen::actionFinished);
        QTest::mouseClick(dialog->submitButton(), Qt::LeftButton);
        QVERIFY(finished.wait(10000));
        QCOMPARE(dialog->errorShownFor(dialog->barcodeField()),
                 QStringLiteral("Ce code-barres est déjà utilisé par « Riz parfumé »"));
        QVERIFY(dialog->isVisible());
        // Still only the rice: the refused product was not stored.
        QCOMPARE(shop->storedProducts().size(), std::size_t(1));

        // Only the code changes; the name and stock typed earlier are still in the open dialog, so
        // this submit can succeed.
        dialog->barcodeField()->setText("6112");
        QSignalSpy loaded(screen.get(), &ProductsScreen::listLoaded);
        QTest::mouseClick(dialog->submitButton(), Qt::LeftButton);
        QVERIFY(loaded.wait(10000));
        QVERIFY(!dialog->isVisible());
        QCOMPARE(shop->storedProducts().size(), std::size_t(2));

        // A product keeps its own code when edited.
        int row = -1;
        // Looks the product up by name instead of assuming where the list sorts it.
        for (int r = 0; r < screen->productModel()->rowCount(); ++r) {
            if (screen->productModel()->productAt(r)->name() == "Riz parfumé")
                row = r;
        }
        screen->openEdit(row);
        ProductFormDialog *edit = screen->editDialog();
        QTRY_VERIFY(edit->isVisible());
        QCOMPARE(edit->barcodeField()->text(), QStringLiteral("6111"));
        QSignalSpy reloaded(screen.get(), &ProductsScreen::listLoaded);
        // Submits with code 6111 untouched. The duplicate check has to leave out the product being
        // edited, or no product with a code could be saved again.
        QTest::mouseClick(edit->submitButton(), Qt::LeftButton);
        QVERIFY(reloaded.wait(10000));
        QVERIFY(shop->toast("Produit modifié"));
    }
};

QTEST_MAIN(ProductBarcodeTest)
#include "ProductBarcodeTest.moc"
