/*
 * Opens the application window at 800 × 600 on several routes and checks that no shown widget runs
 * past its edges out of reach. Products and one large sale are first written to a data folder
 * through app::Shop; the window then opens on that folder with a stored session. cutWidgets()
 * compares the widget tree with the window's rectangle, and scrollAreaOf() tells it which content
 * can still be scrolled into view. The point of sale and the product list get further checks of
 * their own, and the folder is renewed for each data row.
 */
#include "../ScreenTestSupport.h"

#include "app/Shop.h"
#include "domain/CreateSaleUseCase.h"
#include "ui/frame/Frame.h"
#include "ui/frame/MainWindow.h"
#include "ui/frame/Router.h"
#include "ui/frame/Theme.h"
#include "ui/frame/ToastService.h"
#include "ui/frame/Toaster.h"
#include "ui/screens/home/HomeScreen.h"
#include "ui/screens/pos/PosProductDelegate.h"
#include "ui/screens/pos/PosScreen.h"
#include "ui/screens/products/ProductListModel.h"
#include "ui/screens/products/ProductsScreen.h"
#include "ui/widgets/CardGridView.h"
#include "ui/widgets/SummaryCard.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QLineEdit>
#include <QScrollBar>
#include <QTest>

using namespace tilva;
using namespace tilva::testing;

namespace {

// The scrolling area a widget is shown in, if any.
const QAbstractScrollArea *scrollAreaOf(const QWidget *widget, const QWidget *window)
{
    // The climb starts at the parent, so passing a scroll area returns the next one around it;
    // cutWidgets() relies on this to walk outwards through nested areas.
    for (const QWidget *up = widget->parentWidget(); up && up != window; up = up->parentWidget()) {
        // Only what lies inside the viewport moves with the scroll. An area's own scroll bars, and
        // the viewport itself, are not counted as its content.
        if (const auto *area = qobject_cast<const QAbstractScrollArea *>(up);
            area && area->viewport()->isAncestorOf(widget))
            return area;
    }
    return nullptr;
}

// Every shown widget of the window that lies, even in part, past its edges: across, never;
// down, only inside an area that scrolls down to it.
QStringList cutWidgets(QWidget *window)
{
    QStringList cut;
    const QRect bounds = window->rect();
    for (QWidget *widget : window->findChildren<QWidget *>()) {
        // isVisible() is also false under a hidden parent. Popups and dialogs are windows with a
        // place of their own, so this window's edges do not bind them.
        if (!widget->isVisible() || widget->isWindow())
            continue;
        const QRect at(widget->mapTo(window, QPoint(0, 0)), widget->size());
        // QRect::right() is left + width - 1. A widget 800 wide at x = 0 ends at 799, like the
        // window, and passes; at x = 1 it ends at 800 and is reported.
        bool across = at.left() < bounds.left() || at.right() > bounds.right();
        bool down = at.top() < bounds.top() || at.bottom() > bounds.bottom();
        for (const QAbstractScrollArea *area = scrollAreaOf(widget, window); area;
             area = scrollAreaOf(area, window)) {
            // One enclosing area with a scroll range is enough to excuse a widget past the top or
            // bottom. Nothing here clears "across".
            down = down && area->verticalScrollBar()->maximum() == 0;
        }
        if (across || down)
            cut << QStringLiteral("%1 %2 (%3,%4 %5x%6)")
                       .arg(QString::fromLatin1(widget->metaObject()->className()),
                            widget->objectName())
                       .arg(at.x())
                       .arg(at.y())
                       .arg(at.width())
                       .arg(at.height());
    }
    return cut;
}

} // namespace

