/*
 * Opens screens and dialogs in a window that fills the display and measures whether a widget is
 * cut off. Every test gets a new data folder; open() puts accounts, products and one sale in it,
 * stores a session, builds the window on a route and waits until it has settled. The tests then
 * pass the window or dialog to cutWidgets, which returns a description of each offender, so one
 * failure lists them all. Two more tests measure the figures on the home screen and the room for
 * the cart and product cards at the point of sale.
 */
#include "../ScreenTestSupport.h"

#include "app/Shop.h"
#include "domain/CreateSaleUseCase.h"
#include "ui/frame/DisplayText.h"
#include "ui/frame/Frame.h"
#include "ui/frame/MainWindow.h"
#include "ui/frame/Router.h"
#include "ui/frame/Theme.h"
#include "ui/frame/ToastService.h"
#include "ui/frame/Toaster.h"
#include "ui/screens/cashiers/CashierFormDialog.h"
#include "ui/screens/cashiers/CashiersScreen.h"
#include "ui/screens/dashboard/DashboardScreen.h"
#include "ui/screens/history/HistoryScreen.h"
#include "ui/screens/history/SaleDetailsDialog.h"
#include "ui/screens/history/SaleListModel.h"
#include "ui/screens/home/HomeCards.h"
#include "ui/screens/home/HomeScreen.h"
#include "ui/screens/pos/CartView.h"
#include "ui/screens/pos/PaymentDialog.h"
#include "ui/screens/pos/PosProductDelegate.h"
#include "ui/screens/pos/PosScreen.h"
#include "ui/screens/products/ProductFormDialog.h"
#include "ui/screens/products/ProductListModel.h"
#include "ui/screens/products/ProductsScreen.h"
#include "ui/widgets/CardGridView.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTest>

using namespace tilva;
using namespace tilva::testing;

