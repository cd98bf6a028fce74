/*
 * Runs the till: products found by search, click or scan go into cart_, which is held as a ticket,
 * resumed, or sold through the payment dialog. Each change to cart_ has to be followed by
 * cartChanged(), which keeps the cart in memory, queues its write and refreshes the widgets.
 * Database work runs on workers and comes back to the screen in callbacks; the holds, sales and
 * restoring reads go through keeper(), so that they follow the cart writes already asked for.
 * resumed_ describes the ticket the cart came from, while the lines themselves live in cart_.
 */
#include "ui/screens/pos/PosScreen.h"

#include "app/Shop.h"
#include "common/Logger.h"
#include "documents/ReceiptLayout.h"
#include "domain/MobileMoney.h"
#include "domain/PaymentMethod.h"
#include "ui/frame/AuthController.h"
#include "ui/frame/Background.h"
#include "ui/frame/DisplayText.h"
#include "ui/frame/Icons.h"
#include "ui/frame/Palette.h"
#include "ui/frame/Theme.h"
#include "ui/frame/Toaster.h"
#include "ui/printing/PrintJob.h"
#include "ui/screens/ScreenContext.h"
#include "ui/screens/history/ReceiptText.h"
#include "ui/screens/pos/CartKeeper.h"
#include "ui/screens/pos/CartModel.h"
#include "ui/screens/pos/CartView.h"
#include "ui/screens/pos/CounterKeys.h"
#include "ui/screens/pos/HeldTicketRules.h"
#include "ui/screens/pos/HeldTicketsDialog.h"
#include "ui/screens/pos/HeldTicketsList.h"
#include "ui/screens/pos/HoldDialog.h"
#include "ui/screens/pos/KeptCarts.h"
#include "ui/screens/pos/PaymentDialog.h"
#include "ui/screens/pos/PaymentRules.h"
#include "ui/screens/pos/PosProductDelegate.h"
#include "ui/screens/pos/SaleFailureText.h"
#include "ui/screens/pos/SaleRequest.h"
#include "ui/screens/products/ProductListModel.h"
#include "ui/widgets/BackArrow.h"
#include "ui/widgets/CardGridView.h"
#include "ui/widgets/DialogFocus.h"

#include <QAction>
#include <QBoxLayout>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QShortcut>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <memory>
#include <stdexcept>

