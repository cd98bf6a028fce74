/*
 * Shows the hub a user lands on after login: who they are, the day's figures their rights allow,
 * and cards leading to the other screens. A stack holds the loading view at index 0 and the hub at
 * index 1, and stays on the first until figures have been read or have failed. A change of user
 * enters through onUser, which fills the name, figure cards and menu on the GUI thread while a
 * worker reads the statistics; the result comes back through figuresRead or figuresFailed. At
 * start-up that read may already be running, begun by the constructor and handed over once. The
 * grids are filled by relayout alone, which compares column counts, so code that changes the set
 * of cards resets the stored count to 0 first.
 */
#include "ui/screens/home/HomeScreen.h"

#include "app/Shop.h"
#include "common/Logger.h"
#include "common/Time.h"
#include "domain/Cashier.h"
#include "domain/SalesStatistics.h"
#include "ui/frame/AuthController.h"
#include "ui/frame/Background.h"
#include "ui/frame/DisplayText.h"
#include "ui/frame/Icons.h"
#include "ui/frame/Palette.h"
#include "ui/frame/Spinner.h"
#include "ui/frame/Theme.h"
#include "ui/screens/ScreenContext.h"
#include "ui/screens/home/HomeCards.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

#include <memory>
#include <stdexcept>
#include <utility>

namespace tilva::ui {

namespace {

// Caps the content column, and also the width relayout divides among the menu cards, so both
// follow one value.
constexpr int kColumnMaxWidth = 896;

struct MenuEntry
{
    // Read as Latin-1 when the card is made, unlike the title and subtitle, which are read as
    // UTF-8 for their accents.
    const char *route;
    const char *title;
    const char *subtitle;
    Icon icon;
    QColor accent;
    QColor tint;
    // Checked together with the next flag: an entry with both set would need an administrator who
    // also manages products.
    bool adminOnly;
    // Shown to those who manage products only (administrators and cashiers holding the right).
    bool productsOnly;
};

// Every screen the home screen leads to, in the order of the cards.
const MenuEntry kMenu[] = {
    {"/pos", "Nouvelle Vente", "Enregistrer une transaction", Icon::ShoppingCart,
     palette::emerald600, palette::emerald50, false, false},
    {"/caisse", "Caisse", "Ouvrir et clôturer la caisse", Icon::Banknote, palette::emerald600,
     palette::emerald50, false, false},
    {"/products", "Produits & Stock", "Gérer votre inventaire", Icon::Package, palette::teal600,
     palette::teal50, false, false},
    {"/stock", "Stock", "Réceptions, ajustements et inventaires", Icon::PackagePlus,
     palette::emerald600, palette::emerald50, false, true},
    {"/dashboard", "Tableau de Bord", "Voir vos statistiques", Icon::ChartColumn,
     QColor(0x02, 0x84, 0xc7), QColor(0xe0, 0xf2, 0xfe), false, false},
    {"/history", "Historique", "Consulter vos ventes", Icon::History, QColor(0x7c, 0x3a, 0xed),
     QColor(0xed, 0xe9, 0xfe), false, false},
    {"/customers", "Clients", "Suivre les ventes à crédit", Icon::Users, palette::amber600,
     palette::amber50, false, false},
    {"/cashiers", "Caissiers", "Gérer les caissiers", Icon::Users, palette::amber600,
     palette::amber50, true, false},
    {"/settings", "Paramètres", "Configuration du commerce", Icon::Settings, palette::slate600,
     palette::slate100, true, false},
    {"/journal", "Journal", "Journal des opérations", Icon::FileText, palette::teal600,
     palette::teal50, true, false},
};

// Shared by buildTitle and icons(), so the icon listed has the size the badge paints: half the
// diameter, 36 pixels.
constexpr int kBadgeDiameter = 72;
constexpr int kSmallIcon = 16;

struct FigureEntry
{
    Icon icon;
    QColor accent;
    QColor tint;
    const char *caption;
};

// The order is a contract: showFigures and showUser address the cards by position, 0 for sales, 1
// for profit, 2 for transactions.
const FigureEntry kFigures[] = {
    {Icon::Banknote, palette::emerald600, palette::emerald50, "VENTES DU JOUR"},
    {Icon::TrendingUp, palette::teal600, palette::teal50, "BÉNÉFICES"},
    {Icon::Receipt, QColor(0x02, 0x84, 0xc7), QColor(0xe0, 0xf2, 0xfe), "TRANSACTIONS"},
};

} // namespace

// At start-up the figures need the user, who comes with the answer of the auth check; that
// answer reaches the GUI thread only once the window is built. The read starts instead on a
// worker as soon as the check ends, and overlaps the building.
class FiguresReadAhead
{
public:
    using Outcome = Background::Guarded<domain::PeriodStats>;