namespace {

// The scrolling area a widget is shown in, if any, below `top`.
const QAbstractScrollArea *scrollAreaOf(const QWidget *widget, const QWidget *top)
{
    // Goes up the parents and stops at the nearest area. The viewport test matters: scroll bars
    // and headers are children of the area too, but they do not move with its content, so they do
    // not count as scrolled.
    for (const QWidget *up = widget->parentWidget(); up && up != top; up = up->parentWidget()) {
        if (const auto *area = qobject_cast<const QAbstractScrollArea *>(up);
            area && area->viewport()->isAncestorOf(widget))
            return area;
    }
    // Null means that no scrolling can bring the widget into view.
    return nullptr;
}

QString describe(const QWidget *widget, const QRect &at)
{
    // Gives the class, the object name, then the accessible name or else a label's text, and last
    // the rectangle, for example: QLabel total "Total" (10,20 200x30).
    QString text = QString::fromLatin1(widget->metaObject()->className());
    if (!widget->objectName().isEmpty())
        text += QLatin1Char(' ') + widget->objectName();
    if (!widget->accessibleName().isEmpty())
        text += QStringLiteral(" \"%1\"").arg(widget->accessibleName());
    else if (const auto *label = qobject_cast<const QLabel *>(widget);
             label && !label->text().isEmpty())
        text += QStringLiteral(" \"%1\"").arg(label->text());
    // Only the literal with the four numbers goes through arg(), so a percent sign in a name or
    // label cannot be taken for a placeholder.
    return text
           + QStringLiteral(" (%1,%2 %3x%4)")
                 .arg(at.x())
                 .arg(at.y())
                 .arg(at.width())
                 .arg(at.height());
}

// Every shown widget of `top` (the window, or a dialog of its own) that lies, even in part,
// outside `bounds` (in global coordinates): across, never; down, only inside an area that
// scrolls down to it. A label too narrow for its one line of text is cut as well.
QStringList cutWidgets(const QWidget *top, const QRect &bounds)
{
    QStringList cut;
    for (const QWidget *widget : top->findChildren<QWidget *>()) {
        // findChildren follows object parents, so it also returns dialogs owned by `top` and what
        // they contain. These belong to another window and are left out. It follows that `top`
        // must itself be a window: for an embedded widget everything would be skipped and the list
        // would be empty.
        if (!widget->isVisible() || widget->isWindow() || widget->window() != top)
            continue;
        const QRect at(widget->mapToGlobal(QPoint(0, 0)), widget->size());
        // QRect::right() is left + width - 1 on both sides of the comparison, so a widget that
        // ends exactly on the edge passes. In bounds 800 wide from 0, a widget at 700 may be 100
        // wide (right 799) but not 101 (right 800).
        const bool across = at.left() < bounds.left() || at.right() > bounds.right();
        bool down = at.top() < bounds.top() || at.bottom() > bounds.bottom();
        // Areas can be nested, so each one up to `top` is tried. One whose vertical bar has a
        // range is enough to excuse the widget; a maximum of 0 means there is nothing to scroll. A
        // widget cut across is never excused.
        for (const QAbstractScrollArea *area = scrollAreaOf(widget, top); area;
             area = scrollAreaOf(area, top)) {
            down = down && area->verticalScrollBar()->maximum() == 0;
        }
        if (across || down)
            cut << describe(widget, at);
        const auto *label = qobject_cast<const QLabel *>(widget);
        // Wrapped labels and those with a picture are left out, since their size hint is not the
        // width of one line of text. A label can be listed twice, for its place and for its text.
        if (label && !label->wordWrap() && label->pixmap().isNull() && !label->text().isEmpty()
            && label->sizeHint().width() > label->width())
            cut << QStringLiteral("text of ") + describe(widget, at);
    }
    return cut;
}

// The screen's available geometry, which the window fills.
QRect available()
{
    return QGuiApplication::primaryScreen()->availableGeometry();
}

// A shop with something on every screen: products, another cashier, and a sale of today with
// amounts of eight digits.
void fillShop(const app::Workspace &workspace, const domain::Cashier &admin)
{
    app::Shop services(workspace);
    // Prices are multiples of 1500, so prod_2 costs 3000 and prod_3 costs 4500.
    // homeFiguresStandInOneRow counts on these amounts.
    for (int i = 1; i <= 8; ++i) {
        services.productRepository()->save(
            domain::Product({.id = "prod_" + std::to_string(i),
                             .name = "Produit numéro " + std::to_string(i),
                             .price = 1500.0 * i,
                             .cost = 1000.0 * i,
                             .stock = 40,
                             .category = "Épicerie",
                             .businessId = "bus_1"}));
    }
    // Five of these at 2 500 000 make 12 500 000, which is where the eight digits come from.
    services.productRepository()->save(domain::Product({.id = "prod_big",
                                                        .name = "Groupe électrogène",
                                                        .price = 2'500'000,
                                                        .cost = 1'900'000,
                                                        .stock = 40,
                                                        .businessId = "bus_1"}));
    domain::CreateSaleInput sale;
    for (const char *id : {"prod_big", "prod_2", "prod_3"}) {
        domain::CreateSaleLine line;
        // The result is dereferenced unchecked, so the ids listed above must be among the products
        // just saved.
        const domain::Product product = *services.productRepository()->findById(id);
        line.productId = product.id();
        line.productName = product.name();
        // The quantity stays within the stock of 40. The three lines add up to 12 500 000 + 15 000
        // + 22 500 = 12 537 500.
        line.quantity = 5;
        line.unitPrice = *product.price();
        line.subtotal = Json(*product.price() * 5);
        sale.items.push_back(line);
    }
    sale.paymentMethod = std::string("cash");
    sale.cashierId = admin.id;
    // The same business as the products and both accounts; the four places must agree if it is
    // changed.
    sale.businessId = std::string("bus_1");
    services.createSaleUseCase()->execute(sale);
}

} // namespace

// On the most common laptop screen (1366 × 768) and on the smallest (800 × 600), every widget of
// every screen and dialog lies inside the screen's available geometry, which the window fills.
// The program runs once per screen.
class ScreenGeometryTest : public QObject
{
    Q_OBJECT

private:
    // The window is built on the folder, so it must go first. Members are destroyed in reverse
    // order of declaration, and cleanup() resets them in that same order.
    std::unique_ptr<DataFolder> folder_;
    std::unique_ptr<Window> window_;