namespace tilva::ui {

namespace {

const QString kCatalogueKey = QStringLiteral("catalogue");

QString ticketNameOf(const domain::HeldCart &ticket)
{
    return QString::fromStdString(ticket.name);
}

} // namespace

// Builds the screen through the other constructor, then ties it to the session. The lambdas hold
// `context` by reference, so it has to outlive the screen.
PosScreen::PosScreen(ScreenContext &context, QWidget *parent)
    : PosScreen(context.services, context.toasts, parent)
{
    // Set before setUser(): restoreCart() looks for the user's kept cart there, and keeper() makes
    // its choice on the first call and stays with it.
    kept_ = &KeptCarts::of(context.auth, context.services.heldCartRepository());
    connect(&context.auth, &AuthController::userChanged, this,
            [this, &context] { setUser(context.auth.user()); });
    connect(this, &PosScreen::backRequested, this,
            [&context] { context.navigator.navigate(QStringLiteral("/")); });
    // The signal only tells of later changes, so the user already logged in is applied by hand.
    setUser(context.auth.user());
}

// Builds a screen with no user and no kept carts. It shows an empty cart until setUser() is
// called.
PosScreen::PosScreen(app::Shop &services, ToastService &toasts, QWidget *parent)
    : Screen(parent)
    , services_(services)
    , creditApproval_([cashiers = services.cashierRepository()](
                          QWidget *parent, const domain::Cashier &user, const QString &reason) {
        return authoriseCredit(parent, user, reason, cashiers);
    })
    , notifier_(toasts)
    , toasts_(toasts)
{
    setObjectName(QStringLiteral("PosScreen"));
    makeGradientBackground(this);

    auto *root = new QVBoxLayout(this);
    rootLayout_ = root;
    root->setContentsMargins(24, 16, 24, 24);
    root->setSpacing(16);
    // The order of the builders counts. The products are added to body_ before the cart, which
    // puts them left or on top; buildScanner() and connectParts() use widgets made by everything
    // before them.
    buildHeading(root);
    body_ = new QBoxLayout(QBoxLayout::LeftToRight);
    body_->setSpacing(20);
    root->addLayout(body_, 1);
    buildProductArea();
    buildCartPanel();

    payment_ = new PaymentDialog(this);
    // However the dialog closes (a sale, Escape, a click outside), the next key or scan goes
    // to the search.
    returnFocusOnClose(payment_, search_);
    holdDialog_ = new HoldDialog(this);
    returnFocusOnClose(holdDialog_, search_);
    // The keeper is passed as a function, not as a reference: at this point kept_ is not set yet,
    // and an early call would settle on a keeper of the screen's own.
    list_ = new HeldTicketsList(
        services_, toasts_, this, heldTickets_, [this]() -> CartKeeper & { return keeper(); },
        [this] { return clock_(); });
    returnFocusOnClose(list_->dialog(), search_);
    buildScanner();
    connectParts();

    // With no user, this call only fills the widgets for an empty cart: nothing is kept and
    // nothing is written.
    cartChanged();
    updateEmptyCard();
    adaptToWidth();
}

void PosScreen::buildHeading(QBoxLayout *root)
{
    auto *heading = new QHBoxLayout;
    heading->setSpacing(8);
    QToolButton *back = makeBackArrow(this);
    connect(back, &QToolButton::clicked, this, &PosScreen::backRequested);
    heading->addWidget(back);
    auto *title = new QLabel(QStringLiteral("Point de Vente"), this);
    setTextRole(title, TextRole::Title);
    heading->addWidget(title);
    heading->addStretch(1);
    heldTickets_ = new QPushButton(QStringLiteral("Tickets en attente (0)"), this);
    heldTickets_->setObjectName(QStringLiteral("PosHeldTicketsButton"));
    setButtonVariant(heldTickets_, ButtonVariant::Outline);
    heldTickets_->setCursor(Qt::PointingHandCursor);
    heading->addWidget(heldTickets_);
    root->addLayout(heading);
}

void PosScreen::buildProductArea()
{
    // The products: search, then the grid of cards.
    productArea_ = new QWidget(this);
    auto *products = new QVBoxLayout(productArea_);
    products->setContentsMargins(0, 0, 0, 0);
    products->setSpacing(14);
    search_ = new QLineEdit(productArea_);
    search_->setPlaceholderText(QStringLiteral("Rechercher un produit..."));
    search_->setAccessibleName(QStringLiteral("Rechercher un produit"));
    search_->setClearButtonEnabled(true);
    search_->addAction(themedIcon(Icon::Search, palette::slate400), QLineEdit::LeadingPosition);
    search_->setMinimumHeight(42);
    // Sends the field's keys through this screen's eventFilter(), which turns Down into a move to
    // the cards.
    search_->installEventFilter(this);
    products->addWidget(search_);

    products_ = new ProductListModel(this);
    grid_ = new CardGridView(productArea_);
    grid_->setObjectName(QStringLiteral("PosProductGrid"));
    grid_->setAccessibleName(QStringLiteral("Produits"));
    // A view does not own its delegate, so the grid is made its parent to delete it.
    grid_->setItemDelegate(new PosProductDelegate(grid_));
    grid_->setCardHeight(PosProductDelegate::kCardHeight);
    grid_->setModel(products_);
    products->addWidget(grid_, 1);
    // Side by side, the products get two parts of the width and the cart one.
    body_->addWidget(productArea_, 2);
}

void PosScreen::buildCartPanel()
{
    cartPanel_ = new QWidget(this);
    cartPanel_->setObjectName(QStringLiteral("PosCartPanel"));
    makeCard(cartPanel_);
    cartPanel_->setAttribute(Qt::WA_StyledBackground, true);
    auto *panel = new QVBoxLayout(cartPanel_);
    cartPanelLayout_ = panel;
    panel->setContentsMargins(18, 16, 18, 18);
    panel->setSpacing(12);
    // The heading over the lines beside the products; in the foot's row under them, so that
    // the lines have the height.
    cartTitle_ = new QWidget(cartPanel_);
    auto *cartTitle = new QHBoxLayout(cartTitle_);
    cartTitle->setContentsMargins(0, 0, 0, 0);
    cartTitle->setSpacing(8);
    auto *cartIcon = new QLabel(cartTitle_);
    // Rendered for the display's pixel ratio, so that the icon stays sharp on a scaled screen.
    cartIcon->setPixmap(themedIcon(Icon::ShoppingCart, palette::emerald600)
                            .pixmap(QSize(20, 20), devicePixelRatioF()));
    cartHeading_ = new QLabel(cartTitle_);
    setTextRole(cartHeading_, TextRole::Heading);
    cartTitle->addWidget(cartIcon);
    cartTitle->addWidget(cartHeading_);
    cartTitle->addStretch(1);
    panel->addWidget(cartTitle_);

    cartModel_ = new CartModel(this);
    cartView_ = new CartView(cartPanel_);
    cartView_->setModel(cartModel_);
    panel->addWidget(cartView_, 1);

    auto *rule = new QFrame(cartPanel_);
    rule->setFrameShape(QFrame::HLine);
    rule->setStyleSheet(QStringLiteral("color: %1; background: %1; max-height: 1px; border: none;")
                            .arg(palette::border.name()));
    panel->addWidget(rule);
    buildCartFooter(panel);
    body_->addWidget(cartPanel_, 1);
}

void PosScreen::buildCartFooter(QBoxLayout *panel)
{
    auto *totalRow = new QHBoxLayout;
    auto *totalCaption = new QLabel(QStringLiteral("Total"), cartPanel_);
    totalCaption->setStyleSheet(QStringLiteral("font-size: 18px; font-weight: 600;"));
    total_ = new QLabel(cartPanel_);
    total_->setStyleSheet(QStringLiteral("font-size: 22px; font-weight: 700; color: %1;")
                              .arg(palette::emerald700.name()));
    totalRow->addWidget(totalCaption);
    totalRow->addStretch(1);
    totalRow->addWidget(total_);
    // The total over the button beside the products; side by side under them, to leave the
    // lines as much height as the cart can have. No toast covers them.
    footerWidget_ = new QWidget(cartPanel_);
    footerWidget_->setObjectName(QStringLiteral("PosCartFooter"));
    Toaster::keepClear(footerWidget_);
    footer_ = new QBoxLayout(QBoxLayout::TopToBottom, footerWidget_);
    footer_->setContentsMargins(0, 0, 0, 0);
    footer_->setSpacing(12);
    footer_->addLayout(totalRow, 1);
    checkout_ = new QPushButton(QStringLiteral("Finaliser la vente"), footerWidget_);
    setButtonVariant(checkout_, ButtonVariant::Primary);
    checkout_->setMinimumHeight(46);
    checkout_->setCursor(Qt::PointingHandCursor);
    // The hold under the checkout, and the held prices' update above them.
    auto *actions = new QBoxLayout(QBoxLayout::TopToBottom);
    actions_ = actions;
    actions->setSpacing(6);
    applyPrices_ = new QPushButton(QStringLiteral("Appliquer les prix actuels"), footerWidget_);
    setButtonVariant(applyPrices_, ButtonVariant::Outline);
    // Hidden until cartChanged() finds a line whose price differs from the current one.
    applyPrices_->setVisible(false);
    hold_ = new QPushButton(QStringLiteral("Mettre en attente"), footerWidget_);
    setButtonVariant(hold_, ButtonVariant::Outline);
    hold_->setCursor(Qt::PointingHandCursor);
    actions->addWidget(applyPrices_);
    actions->addWidget(checkout_);
    actions->addWidget(hold_);
    footer_->addLayout(actions);
    panel->addWidget(footerWidget_);
}

void PosScreen::buildScanner()
{
    // The lookup holds its own copy of the repository pointer and does not go through the screen.
    // The business id is asked for at each code, so a change of user applies from the next scan.
    auto repository = services_.productRepository();
    scanner_ = new PosScanner(
        this, search_,
        [repository](const std::string &code, const std::string &businessId) {
            return repository->findByBarcode(code, businessId);
        },
        [this] { return user_ ? user_->businessId.valueOr(std::string()) : std::string(); },
        [this](const ScanCode &scan, PosScanner::Origin origin, const ScanAnswer &answer) {
            applyScanned(scan, origin, answer);
        });
    scanner_->watchShownProducts(grid_, products_);
    CounterKeys{this, search_, checkout_, payment_, [this] { printLastReceipt(); }}.install();
    // F9 holds the cart, F10 lists the held tickets, both from anywhere on the screen.
    const std::pair<QPushButton *, Qt::Key> heldKeys[]
        = {{hold_, Qt::Key_F9}, {heldTickets_, Qt::Key_F10}};
    for (const auto &[button, key] : heldKeys) {
        const QString keyName = QKeySequence(key).toString(QKeySequence::NativeText);
        button->setToolTip(QStringLiteral("%1 (%2)").arg(button->text(), keyName));
        button->setAccessibleDescription(QStringLiteral("Raccourci: %1").arg(keyName));
        auto *shortcut = new QShortcut(key, this);
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        // Goes through the button's click(), so a key does the same as the mouse and a disabled
        // button ignores it.
        connect(shortcut, &QShortcut::activated, button, &QPushButton::click);
    }
}

void PosScreen::connectParts()
{
    // Also runs when the scanner empties the field and when applyScanned() puts a text back, so
    // the cards follow the field in these cases too.
    connect(search_, &QLineEdit::textChanged, this, [this](const QString &text) {
        products_->setSearch(text);
        updateEmptyCard();
    });
    connect(grid_, &CardGridView::cardTriggered, this, &PosScreen::addProduct);
    connect(cartView_, &CartView::increaseRequested, this,
            [this](int row) { changeQuantity(row, 1); });
    connect(cartView_, &CartView::decreaseRequested, this,
            [this](int row) { changeQuantity(row, -1); });
    connect(cartView_, &CartView::removeRequested, this, &PosScreen::removeLine);
    connect(checkout_, &QPushButton::clicked, this, &PosScreen::openPayment);
    connect(payment_, &PaymentDialog::confirmRequested, this, &PosScreen::confirmSale);
    connect(hold_, &QPushButton::clicked, this, &PosScreen::holdCart);
    connect(holdDialog_, &QDialog::accepted, this, &PosScreen::confirmHold);
    connect(applyPrices_, &QPushButton::clicked, this, &PosScreen::applyCurrentPrices);
    connect(list_, &HeldTicketsList::resumeRequested, this, &PosScreen::resumeTicket);
    connect(list_, &HeldTicketsList::deleted, this, &PosScreen::ticketDeleted);
    connect(list_, &HeldTicketsList::read, this, &PosScreen::heldTicketsRead);
    connect(list_, &HeldTicketsList::printFinished, this, &PosScreen::printFinished);
}

PosScreen::~PosScreen() = default;

// Swaps the cart when the account changes and reads the catalogue again for any user. An equal
// user is ignored, so a repeated signal costs nothing.
void PosScreen::setUser(const std::optional<domain::Cashier> &user)
{
    if (user == user_)
        return;
    // Only the id decides: the same account with other details keeps the cart on the till, while a
    // login, a logout or another account goes through restoreCart().
    const bool sameAccount = user && user_ && user->id == user_->id;
    user_ = user;
    // The cart this user left here is shown again; another user's is not.
    if (!sameAccount)
        restoreCart();
    list_->setUser(user_);
    if (user_)
        loadCatalogue();
}

HeldTicketsDialog *PosScreen::heldTicketsDialog() const
{
    return list_->dialog();
}

// Only matters when the deleted ticket is the one on the till. Its lines stay and are restored
// without an id, so a later sale or hold no longer refers to a ticket that is gone.
void PosScreen::ticketDeleted(const domain::HeldCart &ticket)
{
    if (cart_.heldTicketId() != ticket.id)
        return;
    cart_.restore(cart_.lines());
    resumed_.reset();
    cartChanged();
}

bool PosScreen::cartWritesSettled() const
{
    // Without a keeper no write has been asked for yet.
    return !keeper_ || keeper_->idle();
}

// Made on the first call and the same one from then on. One queue for all writes is what lets
// after() place a sale or a hold behind them.
CartKeeper &PosScreen::keeper()
{
    // The auth state's, which outlives the screen; the screen's own without one.
    if (!keeper_) {
        keeper_ = kept_ ? &kept_->keeper()
                        : new CartKeeper(
                            [carts = services_.heldCartRepository()](const domain::HeldCart &cart) {
                                carts->saveCurrent(cart);
                            },
                            this);
    }
    return *keeper_;
}

// Looks first for the cart kept in memory for this user, and only when that has no lines for the
// one stored in the database. The second way ends later, in restoredCartRead().
void PosScreen::restoreCart()
{
    // While this is false cartChanged() writes nothing. Without it, the empty cart shown during
    // the read would overwrite the very cart being read.
    cartSettled_ = false;
    resumed_.reset();
    cart_.clear();
    const KeptCarts::Kept kept = kept_ && user_ ? kept_->cartOf(user_->id) : KeptCarts::Kept{};
    // With no user, `kept` is empty: the cart is cleared and stays unsettled, so nothing is
    // written for nobody.
    if (!user_ || !kept.lines.empty()) {
        resumed_ = kept.resumed;
        cart_.restore(kept.lines, resumed_ ? resumed_->id : std::string());
        cartSettled_ = user_.has_value();
        cartChanged();
        return;
    }
    // Shows the empty cart while the read runs; lines can already be added to it.
    cartChanged();
    // Left by a crash, a power cut or a logout: read back before anything is written.
    const std::string userId = user_->id;
    keeper().after(
        this,
        [carts = services_.heldCartRepository(), userId] {
            std::pair<std::optional<domain::HeldCart>, std::optional<domain::HeldCart>> found;
            found.first = carts->current(userId);
            // The ticket is looked up only if the stored cart came from one, and it may no longer
            // be found.
            if (found.first && !found.first->resumedFrom.empty())
                found.second = carts->findHeld(found.first->resumedFrom);
            return found;
        },
        [this, userId](auto outcome) {
            // The user changed while the read ran: the answer belongs to someone else's cart and
            // is dropped.
            if (!user_ || user_->id != userId)
                return;
            if (!outcome.value) {
                common::logger().error("[POS] Erreur lecture panier en cours:",
                                       outcome.error.value_or("(not an error)"));
                // Writing is allowed again after a failed read, and the cartChanged() that follows
                // stores what was added meanwhile.
                cartSettled_ = true;
                cartChanged();
                return;
            }
            restoredCartRead(std::move(outcome.value->first), std::move(outcome.value->second));
        });
}

// Merges the stored cart into the one on screen. `resumed` is the ticket it came from, empty when
// there was none or it was not found.
void PosScreen::restoredCartRead(std::optional<domain::HeldCart> current,
                                 std::optional<domain::HeldCart> resumed)
{
    cartSettled_ = true;
    // Nothing to restore, but cartChanged() is still needed: the cart has just become settled, and
    // lines added during the read have not been written.
    if (!current || current->items.empty()) {
        cartChanged();
        return;
    }
    // resumed_ serves for the ticket's id, name, note, owner and date; a second set of lines there
    // would go stale.
    if (resumed)
        resumed->items.clear();
    // Lines added while the read ran stay; the restored ones come beside them.
    putBack(current->items, resumed);
    // The stored cart names a ticket that was not found. Its id is kept all the same, though there
    // is no name or note to go with it.
    if (!current->resumedFrom.empty() && cart_.heldTicketId().empty())
        cart_.restore(cart_.lines(), current->resumedFrom);
    cartChanged();
    notifier_.info(QStringLiteral("Panier restauré"),
                   QStringLiteral("Le panier en cours a été retrouvé après l'arrêt de "
                                  "l'application"));
}

// The cart in the form the keeper writes. The name and note of a resumed ticket go along with it.
domain::HeldCart PosScreen::currentCart() const
{
    domain::HeldCart cart{.businessId
                          = user_ ? user_->businessId.valueOr(std::string()) : std::string(),
                          .userId = user_ ? user_->id : std::string(),
                          .kind = std::string(domain::HeldCart::kCurrent),
                          .items = cart_.lines(),
                          .resumedFrom = cart_.heldTicketId()};
    if (resumed_) {
        cart.name = resumed_->name;
        cart.note = resumed_->note;
    }
    return cart;
}

// Turns the cart into a ticket to be held. A new one belongs to the current user and dates from
// now; no id is set for it here.
domain::HeldCart PosScreen::cartAsTicket(const QString &name, const QString &note) const
{
    domain::HeldCart ticket = currentCart();
    ticket.kind = std::string(domain::HeldCart::kHeld);
    // A held ticket is not itself resumed from another one, so the link taken from the cart in
    // progress is dropped.
    ticket.resumedFrom.clear();
    ticket.name = name.toStdString();
    ticket.note = note.toStdString();
    ticket.createdAt = clock_();
    if (resumed_) {
        // Held again: the same ticket, still its owner's and as old as it was.
        ticket.id = resumed_->id;
        ticket.userId = resumed_->userId;
        ticket.createdAt = resumed_->createdAt;
    }
    return ticket;
}

// Brings lines back into a cart that may have received others since, by product. Putting back 2 of
// A into a cart with 1 of A and 3 of B gives 3 of A and 3 of B. The caller has to call
// cartChanged() afterwards.
void PosScreen::putBack(const std::vector<domain::SaleLine> &lines,
                        const std::optional<domain::HeldCart> &resumed)
{
    std::vector<domain::SaleLine> merged = lines;
    for (const domain::SaleLine &line : cart_.lines()) {
        const auto same
            = std::find_if(merged.begin(), merged.end(), [&](const domain::SaleLine &held) {
                  return held.productId == line.productId;
              });
        if (same == merged.end()) {
            merged.push_back(line);
        } else {
            same->quantity += line.quantity;
            // The price of the line put back is the one that stays: at 500 each, the 3 of A come
            // to 1500, whatever the newer line asked.
            same->subtotal = same->unitPrice * same->quantity;
        }
    }
    // A cart that had its own ticket keeps it; otherwise the one put back.
    std::string heldId = cart_.heldTicketId();
    // resumed_ changes together with the id, so the two go on naming the same ticket. When the
    // cart already has one, the ticket of the lines put back is let go.
    if (heldId.empty() && resumed) {
        heldId = resumed->id;
        resumed_ = resumed;
    }
    cart_.restore(std::move(merged), std::move(heldId));
}

// Only asks for a name and a note; the hold itself happens in confirmHold(), once the dialog is
// accepted. A resumed ticket proposes the name and note it already had.
void PosScreen::holdCart()
{
    if (!user_)
        return;
    if (cart_.isEmpty()) {
        notifier_.warning(QStringLiteral("Panier vide"),
                          QStringLiteral("Ajoutez des produits avant de finaliser la vente"));
        return;
    }
    holdDialog_->ask(resumed_ ? ticketNameOf(*resumed_) : defaultTicketName(clock_()),
                     resumed_ ? QString::fromStdString(resumed_->note) : QString());
}

void PosScreen::confirmHold()
{
    // Tested again, because the user or the cart may have changed while the dialog was open.
    if (!user_ || cart_.isEmpty())
        return;
    // Both copies are taken before the cart is emptied: the worker stores the ticket, and a
    // failure needs both to put the cart back.
    const domain::HeldCart ticket = cartAsTicket(holdDialog_->ticketName(), holdDialog_->note());
    const std::optional<domain::HeldCart> resumed = resumed_;
    // Emptied at once, so that what is added next starts a new cart; put back if the hold fails.
    cart_.clear();
    resumed_.reset();
    cartChanged();
    // Queued behind the cart's earlier writes, so that none of them lands after the hold.
    keeper().after(
        this,
        [carts = services_.heldCartRepository(), ticket, userId = user_->id] {
            return carts->holdCurrent(ticket, userId);
        },
        [this, ticket, resumed](Background::Guarded<domain::HeldCart> outcome) {
            if (!outcome.value) {
                common::logger().error("[POS] Erreur mise en attente:",
                                       outcome.error.value_or("(not an error)"));
                // Merged rather than set, because products may have been added since the cart was
                // emptied.
                putBack(ticket.items, resumed);
                cartChanged();
                notifier_.error(QStringLiteral("Erreur"),
                                QStringLiteral("Impossible de mettre le ticket en attente"));
                return;
            }
            notifier_.success(QStringLiteral("Ticket mis en attente"),
                              QStringLiteral("%1 · %2").arg(ticketNameOf(*outcome.value),
                                                            moneyText(outcome.value->total())));
            list_->count();
            emit ticketHeld();
        });
}

// Puts a held ticket on the till, after setting aside what is there. Resuming the ticket already
// on the till changes nothing in the cart and only closes the list.
void PosScreen::resumeTicket(const domain::HeldCart &ticket)
{
    if (!user_)
        return;
    list_->dialog()->accept();
    if (ticket.id == cart_.heldTicketId()) {
        notifier_.success(QStringLiteral("Ticket repris"), ticketNameOf(ticket));
        emit ticketResumed();
        return;
    }
    // No cart is thrown away: the one on the till is held first.
    std::optional<domain::HeldCart> previous;
    // Taken while cart_ and resumed_ still describe the old cart; both are replaced just below. An
    // empty cart leaves nothing to hold.
    if (!cart_.isEmpty())
        previous = cartAsTicket(resumed_ ? ticketNameOf(*resumed_) : defaultTicketName(clock_()),
                                resumed_ ? QString::fromStdString(resumed_->note) : QString());
    const std::optional<domain::HeldCart> previousResumed = resumed_;
    // The cart may have something to tell about the lines it takes over; each notice is shown.
    for (const CartNotice &notice : cart_.resume(ticket.items, ticket.id))
        notify(notice);
    resumed_ = ticket;
    resumed_->items.clear();
    if (previous) {
        // Queued before the cartChanged() further down, which asks for the write of the resumed
        // cart. The other way round, that write would come before the old cart had been held.
        keeper().after(
            this,
            [carts = services_.heldCartRepository(), held = *previous, userId = user_->id] {
                // The cart in progress becomes the ticket in one transaction; the resumed one
                // is written after it.
                return carts->holdCurrent(held, userId);
            },
            [this, previous, previousResumed](Background::Guarded<domain::HeldCart> outcome) {
                if (!outcome.value) {
                    common::logger().error("[POS] Erreur mise en attente:",
                                           outcome.error.value_or("(not an error)"));
                    // The old lines join the resumed ticket's on the till, so they are not lost.
                    // The cart keeps the resumed ticket if it still has one.
                    putBack(previous->items, previousResumed);
                    cartChanged();
                    notifier_.error(QStringLiteral("Erreur"),
                                    QStringLiteral("Impossible de mettre le ticket en attente"));
                    return;
                }
                notifier_.info(QStringLiteral("Le panier en cours a été mis en attente"),
                               ticketNameOf(*outcome.value));
                list_->count();
            });
    }
    cartChanged();
    notifier_.success(QStringLiteral("Ticket repris"), ticketNameOf(ticket));
    emit ticketResumed();
}

void PosScreen::applyCurrentPrices()
{
    cart_.applyCurrentPrices();
    cartChanged();
}

bool PosScreen::showsNoProductCard() const
{
    return !grid_->shownEmptyText().isEmpty();
}

// Reads the products on a worker and hands the result to the cart and the grid together, so that
// both work from the same list.
void PosScreen::loadCatalogue()
{
    if (!user_)
        return;
    const std::string businessId = user_->businessId.valueOr(std::string());
    auto useCase = services_.getProductsUseCase();
    Background::runLatest(
        this, kCatalogueKey,
        [useCase, businessId] {
            // Indexed on the worker: lower-case names and categories for the search.
            return std::make_shared<const ProductCatalogue>(useCase->execute(businessId));
        },
        [this](std::shared_ptr<const ProductCatalogue> catalogue) {
            // The pointer is copied for the cart first, because the next line moves it away. The
            // two share one constant catalogue.
            cart_.setCatalogue(catalogue);
            products_->setCatalogue(std::move(catalogue));
            catalogueFailed_ = false;
            catalogueReadEnded();
        },
        [this](const QString &message) {
            common::logger().error("[POS] Error loading products:", message.toStdString());
            notifier_.error(QStringLiteral("Erreur"),
                            QStringLiteral("Impossible de charger les produits"));
            // After a failure neither the cart nor the grid is given anything new, so products
            // already shown stay. The flag only changes the text of an empty grid.
            catalogueFailed_ = true;
            catalogueReadEnded();
        });
}

void PosScreen::catalogueReadEnded()
{
    // Counts failed reads as well: 0 means that none has ended yet, which updateEmptyCard() relies
    // on.
    ++loads_;
    updateEmptyCard();
    markLoaded();
    emit catalogueLoaded();
}

// Adds one product from its card. A row the model no longer has is ignored.
void PosScreen::addProduct(const QModelIndex &index)
{
    const domain::Product *product = products_->productAt(index.row());
    if (!product)
        return;
    notify(cart_.add(*product));
    cartChanged();
    // The line just added or raised stays in sight, however long the cart.
    const int row = cart_.rowOf(product->id());
    if (row >= 0)
        cartView_->scrollTo(cartModel_->index(row));
}

// The cart takes a whole quantity rather than a step, so the new one is worked out here: + on a
// line of 2 asks for 3, and − on a line of 1 asks for 0.
void PosScreen::changeQuantity(int row, double delta)
{
    const domain::SaleLine *line = cartModel_->lineAt(row);
    if (!line)
        return;
    // Copied: the line changes under the call.
    const std::string productId = line->productId;
    notify(cart_.setQuantity(productId, line->quantity + delta));
    cartChanged();
}

void PosScreen::removeLine(int row)
{
    if (const domain::SaleLine *line = cartModel_->lineAt(row)) {
        // Copied, since the line that holds the id goes away with remove().
        const std::string productId = line->productId;
        cart_.remove(productId);
        cartChanged();
    }
}

// The one place that makes everything else follow the cart. The ticket link is settled first, then
// memory, then the queued write, then the widgets, so that all of them see the same state.
void PosScreen::cartChanged()
{
    // A resumed ticket emptied line by line leaves a cart of its own.
    if (cart_.isEmpty() && !cart_.heldTicketId().empty()) {
        cart_.clear();
        resumed_.reset();
    }
    // Kept in memory even while the stored cart is still being read; only the write below waits
    // for that.
    if (kept_ && user_)
        kept_->keep(user_->id, cart_.lines(), resumed_);
    if (user_ && cartSettled_)
        keeper().changed(currentCart());
    applyPrices_->setVisible(cart_.hasPriceChanges());
    // Brings the model's rows in line with the cart; callers that scroll to a line count on it.
    cartModel_->sync(cart_);
    cartHeading_->setText(QStringLiteral("Panier (%1)").arg(cart_.lineCount()));
    total_->setText(moneyText(cart_.total()));
    checkout_->setEnabled(!cart_.isEmpty());
    // Below the products, the panel's height depends on the number of lines.
    fitCartPanel();
}

void PosScreen::notify(const std::optional<CartNotice> &notice)
{
    if (notice)
        notifier_.notify(notice->type, notice->title, notice->message, 0);
}

void PosScreen::openPayment()
{
    if (cart_.isEmpty()) {
        notifier_.warning(QStringLiteral("Panier vide"),
                          QStringLiteral("Ajoutez des produits avant de finaliser la vente"));
        return;
    }
    // The dialog's veil keeps the cart from changing while it shows: its total is set here only.
    payment_->setTotal(cart_.total());
    // Read at each opening, so that balances are recent. The dialog opens without waiting and
    // receives the list when it arrives.
    loadCustomers();
    payment_->show();
    payment_->raise();
    payment_->activateWindow();
}

// Checks what the dialog holds and picks the way to record: credit goes to confirmCreditSale(), a
// Mobile Money sale with a reference goes through a check of that reference, and the others go
// straight to recordSale(). A refused entry leaves the dialog open.
void PosScreen::confirmSale()
{
    // One recording at a time: a second press while one runs would record the cart twice.
    if (payment_->isRecording())
        return;
    if (!user_)
        return;
    if (payment_->method() == domain::kPaymentCredit) {
        // No approver yet: one is asked for only if the user's right or the customer's ceiling
        // demands it.
        confirmCreditSale(std::nullopt);
        return;
    }
    const QString number = payment_->mobileMoneyNumber();
    if (payment_->method() == domain::kPaymentMobileMoney && number.isEmpty()) {
        notifier_.warning(QStringLiteral("Numéro requis"),
                          QStringLiteral("Veuillez entrer le numéro Mobile Money"));
        return;
    }
    domain::CreateSaleInput input
        = buildSaleInput(cart_.lines(), payment_->method(), number, *user_);
    if (payment_->method() == domain::kPaymentMobileMoney) {
        const std::string reference = payment_->transactionReference().toStdString();
        // The check gives back the reason for a refusal, or nothing when the reference can be
        // used.
        if (const auto refused = domain::checkReference(reference, false)) {
            notifier_.warning(QStringLiteral("Référence invalide"),
                              QString::fromStdString(*refused));
            return;
        }
        input.mobileMoneyOperator = payment_->mobileMoneyOperator().toStdString();
        if (!reference.empty())
            input.mobileMoneyReference = reference;
    }
    // The ticket it was resumed from leaves the list with the sale, and the cart in progress.
    input.heldTicketId = cart_.heldTicketId();
    input.clearsCurrentCart = true;
    // An empty reference was left unset above, so there is nothing to look up and the sale is
    // recorded at once.
    if (!input.mobileMoneyReference.hasValue()) {
        recordSale(std::move(input));
        return;
    }
    // A reference another sale used is told before the sale is recorded, and confirmed.
    payment_->setRecording(true);
    // The worker only reads. The sale starts from one of the two callbacks, with the copy of
    // `input` made now.
    Background::run(
        this,
        [sales = services_.saleRepository(), reference = *input.mobileMoneyReference,
         business = input.businessId.valueOr(std::string())] {
            return domain::referenceUsedWarning(*sales, reference, business);
        },
        [this, input](const std::optional<std::string> &warning) {
            // Lifted before the question, so that Cancel leaves a dialog that can be corrected;
            // recordSale() sets it again.
            payment_->setRecording(false);
            if (warning
                && QMessageBox::question(payment_, QStringLiteral("Référence déjà utilisée"),
                                         QString::fromStdString(*warning),
                                         QMessageBox::Ok | QMessageBox::Cancel)
                       != QMessageBox::Ok) {
                return;
            }
            recordSale(input);
        },
        [this, input](const QString &error) {
            // The check only warns: the sale is recorded without it.
            common::logger().error("[POS] Référence Mobile Money non vérifiée:",
                                   error.toStdString());
            payment_->setRecording(false);
            recordSale(input);
        });
}

// Records a sale that is not on credit and, once it is stored, resets the till for the next
// customer. A failure leaves the cart and the dialog's entries as they are, so that the cashier
// can try again.
void PosScreen::recordSale(domain::CreateSaleInput input)
{
    // Worded now, from the cart being sold: by the time the toast shows, the sale has been through
    // the worker.
    const QString message = saleSuccessMessage(cart_.total(), cart_.lineCount());
    auto useCase = services_.createSaleUseCase();
    payment_->setRecording(true);
    // After the cart's writes asked for so far: none of them lands after the sale.
    keeper().after(
        this,
        [useCase, input] {
            try {
                return useCase->recordSale(input);
            } catch (const std::exception &error) {
                const std::string text = saleFailureText(error);
                // An exception with a text of its own for the cashier is replaced by that text;
                // the others go on as they are, and their own words are shown.
                if (text != error.what()) {
                    // The cashier reads French; SQLite's own words stay in the log.
                    common::logger().error("[POS] Erreur disque lors de la vente:", error);
                    throw std::runtime_error(text);
                }
                throw;
            }
        },
        [this, message](Background::Guarded<domain::RecordedSale> outcome) {
            payment_->setRecording(false);
            if (!outcome.value) {
                common::logger().error("[POS] Erreur lors de la vente:",
                                       outcome.error.value_or("(not an error)"));
                notifier_.error(QStringLiteral("Erreur lors de la vente"),
                                outcome.error
                                    ? QString::fromStdString(*outcome.error)
                                    : QStringLiteral("Impossible d'enregistrer la vente"));
                return;
            }
            // Set before the toast, whose button prints this sale.
            lastSale_ = outcome.value->sale;
            // The sale is recorded whatever becomes of its receipt. With the disk failing it
            // is stored all the same: the cart empties and the history lists it.
            const bool diskErrors = outcome.value->diskErrors;
            // The toast's action may run after the screen has been destroyed; the pointer is null
            // by then and the press does nothing.
            QPointer<PosScreen> screen(this);
            toasts_.toast(ToastProps{.title = diskErrors
                                                  ? std::string(kSaleStoredDiskFailing)
                                                  : std::string("Vente enregistrée avec succès"),
                                     .description = message.toStdString(),
                                     .action = ToastAction{"Imprimer le reçu",
                                                           [screen] {
                                                               if (screen)
                                                                   screen->printLastReceipt();
                                                           }},
                                     .duration = diskErrors ? 10000 : 6000});
            // Has to be read before clear(), while the cart still names its ticket. Only a sale
            // that closed a ticket changes the number waiting.
            const bool closedTicket = !cart_.heldTicketId().empty();
            cart_.clear();
            resumed_.reset();
            cartChanged();
            // The entries are emptied before the dialog closes, so that the next sale does not
            // open on this one's.
            payment_->clearEntries();
            payment_->accept();
            // The sale took from the stock, so the cards' figures are read again.
            loadCatalogue();
            if (closedTicket)
                list_->count();
            emit saleRecorded();
        });
}

// Handles one answer of the scanner: a failed read, an unknown code, or a product put into the
// cart. Each of the three ways out emits scanApplied() once, so a listener can count the codes
// dealt with.
void PosScreen::applyScanned(const ScanCode &scan, PosScanner::Origin origin,
                             const ScanAnswer &answer)
{
    const std::optional<domain::Product> &found = answer.product;
    if (answer.readFailed) {
        notifier_.error(QStringLiteral("Erreur"),
                        QStringLiteral("Impossible de rechercher le code-barres ")
                            + QString::fromStdString(scan.code));
        // Typed into the search, the code stays there to be tried again.
        if (origin == PosScanner::Origin::SearchField && search_->text().isEmpty())
            search_->setText(QString::fromStdString(scan.code));
        emit scanApplied();
        return;
    }
    const ScanOutcome outcome = applyScan(cart_, scan, found);
    if (!outcome.found) {
        // Words typed to filter the cards are no barcode, so finding none by that code deserves no
        // warning.
        if (origin != PosScanner::Origin::SearchWords)
            notifier_.warning(QStringLiteral("Code-barres inconnu"),
                              QString::fromStdString(scan.code));
        // The text typed into the search stays as its filter, unless the next one is on its way.
        if (origin != PosScanner::Origin::Burst && search_->text().isEmpty())
            search_->setText(QString::fromStdString(scan.code));
        emit scanApplied();
        return;
    }
    for (const CartNotice &notice : outcome.notices)
        notify(notice);
    cartChanged();
    // outcome.found does not replace this test: `found` is the lookup's own answer, and its id is
    // needed to find the row.
    if (found) {
        const int row = cart_.rowOf(found->id());
        if (row >= 0)
            cartView_->scrollTo(cartModel_->index(row));
    }
    emit scanApplied();
}

// Prints the last sale recorded on this screen, whether paid or on credit. After the screen has
// been built anew there is none, and the cashier is told so.
void PosScreen::printLastReceipt()
{
    if (!lastSale_) {
        notifier_.warning(QStringLiteral("Aucun reçu"),
                          QStringLiteral("Enregistrez une vente pour imprimer son reçu"));
        return;
    }
    // Copied for the worker, so that a sale recorded meanwhile cannot change the receipt being
    // printed.
    const domain::Sale sale = *lastSale_;
    const std::string userId = user_ ? user_->id : std::string();
    auto getBusiness = services_.getBusiness();
    printing::PrintJob::start(
        this, toasts_, services_.localStorage(),
        [sale, userId, getBusiness] {
            return documents::textLines(
                receiptText(sale, userId.empty() ? std::nullopt : getBusiness->execute(userId)));
        },
        QStringLiteral("Reçu imprimé"), std::nullopt,
        [this](const std::optional<std::string> &error) { emit printFinished(!error); },
        [getBusiness, userId] {
            // The business is read here for its logo and above for the text. Without a user both
            // do without it, and the logo is an empty string.
            const auto business = userId.empty() ? std::nullopt : getBusiness->execute(userId);
            return business ? business->logo.valueOr(std::string()) : std::string();
        });
}

void PosScreen::resizeEvent(QResizeEvent *event)
{
    Screen::resizeEvent(event);
    adaptToWidth();
}

void PosScreen::showEvent(QShowEvent *event)
{
    Screen::showEvent(event);
    // A till starts typing at once: the search has the focus when the screen opens.
    QTimer::singleShot(0, search_, [search = search_] { search->setFocus(Qt::OtherFocusReason); });
}

// Watches the search field for Down. With no card to go to, the key keeps its usual effect in the
// field.
bool PosScreen::eventFilter(QObject *watched, QEvent *event)
{
    // Down from the search goes to the first card, so the keyboard alone can sell.
    if (watched == search_ && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Down && products_->rowCount() > 0) {
            grid_->setFocus(Qt::TabFocusReason);
            // A card highlighted earlier stays so; the first one is taken only when there is none.
            if (!grid_->currentIndex().isValid())
                grid_->setCurrentIndex(products_->index(0));
            return true;
        }
    }
    return Screen::eventFilter(watched, event);
}