// At the smallest window, 800 × 600, every screen shows its content whole.
class SmallWindowTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { ui::applyTheme(*qApp); }
    // Qt Test calls init() and cleanup() around each data row, so no row sees the products or the
    // session of another.
    void init() { folder_ = std::make_unique<DataFolder>(); }
    void cleanup() { folder_.reset(); }

    void everyScreenFitsTheSmallestWindow_data()
    {
        QTest::addColumn<QString>("route");
        QTest::newRow("home") << "/";
        QTest::newRow("point of sale with three lines") << "/pos";
        QTest::newRow("products") << "/products";
        QTest::newRow("cashiers") << "/cashiers";
        QTest::newRow("settings") << "/settings";
        QTest::newRow("not found") << "/nulle-part";
    }

    void everyScreenFitsTheSmallestWindow()
    {
        QFETCH(QString, route);
        const domain::Cashier admin = folder_->createAccount("awa", "secret1", true, "bus_1");
        {
            // The block ends the life of these services before the window opens on the same
            // folder.
            app::Shop services(folder_->workspace());
            for (int i = 1; i <= 8; ++i) {
                services.productRepository()->save(
                    domain::Product({.id = "prod_" + std::to_string(i),
                                     .name = "Produit numéro " + std::to_string(i),
                                     .price = 1500.0 * i,
                                     .cost = 1000.0 * i,
                                     .stock = 20,
                                     .category = "Épicerie",
                                     .businessId = "bus_1"}));
            }
            // A big day: amounts of eight digits in the figures of the home screen.
            services.productRepository()->save(domain::Product({.id = "prod_big",
                                                                .name = "Groupe électrogène",
                                                                .price = 2'500'000,
                                                                .cost = 1'900'000,
                                                                .stock = 10,
                                                                .businessId = "bus_1"}));
            domain::CreateSaleInput sale;
            domain::CreateSaleLine line;
            line.productId = "prod_big";
            line.productName = "Groupe électrogène";
            line.quantity = 5;
            line.unitPrice = 2'500'000;
            // 5 × 2 500 000 = 12 500 000, the eight-digit amount wanted; the 10 units in stock
            // cover the 5 sold.
            line.subtotal = Json(12'500'000);
            sale.items.push_back(line);
            sale.paymentMethod = std::string("cash");
            sale.cashierId = admin.id;
            sale.businessId = std::string("bus_1");
            services.createSaleUseCase()->execute(sale);
        }
        // Stored before the window is built, so that it can start with the admin signed in.
        folder_->storeSession(admin);
        Window w(*folder_);
        // An explicit minimum replaces the one a layout would compute. Content that needs more
        // room is then cut, where the check finds it, instead of enlarging the window.
        w.window->setMinimumSize(800, 600);
        w.window->resize(800, 600);
        w.open(route);
        QTRY_VERIFY(w.authReady());
        QTRY_VERIFY(w.window->router()->isCurrentLoaded());
        QWidget *screen = w.window->router()->currentScreen();
        QCOMPARE(w.window->size(), QSize(800, 600));

        if (auto *pos = qobject_cast<ui::PosScreen *>(screen)) {
            // Emitting the signal stands for a click on a card. The first three rows are different
            // products, so each one opens its own cart line.
            for (int row = 0; row < 3; ++row)
                emit pos->productGrid()->cardTriggered(pos->productModel()->index(row));
            QCOMPARE(pos->cart().lineCount(), 3);
            // Delivers the pending layout requests, so the heights below are those of the filled
            // cart.
            QApplication::processEvents();
            // Stacked under the products, the cart takes at most half the height (room for
            // three whole lines), and the grid shows at least one whole row of cards.
            const QWidget *cart = pos->cartFooter()->parentWidget();
            QVERIFY2(cart->height() <= w.window->height() / 2,
                     qPrintable(QString::number(cart->height())));
            QVERIFY2(pos->productGrid()->viewport()->height()
                         >= ui::PosProductDelegate::kCardHeight,
                     qPrintable(QString::number(pos->productGrid()->viewport()->height())));
        }
        if (auto *products = qobject_cast<ui::ProductsScreen *>(screen)) {
            // The figures and the search scroll away with the cards.
            QVERIFY(products->productGrid()->isAncestorOf(products->summaryCard(0)));
            QVERIFY(products->productGrid()->isAncestorOf(products->searchField()));
        }
        // Leaves layouts and timers that are still running time to finish before positions are
        // read.
        QTest::qWait(200);
        const QStringList cut = cutWidgets(w.window.get());
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QStringLiteral("\n"))));

        // Comes after the search for cut widgets, so the toast is not among the widgets judged
        // there.
        if (auto *pos = qobject_cast<ui::PosScreen *>(screen)) {
            // The toasts keep clear of the total and the pay button.
            ui::ToastService::shared().toast({.title = std::string("Vente enregistrée")});
            QTRY_VERIFY(w.frame->toaster()->isVisible());
            const QRect footer(pos->cartFooter()->mapTo(w.frame, QPoint(0, 0)),
                               pos->cartFooter()->size());
            // Polled, because the toaster may still be moving when it first becomes visible.
            QTRY_VERIFY(!w.frame->toaster()->geometry().intersects(footer));
            // The toast service is shared by the whole process; a toast left up could show in the
            // next row's window.
            ui::ToastService::shared().dismiss();
        }
    }

private:
    std::unique_ptr<DataFolder> folder_;
};

QTEST_MAIN(SmallWindowTest)
#include "SmallWindowTest.moc"