    // The window over the whole available geometry on `route`, loaded.
    QWidget *open(const QString &route)
    {
        // The first account is an administrator, whose session is stored below. The second gives
        // the list of cashiers another entry.
        const domain::Cashier admin = folder_->createAccount("awa", "secret1", true, "bus_1");
        folder_->createAccount("koffi", "secret1", false, "bus_1");
        fillShop(folder_->workspace(), admin);
        folder_->storeSession(admin);
        // The window is created only after the data and the session are in the folder, so both are
        // there when it starts.
        window_ = std::make_unique<Window>(*folder_);
        window_->open(route);
        // The whole screen, without the offscreen platform's frame: the window's inside is the
        // screen's available geometry, as a maximised window's is under a window manager.
        window_->window->showFullScreen();
        // Sign-in is awaited first, then the loading of the current screen. A wait that runs out
        // returns false, and open() then returns null, which every caller checks.
        if (!QTest::qWaitFor([this] { return window_->authReady(); })
            || !QTest::qWaitFor([this] { return window_->window->router()->isCurrentLoaded(); }))
            return nullptr;
        // Toasts come and go on their own; where they stand is the toaster's concern.
        ui::ToastService::shared().dismiss();
        if (!QTest::qWaitFor([this] { return !window_->frame->toaster()->isVisible(); }))
            return nullptr;
        // Lets pending layout work finish, so that sizes read by the caller are the final ones.
        QApplication::processEvents();
        return window_->window->router()->currentScreen();
    }

    QRect windowRect() const
    {
        // The inside of the window without any frame, in the same global coordinates as
        // available().
        const QWidget *window = window_->window.get();
        return {window->mapToGlobal(QPoint(0, 0)), window->size()};
    }

private slots:
    void initTestCase()
    {
        // The theme comes before any widget is made, as fonts and spacing decide the sizes
        // measured here.
        ui::applyTheme(*qApp);
        // Below 800 × 600 the tests would fail for the display and not for the layout. When
        // initTestCase fails, Qt Test runs none of the test functions.
        QVERIFY2(available().width() >= 800 && available().height() >= 600,
                 "the screen is given by the offscreen platform's configuration");
    }
    // Runs before every test and every data row, so data never piles up: each history holds
    // exactly one sale.
    void init() { folder_ = std::make_unique<DataFolder>(); }
    void cleanup()
    {
        window_.reset();
        folder_.reset();
    }

    void everyScreenFits_data()
    {
        QTest::addColumn<QString>("route");
        QTest::newRow("home") << "/";
        QTest::newRow("point of sale") << "/pos";
        QTest::newRow("products") << "/products";
        QTest::newRow("dashboard") << "/dashboard";
        QTest::newRow("history") << "/history";
        QTest::newRow("cashiers") << "/cashiers";
        QTest::newRow("settings") << "/settings";
        QTest::newRow("journal") << "/journal";
        QTest::newRow("login") << "/login";
        // A route that names no screen must still show something, and that has to fit as well.
        QTest::newRow("not found") << "/nulle-part";
    }