// Fits the screen to its width: the number of columns at every call, the rest only when the width
// crosses kWideFrom. Wide, the cart stands beside the products; narrow, it lies under them with
// tighter margins.
void PosScreen::adaptToWidth()
{
    const int w = width();
    grid_->setColumns(CardGridView::columnsForWidth(w));
    const bool wide = w >= kWideFrom;
    // The direction is compared as well, so that the layout is also set right when wide_ agrees
    // but body_ still runs the other way.
    if (wide != wide_
        || body_->direction() != (wide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom)) {
        wide_ = wide;
        body_->setDirection(wide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
        body_->setStretchFactor(productArea_, wide ? 2 : 1);
        body_->setStretchFactor(cartPanel_, 1);
        footer_->setDirection(wide ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
        actions_->setDirection(wide ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
        // The heading sits in one of the two layouts, and taking it out of the other does nothing,
        // so both calls can be made without asking which.
        cartPanelLayout_->removeWidget(cartTitle_);
        footer_->removeWidget(cartTitle_);
        if (wide)
            cartPanelLayout_->insertWidget(0, cartTitle_);
        else
            footer_->insertWidget(0, cartTitle_, 1);
        // In a row the button would shrink to its text, so it is given a width; stacked, it needs
        // none.
        checkout_->setMinimumWidth(wide ? 0 : 260);
        cartPanelLayout_->setContentsMargins(wide ? QMargins(18, 16, 18, 18)
                                                  : QMargins(16, 8, 16, 8));
        cartPanelLayout_->setSpacing(wide ? 12 : 6);
        rootLayout_->setContentsMargins(wide ? QMargins(24, 16, 24, 24) : QMargins(20, 10, 20, 14));
        rootLayout_->setSpacing(wide ? 16 : 10);
        body_->setSpacing(wide ? 20 : 12);
    }
    // Needed even when nothing was rearranged, as the window's height may have changed.
    fitCartPanel();
}

// Gives the cart panel a set height when it lies below the products, and leaves it free beside
// them. Called after each change of the cart and each resize.
void PosScreen::fitCartPanel()
{
    if (wide_) {
        // Lifts the bounds set by the narrow layout, which would otherwise hold the panel at its
        // last height.
        cartPanel_->setMinimumHeight(0);
        cartPanel_->setMaximumHeight(QWIDGETSIZE_MAX);
        return;
    }
    // Below the products, the cart is as tall as its lines, and at most half the window's
    // height, a third in a short window, but always room for three whole lines: even in the
    // smallest window the products keep a whole row of cards above them.
    const QMargins margins = cartPanelLayout_->contentsMargins();
    // Across the window, the lines stand on one row each.
    const int lineHeight = CartLineDelegate::kWideLineHeight;
    // Adds up the panel from top to bottom: margins, lines, the 1 pixel rule, the foot and the two
    // gaps between these three. With margins of 8 and 8 and a spacing of 6, that is 16 + 1 + 12 =
    // 29 pixels besides the lines and the foot.
    const auto heightFor = [&](int lines) {
        const int listHeight
            = lines == 0 ? 56 : lines * (lineHeight + cartView_->gap()) - cartView_->gap();
        return margins.top() + margins.bottom() + listHeight + 1
               + std::max(checkout_->sizeHint().height(), cartTitle_->sizeHint().height())
               + 2 * cartPanelLayout_->spacing();
    };
    const int windowHeight = window() ? window()->height() : height();
    // The share of the window gives way to the lines that must show. In a window of 600 counted as
    // short the share is 200; if those lines need 260, the limit is 260.
    const int limit = std::max(windowHeight < kTallFrom ? windowHeight / 3 : windowHeight / 2,
                               heightFor(kLinesAlwaysShown));
    // A short cart takes no more than it needs; a longer one stops at the limit, and the view
    // scrolls.
    const int height = std::min(heightFor(cart_.lineCount()), limit);
    // Minimum and maximum are equal, so the layout can neither stretch nor squeeze the panel, and
    // the products take the rest.
    cartPanel_->setMinimumHeight(height);
    cartPanel_->setMaximumHeight(height);
}

// Run after each catalogue read and each change of the search. The text is set whether or not
// there are cards, ready for when none is left to show.
void PosScreen::updateEmptyCard()
{
    // Before the first read the grid simply stays empty; a failed read found nothing out.
    if (loads_ == 0)
        grid_->setEmptyText(QString());
    else if (catalogueFailed_)
        grid_->setEmptyText(QStringLiteral("Impossible de charger les produits"));
    else
        grid_->setEmptyText(QStringLiteral("Aucun produit trouvé"));
}

} // namespace tilva::ui
