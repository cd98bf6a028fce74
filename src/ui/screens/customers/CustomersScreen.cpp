/*
 * Shows the customers of the user's business in a table under a search field and a debtors button.
 * setUser() starts load(), which reads the accounts in the background and keeps them all in
 * accounts_; refilter() then derives the rows and picks the page to show. Typing or toggling the
 * button runs refilter() alone, so it narrows what was last read without reading again.
 */
#include "ui/screens/customers/CustomersScreen.h"

#include "app/Shop.h"
#include "common/Logger.h"
#include "ui/frame/AuthController.h"
#include "ui/frame/Background.h"
#include "ui/frame/Theme.h"
#include "ui/screens/ScreenContext.h"
#include "ui/screens/customers/CustomerListModel.h"
#include "ui/widgets/ListScreen.h"
#include "ui/widgets/LoadErrorCard.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace tilva::ui {

// The other constructor runs first, so the widgets exist by the time setUser() leads to
// refilter(). The context is captured by reference in both connections and has to outlive them.
CustomersScreen::CustomersScreen(ScreenContext &context, QWidget *parent)
    : CustomersScreen(context.services, parent)
{
    connect(&context.auth, &AuthController::userChanged, this,
            [this, &context] { setUser(context.auth.user()); });
    connect(this, &CustomersScreen::backRequested, this,
            [&context] { context.navigator.navigate(QStringLiteral("/")); });
    // The user may have been settled before userChanged was connected, and that signal would then
    // be missed. While the user is still loading, the signal does the work instead.
    if (context.auth.user() || !context.auth.isLoading())
        setUser(context.auth.user());
}

CustomersScreen::CustomersScreen(app::Shop &services, QWidget *parent)
    : Screen(parent)
    , services_(services)
{
    setObjectName(QStringLiteral("CustomersScreen"));
    ListScreenShape shape;
    shape.waiting = ListScreenShape::Waiting::None;
    const ListScreenParts parts = buildListScreen(this, shape);
    QWidget *content = parts.column;

    const ListScreenHeading heading = addListScreenHeading(parts, QStringLiteral("Clients"));
    connect(heading.back, &QToolButton::clicked, this, &CustomersScreen::backRequested);

    auto *filters = new QHBoxLayout;
    filters->setSpacing(8);
    search_ = new QLineEdit(content);
    search_->setPlaceholderText(QStringLiteral("Rechercher un client..."));
    search_->setAccessibleName(QStringLiteral("Rechercher un client"));
    search_->setClearButtonEnabled(true);
    debtors_ = new QPushButton(QStringLiteral("Débiteurs"), content);
    debtors_->setCheckable(true);
    debtors_->setAccessibleName(debtors_->text());
    setButtonVariant(debtors_, ButtonVariant::Outline);
    filters->addWidget(search_, 1);
    filters->addWidget(debtors_);
    parts.layout->addLayout(filters);

    views_ = new QStackedWidget(content);
    model_ = new CustomerListModel(this);
    table_ = new QTableView(views_);
    table_->setObjectName(QStringLiteral("CustomerTable"));
    table_->setAccessibleName(QStringLiteral("Clients"));
    // Set before the header is configured: column 0 has no section to stretch until the model
    // supplies the columns.
    table_->setModel(model_);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->verticalHeader()->hide();
    table_->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    table_->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    // The call without a section number sets every column, the first included, so the stretch for
    // the name has to follow it.
    table_->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    auto *empty = new QLabel(QStringLiteral("Aucun client"), views_);
    empty->setAlignment(Qt::AlignCenter);
    setTextRole(empty, TextRole::Muted);
    auto *loadError
        = new LoadErrorCard(QStringLiteral("Impossible de charger les clients"), views_);
    connect(loadError, &LoadErrorCard::retryRequested, this, [this] { load(); });
    // The order of these three calls fixes the page numbers that refilter() and showsEmptyText()
    // use: 0 the table, 1 the empty text, 2 the load error.
    views_->addWidget(table_);
    views_->addWidget(empty);
    views_->addWidget(loadError);
    parts.layout->addWidget(views_, 1);

    connect(search_, &QLineEdit::textChanged, this, [this] { refilter(); });
    connect(debtors_, &QPushButton::toggled, this, [this] { refilter(); });
    refilter();
}

void CustomersScreen::setUser(const std::optional<domain::Cashier> &user)
{
    user_ = user;
    load();
}

// Also true when there are customers but the search or the debtors button leaves none of them.
bool CustomersScreen::showsEmptyText() const
{
    return views_->currentIndex() == 1;
}

void CustomersScreen::load()
{
    // Without a user or a business there is nothing to read: the accounts are dropped and the
    // screen is marked loaded at once, without emitting loaded().
    if (!user_ || !user_->businessId.hasValue()) {
        accounts_.clear();
        refilter();
        markLoaded();
        return;
    }
    auto customers = services_.customerRepository();
    // The business id is copied here and captured by value with the repository, so the background
    // read touches no member of the screen, whose user_ may change meanwhile.
    const std::string business = *user_->businessId;
    Background::runLatest(
        this, QStringLiteral("load"),
        [customers, business] { return customers->accounts(business); },
        [this](std::vector<domain::CustomerAccount> accounts) {
            accounts_ = std::move(accounts);
            failed_ = false;
            refilter();
            markLoaded();
            emit loaded();
        },
        [this](const QString &message) {
            common::logger().error("[Clients] Lecture des clients impossible:",
                                   message.toStdString());
            // The accounts of an earlier read stay in accounts_ behind the error card; the flag
            // holds that card in place, even while the user types, until a read succeeds.
            failed_ = true;
            refilter();
            markLoaded();
            emit loaded();
        });
}

void CustomersScreen::refilter()
{
    model_->setAccounts(filterCustomers(accounts_, search_->text(), debtors_->isChecked()));
    // A failure outranks the row count: with 12 rows kept from before and failed_ set, page 2
    // shows. Otherwise 0 rows give page 1 and 12 rows page 0.
    views_->setCurrentIndex(failed_ ? 2 : model_->rowCount() == 0 ? 1 : 0);
}

} // namespace tilva::ui