    // The job captures the future and the statistics by value and touches no member, so it can
    // outlive this object; dropping the QFuture neither waits for it nor stops it.
    FiguresReadAhead(std::shared_future<std::optional<domain::Cashier>> checked,
                     std::shared_ptr<domain::SalesStatistics> statistics)
        : read_(QtConcurrent::run(Background::pool(), [checked, statistics] {
            Read read;
            std::optional<domain::Cashier> user;
            try {
                // Blocks this worker until the check ends, and rethrows an exception the check
                // stored.
                user = checked.get();
            } catch (...) {
                // A check that never told its user: the screen reads the figures itself.
            }
            // The read goes back with no business set, which answerFor never takes for a match.
            if (!user)
                return read;
            // A user without a business becomes the empty string, exactly as in onUser, so the two
            // still compare equal.
            const std::string businessId = user->businessId.valueOr(std::string());
            // guarded returns a callable, run here on the spot; its outcome carries a value or an
            // error, and answerFor hands on either.
            read.outcome = Background::guarded([&] { return today(*statistics, businessId); })();
            read.businessId = businessId;
            return read;
        }))
    {}

    // Shared by the read-ahead and the plain read in loadFigures, so both ask for the same
    // figures. The moment is taken when the read runs, not when it was queued.
    static domain::PeriodStats today(domain::SalesStatistics &statistics,
                                     const std::string &businessId)
    {
        // Only today's three figures are shown: the seven days that the full figures also
        // value would be read and thrown away, and on a busy shop they are the larger read.
        return statistics.today(businessId, common::now());
    }

    // Lets the GUI thread make sure that answerFor will not block before calling it.
    bool isDone() const { return read_.isFinished(); }

