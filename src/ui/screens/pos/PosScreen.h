#pragma once

#include "common/Time.h"
#include "domain/Cashier.h"
#include "domain/CreateSaleUseCase.h"
#include "domain/HeldCart.h"
#include "domain/Sale.h"
#include "ui/frame/Screen.h"
#include "ui/frame/ToastService.h"
#include "ui/screens/pos/Cart.h"
#include "ui/screens/pos/CreditApproval.h"
#include "ui/screens/pos/PosScanner.h"

#include <functional>
#include <optional>

class QBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;

namespace tilva::app {
class Shop;
}

namespace tilva::ui {

struct ScreenContext;
class CardGridView;
class CartKeeper;
class CartModel;
class CartView;
class HeldTicketsDialog;
class HeldTicketsList;
class HoldDialog;
class KeptCarts;
class PaymentDialog;
class ProductListModel;

// "/pos": the catalogue as cards to pick from, the cart beside it (below it in a narrow
// window), and the payment dialog that records the sale. The catalogue is read when a user is
// given, again when the user changes and after each sale. The cart in progress is written to
// the till's database as it changes, and comes back after a crash; a cart may be put on hold
// (F9) and the held tickets listed (F10) and resumed.
class PosScreen final : public Screen
{
    Q_OBJECT

public:
    // The side-by-side layout, by the window's width.
    static constexpr int kWideFrom = 1024;
    // Below this window height the stacked cart takes a third of it, not a half...
    static constexpr int kTallFrom = 720;
    // ...or more, to show this many whole lines.
    static constexpr int kLinesAlwaysShown = 3;

    // The route's screen: the window's user, its toasts, and the back arrow leading home.
    explicit PosScreen(ScreenContext &context, QWidget *parent = nullptr);
    // The screen on its own, given the user with setUser().
    PosScreen(app::Shop &services, ToastService &toasts, QWidget *parent = nullptr);
    ~PosScreen() override;

    // The logged-in user; a different one reads the catalogue again.
    void setUser(const std::optional<domain::Cashier> &user);
    const std::optional<domain::Cashier> &user() const { return user_; }

    const Cart &cart() const { return cart_; }
    QLineEdit *searchField() const { return search_; }
    CardGridView *productGrid() const { return grid_; }
    ProductListModel *productModel() const { return products_; }
    CartView *cartView() const { return cartView_; }
    QLabel *cartHeading() const { return cartHeading_; }
    QLabel *totalLabel() const { return total_; }
    QPushButton *checkoutButton() const { return checkout_; }
    // "Mettre en attente", under the checkout.
    QPushButton *holdButton() const { return hold_; }
    // "Tickets en attente ({n})" in the heading.
    QPushButton *heldTicketsButton() const { return heldTickets_; }
    // "Appliquer les prix actuels", shown while a held price differs from the catalogue's.
    QPushButton *applyPricesButton() const { return applyPrices_; }
    HoldDialog *holdDialog() const { return holdDialog_; }
    HeldTicketsDialog *heldTicketsDialog() const;
    // Every write of carts asked for has ended.
    bool cartWritesSettled() const;
    // The clock that names and ages the held tickets.
    void setClock(std::function<common::Instant()> clock) { clock_ = std::move(clock); }
    // The total and the button: kept clear of toasts.
    QWidget *cartFooter() const { return footerWidget_; }
    PaymentDialog *paymentDialog() const { return payment_; }
    // The "Aucun produit trouvé" card is showing.
    bool showsNoProductCard() const;
    // How many catalogue reads have finished.
    int catalogueLoads() const { return loads_; }
    // The barcodes read and not yet in the cart.
    int pendingScans() const { return scanner_->pending(); }
    // The sale recorded last on this screen, which Ctrl+P prints.
    const std::optional<domain::Sale> &lastSale() const { return lastSale_; }
    // Prints the last sale's receipt on the chosen printer, off the GUI thread.
    void printLastReceipt();
    // How a sale on credit beyond the cashier's right or the customer's ceiling is authorised.
    void setCreditApproval(CreditApproval approval) { creditApproval_ = std::move(approval); }

signals:
    void catalogueLoaded();
    void saleRecorded();
    // A scanned code has been looked up and applied to the cart.
    void scanApplied();
    // A print started here has ended; `success` false when "Impression impossible" showed.
    void printFinished(bool success);
    // The back arrow: the window goes home.
    void backRequested();
    // The held tickets were counted, or listed in their dialog.
    void heldTicketsRead();
    void ticketHeld();
    void ticketResumed();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The parts of the screen: the title row, the products, the cart and its foot, then the
    // scanner and the counter's keys over them, and the wiring between them.
    void buildHeading(QBoxLayout *root);
    void buildProductArea();
    void buildCartPanel();
    void buildCartFooter(QBoxLayout *panel);
    void buildScanner();
    void connectParts();
    void loadCatalogue();
    // The end of a read of the catalogue, whatever it gave.
    void catalogueReadEnded();
    void addProduct(const QModelIndex &index);
    void changeQuantity(int row, double delta);
    void removeLine(int row);
    void cartChanged();
    void notify(const std::optional<CartNotice> &notice);
    void openPayment();
    void confirmSale();
    // The sale on credit (PosCreditSale.cpp): the customers offered, then the recording.
    void loadCustomers();
    // `madeCustomer`: the customer a refused first attempt already made, used again.
    void confirmCreditSale(std::optional<std::string> approvedBy,
                           std::optional<std::string> madeCustomer = std::nullopt);
    void creditSaleRecorded(const domain::RecordedSale &recorded, const QString &customer);
    void recordSale(domain::CreateSaleInput input);
    void applyScanned(const ScanCode &scan, PosScanner::Origin origin, const ScanAnswer &answer);
    CartKeeper &keeper();
    void restoreCart();
    void restoredCartRead(std::optional<domain::HeldCart> current,
                          std::optional<domain::HeldCart> resumed);
    // The cart in progress as it is written.
    domain::HeldCart currentCart() const;
    // The cart as a ticket held under `name` and `note`.
    domain::HeldCart cartAsTicket(const QString &name, const QString &note) const;
    // Lines taken out of the cart for a write that failed come back into it, with its own.
    void putBack(const std::vector<domain::SaleLine> &lines,
                 const std::optional<domain::HeldCart> &resumed);
    void holdCart();
    void confirmHold();
    void resumeTicket(const domain::HeldCart &ticket);
    // A deleted ticket the cart was resumed from leaves a cart of its own.
    void ticketDeleted(const domain::HeldCart &ticket);
    void applyCurrentPrices();
    void adaptToWidth();
    void fitCartPanel();
    void updateEmptyCard();