    void everyScreenFits()
    {
        QFETCH(QString, route);
        QVERIFY(open(route));
        // The window must first cover the available geometry exactly; the widgets are then
        // measured against that same rectangle.
        QCOMPARE(windowRect(), available());
        const QStringList cut = cutWidgets(window_->window.get(), available());
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QLatin1Char('\n'))));
    }

    // A fault that other work mends is told here, with the screens it shows on, until then.
    void everyDialogFits_data()
    {
        QTest::addColumn<QString>("route");
        QTest::newRow("product form") << "/products";
        QTest::newRow("cashier form") << "/cashiers";
        QTest::newRow("payment") << "/pos";
        QTest::newRow("sale details") << "/history";
        QTest::newRow("dashboard calendar") << "/dashboard";
    }

    void everyDialogFits()
    {
        QFETCH(QString, route);
        // The row only gives the route. The type of the screen that comes back selects, in the
        // chain below, how its dialog is opened.
        QWidget *screen = open(route);
        QVERIFY(screen);
        QWidget *dialog = nullptr;
        if (auto *products = qobject_cast<ui::ProductsScreen *>(screen)) {
            QTest::mouseClick(products->addButton(), Qt::LeftButton);
            dialog = products->addDialog();
        } else if (auto *cashiers = qobject_cast<ui::CashiersScreen *>(screen)) {
            QTest::mouseClick(cashiers->addButton(), Qt::LeftButton);
            dialog = cashiers->dialog();
        } else if (auto *pos = qobject_cast<ui::PosScreen *>(screen)) {
            // Puts the first product in the cart before checkout is pressed, by emitting the
            // grid's own signal instead of working out where the card lies.
            emit pos->productGrid()->cardTriggered(pos->productModel()->index(0));
            QTest::mouseClick(pos->checkoutButton(), Qt::LeftButton);
            dialog = pos->paymentDialog();
        } else if (auto *history = qobject_cast<ui::HistoryScreen *>(screen)) {
            // The list may fill after the screen counts as loaded, so the one sale is awaited
            // before row 0 is opened.
            QTRY_COMPARE(history->saleModel()->rowCount(), 1);
            history->openDetails(0);
            dialog = history->detailsDialog();
        } else if (auto *dashboard = qobject_cast<ui::DashboardScreen *>(screen)) {
            // The custom period is chosen before the range button is clicked, as the calendar
            // serves to pick that period's dates.
            dashboard->setPeriod(ui::Period::Custom);
            QTest::mouseClick(dashboard->rangeButton(), Qt::LeftButton);
            dialog = dashboard->calendarPopup();
        }
        // Still null if the screen matched none of the types above or its dialog was not created.
        QVERIFY(dialog);
        QTRY_VERIFY(dialog->isVisible());
        QApplication::processEvents();
        QStringList cut;
        // A dialog is either a window of its own or a widget laid inside the main window, and the
        // two are measured differently.
        if (dialog->isWindow()) {
            // With its title bar and borders.
            const QRect at = dialog->frameGeometry();
            if (!available().contains(at))
                cut << QStringLiteral("the dialog itself ") + describe(dialog, at);
            // The content is held against the dialog's own inside, not the screen: a widget can be
            // cut by the edge of a small dialog in the middle of a large display.
            cut << cutWidgets(dialog, QRect(dialog->mapToGlobal(QPoint(0, 0)), dialog->size()));
        } else {
            // An embedded dialog is among the main window's children, so checking the whole window
            // covers it.
            cut << cutWidgets(window_->window.get(), available());
        }
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QLatin1Char('\n'))));
    }

    // The figures of the day stay three in a row down to 640 px, whatever their amounts, and
    // each shows its whole amount.
    void homeFiguresStandInOneRow()
    {
        auto *home = qobject_cast<ui::HomeScreen *>(open(QStringLiteral("/")));
        QVERIFY(home);
        QCOMPARE(home->figureColumns(), 3);
        const QList<ui::FigureCard *> cards = home->figureCards();
        // This is the total of the sale from fillShop, 12 537 500, so the widths below are
        // measured with a long amount on the first card.
        QCOMPARE(cards[0]->value(), ui::moneyText(5 * 2'500'000 + 5 * 3000 + 5 * 4500));
        for (const ui::FigureCard *card : cards) {
            // Equal tops prove that the cards really stand in one row, beyond the column count
            // reported above.
            QCOMPARE(card->y(), cards[0]->y());
            QVERIFY2(card->neededWidth() <= card->width(), qPrintable(QStringLiteral("%1: %2 > %3")
                                                                          .arg(card->caption())
                                                                          .arg(card->neededWidth())
                                                                          .arg(card->width())));
        }
    }

    // The cart shows at least three whole lines, and the products a whole row of cards.
    void pointOfSaleShowsThreeWholeCartLines()
    {
        auto *pos = qobject_cast<ui::PosScreen *>(open(QStringLiteral("/pos")));
        QVERIFY(pos);
        // Four different products make four lines, one more than must be visible.
        for (int row = 0; row < 4; ++row)
            emit pos->productGrid()->cardTriggered(pos->productModel()->index(row));
        QCOMPARE(pos->cart().lineCount(), 4);
        QApplication::processEvents();
        ui::CartView *cart = pos->cartView();
        // Adding lines may have scrolled the cart, so the first line is brought back before
        // measuring.
        cart->scrollTo(cart->model()->index(0, 0));
        for (int row = 0; row < 3; ++row) {
            // visualRect is in viewport coordinates, so it is compared with the viewport's own
            // rectangle, which starts at 0,0. A line that is only partly visible fails.
            const QRect line = cart->visualRect(cart->model()->index(row, 0));
            QVERIFY2(cart->viewport()->rect().contains(line),
                     qPrintable(QStringLiteral("line %1 at %2,%3 %4x%5 in a cart of %6 px")
                                    .arg(row)
                                    .arg(line.x())
                                    .arg(line.y())
                                    .arg(line.width())
                                    .arg(line.height())
                                    .arg(cart->viewport()->height())));
        }
        // The height of one card is the least that can show a whole row of products.
        QVERIFY2(pos->productGrid()->viewport()->height() >= ui::PosProductDelegate::kCardHeight,
                 qPrintable(QString::number(pos->productGrid()->viewport()->height())));
        // Checked again with a filled cart, whereas everyScreenFits opens this screen without
        // adding anything to it.
        const QStringList cut = cutWidgets(window_->window.get(), available());
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QLatin1Char('\n'))));
    }
};

QTEST_MAIN(ScreenGeometryTest)
#include "ScreenGeometryTest.moc"