    // The figures or the error read for this business; nothing when the check found somebody
    // else (or nobody), or when the read ended with neither. Waits for the read when it is
    // still going: on a worker only.
    std::optional<Outcome> answerFor(const std::string &businessId) const
    {
        // An unset business differs from any string, the empty one included, so a check that found
        // nobody is rejected by the comparison below.
        const Read read = read_.result();
        if (read.businessId != businessId || (!read.outcome.value && !read.outcome.error))
            return std::nullopt;
        return read.outcome;
    }

private:
    // An unset business means no user was found; an empty one means a user without a business. The
    // two must stay distinct.
    struct Read
    {
        std::optional<std::string> businessId;
        Outcome outcome;
    };
    QFuture<Read> read_;
};

// The order of the build steps matters: the loading view must join the stack before the hub to get
// index 0, and the figure cards and logout button must exist before onUser, which uses them. The
// content widget and both grids start without a parent and get one when they are placed in the
// hub.
HomeScreen::HomeScreen(ScreenContext &context, QWidget *parent)
    : Screen(parent)
    , context_(context)
    , pages_(new QStackedWidget(this))
    , content_(new QWidget)
    , userName_(nullptr)
    , userRole_(nullptr)
    , logout_(nullptr)
    , figureGrid_(new QGridLayout)
    , menuGrid_(new QGridLayout)
{
    setObjectName(QStringLiteral("HomeScreen"));
    // First, so that the read runs while the rest is built.
    if (context_.auth.isLoading() && context_.auth.firstCheck().valid()) {
        readAhead_ = std::make_shared<FiguresReadAhead>(context_.auth.firstCheck(),
                                                        context_.services.salesStatistics());
    }
    makeGradientBackground(this);
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->addWidget(pages_);

    buildLoadingView();
    QVBoxLayout *column = buildHub();
    buildTitle(column);
    buildUserRow(column);
    buildFigures(column);
    buildMenuGrid(column);

    relayout();
    pages_->setCurrentIndex(0);

    // Connected before the direct call below, which covers a user who is already known and for
    // whom no signal would come.
    connect(&context_.auth, &AuthController::userChanged, this, &HomeScreen::onUser);
    onUser();
}

void HomeScreen::buildLoadingView()
{
    auto *loading = new QWidget;
    loading->setObjectName(QStringLiteral("HomeLoading"));
    auto *loadingLayout = new QVBoxLayout(loading);
    loadingLayout->addStretch(1);
    auto *spinner = new Spinner(44, palette::emerald600, loading);
    loadingLayout->addWidget(spinner, 0, Qt::AlignHCenter);
    loadingLayout->addSpacing(14);
    auto *loadingText
        = makeLabel(QStringLiteral("Chargement..."), 15, QFont::Medium, palette::slate600, loading);
    loadingText->setAlignment(Qt::AlignCenter);
    loadingLayout->addWidget(loadingText);
    loadingLayout->addStretch(1);
    pages_->addWidget(loading);
}

// Returns the empty column that the other build methods fill from top to bottom, in the order they
// are called.
QVBoxLayout *HomeScreen::buildHub()
{
    // The hub itself, scrolled when the window is short.
    auto *scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("HomeScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // With no sideways scrolling, content that is too wide would be cut off, which is why relayout
    // drops to fewer columns.
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *canvas = new QWidget;
    auto *canvasLayout = new QHBoxLayout(canvas);
    // The 24 pixels on the left and on the right are the 48 that relayout subtracts from the
    // window's width; change them together.
    canvasLayout->setContentsMargins(24, 26, 24, 28);
    canvasLayout->addStretch(1);
    content_->setMaximumWidth(kColumnMaxWidth);
    content_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // The column takes 100 parts of the width against 1 for the stretch on each side. Once it
    // reaches its maximum, the sides share what is left and keep it centred.
    canvasLayout->addWidget(content_, 100);
    canvasLayout->addStretch(1);
    scroll->setWidget(canvas);
    pages_->addWidget(scroll);

    auto *column = new QVBoxLayout(content_);
    column->setContentsMargins(0, 0, 0, 0);
    // No automatic gaps: each section adds its own spacing after itself.
    column->setSpacing(0);
    return column;
}

void HomeScreen::buildTitle(QVBoxLayout *column)
{
    column->addWidget(new HomeBadge(kBadgeDiameter, content_), 0, Qt::AlignHCenter);
    column->addSpacing(8);
    auto *title = makeLabel(QStringLiteral("Tilva"), 40, QFont::Bold, palette::slate900, content_);
    title->setObjectName(QStringLiteral("HomeTitle"));
    title->setAlignment(Qt::AlignCenter);
    column->addWidget(title);
    column->addSpacing(2);
    auto *tagline = makeLabel(QStringLiteral("Gestion simplifiée et élégante pour votre commerce"),
                              17, QFont::Normal, palette::slate600, content_);
    tagline->setObjectName(QStringLiteral("HomeTagline"));
    tagline->setAlignment(Qt::AlignCenter);
    tagline->setWordWrap(true);
    column->addWidget(tagline);
    column->addSpacing(18);
}

// The name and role start empty and are filled by showUser. The logout button made here is also
// where buildMenu starts the tab order.
void HomeScreen::buildUserRow(QVBoxLayout *column)
{
    // Who is logged in, and the way out.
    auto *userRow = new QHBoxLayout;
    userRow->setSpacing(10);
    userRow->addStretch(1);
    auto *pill = new QFrame(content_);
    pill->setObjectName(QStringLiteral("UserPill"));
    pill->setAttribute(Qt::WA_StyledBackground, true);
    // The radius of 19 is half the fixed height of 38, which makes the ends half circles. The
    // selector by object name keeps the border off the labels inside.
    pill->setStyleSheet(QStringLiteral("#UserPill { background: rgba(255, 255, 255, 215); border: "
                                       "1px solid %1; border-radius: 19px; }")
                            .arg(palette::slate200.name()));
    pill->setFixedHeight(38);
    auto *pillLayout = new QHBoxLayout(pill);
    pillLayout->setContentsMargins(14, 0, 16, 0);
    pillLayout->setSpacing(8);
    auto *person = new QLabel(pill);
    person->setPixmap(iconPixmap(Icon::User, palette::emerald600, QSize(kSmallIcon, kSmallIcon),
                                 devicePixelRatioF()));
    pillLayout->addWidget(person);
    userName_ = makeLabel(QString(), 14, QFont::DemiBold, palette::slate900, pill);
    userName_->setObjectName(QStringLiteral("HomeUserName"));
    pillLayout->addWidget(userName_);
    userRole_ = makeLabel(QString(), 14, QFont::Normal, palette::slate500, pill);
    userRole_->setObjectName(QStringLiteral("HomeUserRole"));
    pillLayout->addWidget(userRole_);
    userRow->addWidget(pill);
    logout_ = new QPushButton(QStringLiteral("Déconnexion"), content_);
    logout_->setObjectName(QStringLiteral("HomeLogout"));
    setButtonVariant(logout_, ButtonVariant::Outline);
    logout_->setIcon(themedIcon(Icon::LogOut, palette::slate700));
    logout_->setIconSize(QSize(kSmallIcon, kSmallIcon));
    logout_->setCursor(Qt::PointingHandCursor);
    logout_->setAccessibleName(QStringLiteral("Déconnexion"));
    userRow->addWidget(logout_);
    userRow->addStretch(1);
    column->addLayout(userRow);
    column->addSpacing(22);
    connect(logout_, &QPushButton::clicked, this, &HomeScreen::logout);
}

// Creates the cards once, for the life of the screen; showUser later hides or shows them. They are
// not put in the grid here: relayout does that, once it knows the columns.
void HomeScreen::buildFigures(QVBoxLayout *column)
{
    figureGrid_->setSpacing(16);
    figureGrid_->setContentsMargins(0, 0, 0, 0);
    for (const FigureEntry &entry : kFigures) {
        figures_ << new FigureCard(entry.icon, entry.accent, entry.tint,
                                   QString::fromUtf8(entry.caption), content_);
    }
    column->addLayout(figureGrid_);
    column->addSpacing(20);
    // Gives each card an amount to measure before the first read arrives.
    showFigures(0, 0, 0);
}

void HomeScreen::buildMenuGrid(QVBoxLayout *column)
{
    // Filled once the user is known: a cashier sees fewer cards.
    menuGrid_->setHorizontalSpacing(12);
    menuGrid_->setVerticalSpacing(6);
    menuGrid_->setContentsMargins(0, 0, 0, 0);
    column->addLayout(menuGrid_);
    // Takes the spare height, so that the sections stay at the top in a tall window.
    column->addStretch(1);
}

// Lists the icons in the sizes and colours the screen draws, for the whole menu whatever the
// user's rights. Repeats are kept: ten entries give twenty requests, the same chevron ten times
// among them, which with the six others makes 26.
std::vector<IconRequest> HomeScreen::icons()
{
    std::vector<IconRequest> icons{
        HomeBadge::iconOf(kBadgeDiameter),
        {Icon::User, palette::emerald600, QSize(kSmallIcon, kSmallIcon)},
        {Icon::LogOut, palette::slate700, QSize(kSmallIcon, kSmallIcon)},
    };
    for (const FigureEntry &entry : kFigures)
        icons.push_back(FigureCard::iconOf(entry.icon, entry.accent));
    for (const MenuEntry &entry : kMenu) {
        for (const IconRequest &icon : MenuCard::iconsOf(entry.icon, entry.accent))
            icons.push_back(icon);
    }
    return icons;
}

bool HomeScreen::isShowingLoadingView() const
{
    return pages_->currentIndex() == 0;
}

// Takes one of three paths: nobody known, figures already read ahead, or figures still to be read.
// The first returns before touching readAhead_, so the constructor's early call leaves it in place
// for when the user arrives.
void HomeScreen::onUser()
{
    const auto &user = context_.auth.user();
    if (!user) {
        // Nobody known (yet, or any more): the loading view stays.
        Background::cancel(this, QStringLiteral("figures"));
        pages_->setCurrentIndex(0);
        return;
    }
    const std::string businessId = user->businessId.valueOr(std::string());
    // Taken out of the member so it serves one user only; a later change of user reads fresh
    // figures.
    std::shared_ptr<FiguresReadAhead> ahead = std::exchange(readAhead_, nullptr);
    // answerFor waits for an unfinished read, which would freeze the window here; an unfinished
    // one is passed to the worker instead.
    if (ahead && ahead->isDone()) {
        if (const std::optional<FiguresReadAhead::Outcome> read = ahead->answerFor(businessId)) {
            // Read already: the menu first, so that the hub is shown once, whole.
            Background::cancel(this, QStringLiteral("figures"));
            showUser(*user);
            if (read->value)
                figuresRead(*read->value);
            else
                figuresFailed(QString::fromStdString(*read->error));
            return;
        }
        // Finished but without an answer for this business: dropped, so that the worker goes
        // straight to its own read.
        ahead.reset();
    }
    // The figures are read on a worker while the menu is built.
    loadFigures(businessId, std::move(ahead));
    showUser(*user);
}

// Applies the user's rights to the figures and the menu. It does not change the page, which is
// left to the arrival of the figures.
void HomeScreen::showUser(const domain::Cashier &user)
{
    userName_->setText(QString::fromStdString(user.username.valueOr(std::string())));
    userRole_->setText(QStringLiteral("• ") + roleLabel(user.role.valueOr(std::string())));
    // A cashier sees the figures its rights allow; the others fill the row.
    const domain::Rights rights = domain::Rights::of(&user);
    // The third card, the number of transactions, is shown whatever the rights, so the row is
    // never empty.
    figures_[0]->setVisible(rights.viewRevenue);
    figures_[1]->setVisible(rights.viewMargins);
    // Forces the figures to be placed again even when the count is unchanged: hiding margins
    // instead of revenue gives two columns both times, but other cards.
    figureColumns_ = 0;
    buildMenu(user.isAdmin(), rights.manageProducts);
    // Still needed after buildMenu, which returns early, without a layout, when the rights are the
    // same.
    relayout();
}

// A role that is neither of the two known ones is shown as it is stored.
QString HomeScreen::roleLabel(const std::string &role)
{
    if (role == domain::kRoleAdmin)
        return QStringLiteral("Administrateur");
    if (role == domain::kRoleCashier)
        return QStringLiteral("Caissier");
    return QString::fromStdString(role);
}

void HomeScreen::loadFigures(const std::string &businessId, std::shared_ptr<FiguresReadAhead> ahead)
{
    // Fetched on the GUI thread and captured as a shared pointer, so the worker keeps the
    // statistics alive without reaching into the screen.
    std::shared_ptr<domain::SalesStatistics> statistics = context_.services.salesStatistics();
    Background::runLatest(
        this, QStringLiteral("figures"),
        [statistics, businessId, ahead] {
            if (ahead) {
                // May wait for the read-ahead to finish, which is allowed on this worker. An
                // answer for another business is ignored and the read below is made.
                if (std::optional<FiguresReadAhead::Outcome> read = ahead->answerFor(businessId)) {
                    if (read->value)
                        return *read->value;
                    // Thrown again so that an error read ahead ends in figuresFailed, as one from
                    // the direct read does.
                    throw std::runtime_error(*read->error);
                }
            }
            return FiguresReadAhead::today(*statistics, businessId);
        },
        [this](const domain::PeriodStats &today) { figuresRead(today); },
        [this](const QString &error) { figuresFailed(error); });
}

// The amounts are set before the page turns, so the hub does not appear with old ones, and the
// page turns before the focus is asked for, because focusFirstCard does nothing on the loading
// view.
void HomeScreen::figuresRead(const domain::PeriodStats &today)
{
    showFigures(today.sales, today.profit, today.transactions);
    pages_->setCurrentIndex(1);
    focusFirstCard();
    markLoaded();
}

// A failed read still opens the hub, with zeros, so that the menu can be used; the error goes to
// the log.
void HomeScreen::figuresFailed(const QString &error)
{
    common::logger().error("[Home] Erreur chargement statistiques", error.toStdString());
    showFigures(0, 0, 0);
    pages_->setCurrentIndex(1);
    focusFirstCard();
    markLoaded();
}

void HomeScreen::showFigures(double sales, double profit, long long transactions)
{
    figures_[0]->setValue(moneyText(sales));
    figures_[1]->setValue(moneyText(profit));
    figures_[2]->setValue(QString::number(transactions));
}

// Replaces the cards when either right has changed since the last build. With the same rights the
// existing cards stay, and with them their focus.
void HomeScreen::buildMenu(bool admin, bool managesProducts)
{
    if (menuBuilt_ && menuForAdmin_ == admin && menuForProducts_ == managesProducts)
        return;
    for (MenuCard *card : std::as_const(menuCards_)) {
        menuGrid_->removeWidget(card);
        // Deletion waits for the event loop, so an event or signal of the card still being handled
        // can finish.
        card->deleteLater();
    }
    menuCards_.clear();
    for (const MenuEntry &entry : kMenu) {
        if ((entry.adminOnly && !admin) || (entry.productsOnly && !managesProducts))
            continue;
        auto *card = new MenuCard(entry.icon, entry.accent, entry.tint,
                                  QString::fromUtf8(entry.title), QString::fromUtf8(entry.subtitle),
                                  QString::fromLatin1(entry.route), content_);
        // The route is copied into the handler, which therefore does not depend on the card's own
        // copy.
        connect(card, &MenuCard::clicked, this,
                [this, route = card->route()] { context_.navigator.navigate(route); });
        menuCards_ << card;
    }
    menuBuilt_ = true;
    menuForAdmin_ = admin;
    menuForProducts_ = managesProducts;
    // New cards are in no grid yet; without this reset, two columns before and after would look
    // unchanged to relayout and leave them unplaced.
    menuColumns_ = 0;
    relayout();
    // Tab goes through the cards in reading order, after "Déconnexion".
    QWidget *previous = logout_;
    for (MenuCard *card : std::as_const(menuCards_)) {
        // Each call links one pair, so the pairs must be made in sequence for the chain to run
        // from the button through to the last card.
        setTabOrder(previous, card);
        previous = card;
    }
}

// Works out the columns for the present width and rebuilds a grid only when its count differs from
// the stored one, which keeps the many calls during a resize cheap.
void HomeScreen::relayout()
{
    const bool narrow = width() < kNarrowWidth;
    QList<FigureCard *> shown;
    for (FigureCard *card : std::as_const(figures_)) {
        // A new widget counts as hidden until it is first shown. Only a card hidden by an explicit
        // call is left out, so the cards are counted correctly behind the loading view.
        if (!card->isHidden() || !card->testAttribute(Qt::WA_WState_ExplicitShowHide))
            shown << card;
    }
    // Below 640 px one column. Otherwise the figures stand in one row (a card too narrow for
    // its amount makes it smaller), and the menu cards in as many columns as the column's
    // width holds whole, so that long titles go to another row instead of past the edge.
    const int available = std::min(kColumnMaxWidth, width() - 48);
    // Lowers the wanted count until the widest card fits in each column, but never below one. With
    // cards of 430 and a spacing of 12, two need 872: a window of 1000 offers 896 and gets two
    // columns, one of 900 offers 852 and gets one.
    const auto columnsFitting = [available](int wanted, int spacing, int widest) {
        int columns = std::max(1, wanted);
        while (columns > 1 && columns * widest + (columns - 1) * spacing > available)
            --columns;
        return columns;
    };
    // Measured in their styled fonts, also while the loading view still hides them.
    int widestMenu = 0;
    for (MenuCard *card : std::as_const(menuCards_)) {
        card->ensurePolished();
        widestMenu = std::max(widestMenu, card->minimumSizeHint().width());
    }
    // At least 1, because the count is used as a divisor below.
    const int figureColumns = narrow ? 1 : std::max(1, int(shown.size()));
    const int menuColumns
        = narrow ? 1 : columnsFitting(2, menuGrid_->horizontalSpacing(), widestMenu);

    if (figureColumns != figureColumns_) {
        for (FigureCard *card : std::as_const(figures_))
            figureGrid_->removeWidget(card);
        // Fills row by row: with three columns the card at index 2 goes to row 0, column 2; with
        // one column, to row 2, column 0.
        for (int i = 0; i < shown.size(); ++i)
            figureGrid_->addWidget(shown[i], i / figureColumns, i % figureColumns);
        // A grid remembers the stretch of columns it no longer uses. Going from three to one,
        // columns 1 and 2 must be set back to 0 or they would keep their share of the width.
        for (int c = 0; c < 3; ++c)
            figureGrid_->setColumnStretch(c, c < figureColumns ? 1 : 0);
        figureColumns_ = figureColumns;
    }
    if (menuColumns != menuColumns_) {
        for (MenuCard *card : std::as_const(menuCards_))
            menuGrid_->removeWidget(card);
        for (int i = 0; i < menuCards_.size(); ++i)
            menuGrid_->addWidget(menuCards_[i], i / menuColumns, i % menuColumns);
        for (int c = 0; c < 2; ++c)
            menuGrid_->setColumnStretch(c, c < menuColumns ? 1 : 0);
        menuColumns_ = menuColumns;
    }
}

void HomeScreen::focusFirstCard()
{
    // The first card takes the keys: Enter opens the point of sale. After the other events,
    // so that the screen left behind no longer hands the focus on.
    if (menuCards_.isEmpty() || !isVisible() || pages_->currentIndex() != 1)
        return;
    // The card is the timer's context, so the call is dropped if the menu is rebuilt and the card
    // deleted first. With this focus reason MenuCard does not draw its keyboard ring.
    QTimer::singleShot(0, menuCards_.first(),
                       [card = menuCards_.first()] { card->setFocus(Qt::OtherFocusReason); });
}

// Asks for the focus again, since figures that arrive while the screen is hidden cannot give it.
void HomeScreen::showEvent(QShowEvent *event)
{
    Screen::showEvent(event);
    focusFirstCard();
}

void HomeScreen::resizeEvent(QResizeEvent *event)
{
    Screen::resizeEvent(event);
    relayout();
}

// The button is disabled first, so a second click cannot start another logout while this one runs;
// the move to the login screen waits for the callback.
void HomeScreen::logout()
{
    logout_->setEnabled(false);
    context_.auth.logout(this, [this] { context_.navigator.navigate(QStringLiteral("/login")); });
}

} // namespace tilva::ui