    app::Shop &services_;
    CreditApproval creditApproval_;
    Notifier notifier_;
    ToastService &toasts_;
    std::optional<domain::Cashier> user_;
    Cart cart_;
    // Where the cart is kept between visits; none for the screen on its own.
    KeptCarts *kept_ = nullptr;
    CartKeeper *keeper_ = nullptr;
    // The cart has been given back (kept or read from the database) for the user: from then on
    // its changes are written.
    bool cartSettled_ = false;
    // The held ticket the cart was resumed from, without its lines.
    std::optional<domain::HeldCart> resumed_;
    std::function<common::Instant()> clock_ = [] { return common::now(); };
    int loads_ = 0;
    // The last read of the catalogue failed: what the grid lists is what an earlier one gave.
    bool catalogueFailed_ = false;
    bool wide_ = false;

    QLineEdit *search_ = nullptr;
    CardGridView *grid_ = nullptr;
    ProductListModel *products_ = nullptr;
    QBoxLayout *rootLayout_ = nullptr;
    QBoxLayout *body_ = nullptr;
    QBoxLayout *cartPanelLayout_ = nullptr;
    QBoxLayout *footer_ = nullptr;
    // The checkout with the hold: one above the other beside the products, side by side below.
    QBoxLayout *actions_ = nullptr;
    QWidget *footerWidget_ = nullptr;
    QWidget *productArea_ = nullptr;
    QWidget *cartPanel_ = nullptr;
    QWidget *cartTitle_ = nullptr;
    QLabel *cartHeading_ = nullptr;
    CartModel *cartModel_ = nullptr;
    CartView *cartView_ = nullptr;
    QLabel *total_ = nullptr;
    QPushButton *checkout_ = nullptr;
    QPushButton *hold_ = nullptr;
    QPushButton *heldTickets_ = nullptr;
    QPushButton *applyPrices_ = nullptr;
    PaymentDialog *payment_ = nullptr;
    HoldDialog *holdDialog_ = nullptr;
    HeldTicketsList *list_ = nullptr;
    PosScanner *scanner_ = nullptr;
    std::optional<domain::Sale> lastSale_;
};

} // namespace tilva::ui
