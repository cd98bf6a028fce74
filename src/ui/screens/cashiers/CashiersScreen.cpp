#include "ui/screens/cashiers/CashiersScreen.h"

#include "app/Shop.h"
#include "common/Logger.h"
#include "ui/frame/AuthController.h"
#include "ui/frame/Background.h"
#include "ui/frame/Icons.h"
#include "ui/frame/Palette.h"
#include "ui/frame/Theme.h"
#include "ui/screens/ScreenContext.h"
#include "ui/screens/cashiers/CashierCardDelegate.h"
#include "ui/screens/cashiers/CashierFormDialog.h"
#include "ui/screens/cashiers/CashierListModel.h"
#include "ui/widgets/BackArrow.h"
#include "ui/widgets/CardGridView.h"
#include "ui/widgets/ConfirmDialog.h"
#include "ui/widgets/EditDeleteCardDelegate.h"
#include "ui/widgets/ListScreen.h"
#include "ui/widgets/LoadErrorCard.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace tilva::ui {

namespace {

QWidget *emptyCard(QWidget *parent)
{
    auto *card = new QFrame(parent);
    card->setObjectName(QStringLiteral("CashiersEmptyCard"));
    makeCard(card);
    auto *layout = new QVBoxLayout(card);
    layout->setContentsMargins(24, 40, 24, 40);
    layout->setSpacing(8);
    auto *icon = new QLabel(card);
    // The pixmap is made once, at the pixel ratio the card has when it is built.
    icon->setPixmap(
        iconPixmap(Icon::Users, palette::slate300, QSize(48, 48), card->devicePixelRatioF()));
    auto *title = new QLabel(QStringLiteral("Aucun caissier pour le moment"), card);
    setTextRole(title, TextRole::Subheading);
    auto *hint = new QLabel(QStringLiteral("Commencez par ajouter un caissier"), card);
    setTextRole(hint, TextRole::Muted);
    layout->addWidget(icon, 0, Qt::AlignHCenter);
    layout->addSpacing(8);
    layout->addWidget(title, 0, Qt::AlignHCenter);
    layout->addWidget(hint, 0, Qt::AlignHCenter);
    return card;
}

} // namespace

CashiersScreen::CashiersScreen(ScreenContext &context, QWidget *parent)
    : Screen(parent)
    , context_(context)
    , services_(context.services)
    , notifier_(context.toasts)
{
    setObjectName(QStringLiteral("CashiersScreen"));
    // A centred column, as wide as three cards need.
    ListScreenShape shape;
    shape.loadingText = QStringLiteral("Chargement...");
    shape.maxWidth = 1152;
    shape.spacing = 20;
    const ListScreenParts parts = buildListScreen(this, shape);
    pages_ = parts.pages;

    buildTitleRow(parts.column, parts.layout);
    buildList(parts.column, parts.layout);
    dialog_ = new CashierFormDialog(this);
    buildKeys();
    connectParts();

    pages_->setCurrentIndex(0);
    showList();
    grid_->setColumns(cashierColumnsForWidth(width()));

    connect(&context.auth, &AuthController::userChanged, this, &CashiersScreen::takeUser);
    connect(&context.auth, &AuthController::loadingChanged, this, &CashiersScreen::takeUser);
    takeUser();
}

void CashiersScreen::buildTitleRow(QWidget *content, QVBoxLayout *layout)
{
    auto *titleRow = new QHBoxLayout;
    titleRow->setSpacing(12);
    QToolButton *back = makeBackArrow(content);
    // Round and outlined here, where the other screens show a bare arrow.
    back->setStyleSheet(
        QStringLiteral("QToolButton { background: %1; border: 1px solid %2; "
                       "border-radius: 20px; }"
                       "QToolButton:hover { background: %3; }")
            .arg(palette::white.name(), palette::border.name(), palette::slate100.name()));
    connect(back, &QToolButton::clicked, this,
            [this] { context_.navigator.navigate(QStringLiteral("/")); });
    titleRow->addWidget(back, 0, Qt::AlignVCenter);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(2);
    auto *title = new QLabel(QStringLiteral("Gestion des Caissiers"), content);
    setTextRole(title, TextRole::Title);
    count_ = new QLabel(cashierCountText(0), content);
    setTextRole(count_, TextRole::Muted);
    titles->addWidget(title);
    titles->addWidget(count_);
    titleRow->addLayout(titles);
    titleRow->addStretch(1);
    add_ = new QPushButton(themedIcon(Icon::Plus, palette::white),
                           QStringLiteral("Ajouter un caissier"), content);
    add_->setAccessibleName(QStringLiteral("Ajouter un caissier"));
    setButtonVariant(add_, ButtonVariant::Primary);
    add_->setCursor(Qt::PointingHandCursor);
    titleRow->addWidget(add_, 0, Qt::AlignVCenter);
    layout->addLayout(titleRow);
}

void CashiersScreen::buildList(QWidget *content, QVBoxLayout *layout)
{
    listPages_ = new QStackedWidget(content);
    model_ = new CashierListModel(this);
    grid_ = new CardGridView(listPages_);
    grid_->setObjectName(QStringLiteral("CashierGrid"));
    grid_->setAccessibleName(QStringLiteral("Caissiers"));
    delegate_ = new CashierCardDelegate(grid_);
    grid_->setItemDelegate(delegate_);
    grid_->setModel(model_);
    grid_->setCardsClickable(false);
    grid_->setCardHeight(CashierCardDelegate::kCardHeight);
    listPages_->addWidget(grid_);
    auto *emptyPage = new QWidget(listPages_);
    auto *emptyLayout = new QVBoxLayout(emptyPage);
    emptyLayout->setContentsMargins(0, 0, 0, 0);
    emptyLayout->addWidget(emptyCard(emptyPage));
    emptyLayout->addStretch(1);
    listPages_->addWidget(emptyPage);
    loadError_
        = new LoadErrorCard(QStringLiteral("Impossible de charger les caissiers"), listPages_);
    auto *errorPage = new QWidget(listPages_);
    auto *errorLayout = new QVBoxLayout(errorPage);
    errorLayout->setContentsMargins(0, 0, 0, 0);
    errorLayout->addWidget(loadError_);
    errorLayout->addStretch(1);
    listPages_->addWidget(errorPage);
    layout->addWidget(listPages_, 1);
}

void CashiersScreen::buildKeys()
{
    // The keyboard reaches the card buttons: F2 changes the current card, Delete deletes it.
    installEditDeleteKeys(
        grid_, [this](int row) { openEdit(row); }, [this](int row) { askDelete(row); });
}

void CashiersScreen::connectParts()
{
    connect(add_, &QPushButton::clicked, this, &CashiersScreen::openAdd);
    connect(delegate_, &CashierCardDelegate::editClicked, this, &CashiersScreen::openEdit);
    connect(delegate_, &CashierCardDelegate::deleteClicked, this, &CashiersScreen::askDelete);
    connect(dialog_, &CashierFormDialog::submitted, this, &CashiersScreen::submit);
    connect(model_, &QAbstractItemModel::rowsInserted, this, &CashiersScreen::showList);
    connect(model_, &QAbstractItemModel::rowsRemoved, this, &CashiersScreen::showList);
    connect(model_, &QAbstractItemModel::modelReset, this, &CashiersScreen::showList);
    connect(loadError_, &LoadErrorCard::retryRequested, this, [this] {
        placeFocus_ = true;
        loadList();
    });
}

CashiersScreen::~CashiersScreen() = default;

bool CashiersScreen::showsLoadingView() const
{
    return pages_->currentIndex() == 0;
}

bool CashiersScreen::showsEmptyCard() const
{
    return pages_->currentIndex() == 1 && listPages_->currentIndex() == kEmptyPage;
}

bool CashiersScreen::showsLoadError() const
{
    return pages_->currentIndex() == 1 && listPages_->currentIndex() == kErrorPage;
}

// Waits until loading is over, sends anyone but an administrator home, and otherwise reads the
// list for a new user.
void CashiersScreen::takeUser()
{
    if (context_.auth.isLoading())
        return;
    const std::optional<domain::Cashier> &user = context_.auth.user();
    if (!user || !user->isAdmin()) {
        // Nothing of the screen shows on the way home.
        user_.reset();
        // Uses the same key as loadList(), so a read still under way does not fill the screen
        // after the user has gone.
        Background::cancel(this, QStringLiteral("list"));
        dialog_->reject();
        pages_->hide();
        context_.navigator.navigate(QStringLiteral("/"));
        return;
    }
    // Both signals can announce the same user; an equal record does not start another read.
    if (user_ && *user_ == *user)
        return;
    user_ = user;
    loadList();
}

void CashiersScreen::loadList()
{
    // Only the first read shows the spinner; a read after a save keeps the cards on screen.
    listLoading_ = true;
    loadError_->setRetrying(true);
    const std::string businessId = user_->businessId.valueOr(std::string());
    auto repository = services_.cashierRepository();
    Background::runLatest(
        this, QStringLiteral("list"),
        [repository, businessId] { return repository->findAll(businessId); },
        [this](std::vector<domain::Cashier> cashiers) {
            listRead_ = true;
            model_->setCashiers(std::move(cashiers));
            finishLoad();
        },
        [this](const QString &message) {
            // The cards already shown stay; a list never read shows the load error, not the
            // empty card.
            common::logger().error("[Cashiers] Error loading cashiers:", message.toStdString());
            notifier_.error(QStringLiteral("Erreur"),
                            QStringLiteral("Impossible de charger les caissiers"));
            finishLoad();
        });
}

void CashiersScreen::finishLoad()
{
    listLoading_ = false;
    loadError_->setRetrying(false);
    showList();
    pages_->setCurrentIndex(1);
    // Arriving on the screen or after a retry, the keyboard starts on adding a cashier (on
    // the retry while the list could not be read).
    if (placeFocus_) {
        placeFocus_ = false;
        QWidget *first = listRead_ ? static_cast<QWidget *>(add_) : loadError_->retryButton();
        first->setFocus(Qt::OtherFocusReason);
    }
    markLoaded();
    emit listLoaded();
}

void CashiersScreen::showList()
{
    count_->setVisible(listRead_);
    count_->setText(cashierCountText(model_->rowCount()));
    listPages_->setCurrentIndex(!listRead_                ? kErrorPage
                                : model_->rowCount() == 0 ? kEmptyPage
                                                          : kCardsPage);
}

// The columns follow the width of the whole screen, not that of the grid, which is narrower by the
// margins.
void CashiersScreen::resizeEvent(QResizeEvent *event)
{
    Screen::resizeEvent(event);
    grid_->setColumns(cashierColumnsForWidth(width()));
}

void CashiersScreen::openAdd()
{
    dialog_->startAdd();
    dialog_->open();
}

// A row without a record is ignored. The pointer into the model is used at once, and startEdit()
// copies what it needs before the list can change.
void CashiersScreen::openEdit(int row)
{
    const domain::Cashier *cashier = model_->cashierAt(row);
    if (!cashier)
        return;
    dialog_->startEdit(*cashier);
    dialog_->open();
}

// Checks the right, copies the form into plain values and hands the write to a worker. Every path
// past the saving_ check ends in finishSave(), which frees the dialog again.
void CashiersScreen::submit(const CashierForm &form)
{
    if (saving_)
        return;
    const bool adding = !dialog_->isEditing();
    // The right is judged by the user logged in at this moment. A refusal takes the same way as a
    // failed save, so it is logged and shown as a message while the dialog stays open.
    if (const std::optional<QString> refusal
        = refusalFor(adding ? CashierAction::Add : CashierAction::Change, context_.auth.user())) {
        finishSave(std::nullopt, adding, *refusal);
        return;
    }
    saving_ = true;
    dialog_->setBusy(true);
    auto repository = services_.cashierRepository();
    // Hashing the password takes a while: it runs on a worker with the rest of the write.
    if (adding) {
        // The user can be dereferenced here: refusalFor() lets the change through only when there
        // is a user and he is an administrator.
        const domain::Cashier record
            = newCashierRecord(form, context_.auth.user()->businessId.valueOr(std::string()));
        const std::string password = form.password.toStdString();
        Background::run(this, Background::guarded([repository, record, password] {
                            // Wrapped in an optional so that additions and updates reach
                            // finishSave() in the same form.
                            return std::optional<domain::Cashier>(
                                repository->create(record, password));
                        }),
                        [this](Background::Guarded<std::optional<domain::Cashier>> outcome) {
                            finishSave(outcome.value.value_or(std::nullopt), true,
                                       QString::fromStdString(outcome.error.value_or("")));
                        });
        return;
    }
    // The id is copied now because the dialog can be cancelled and prepared for another cashier
    // while the worker runs.
    const std::string id = dialog_->cashierId();
    const domain::CashierChanges changes = cashierChanges(form);
    Background::run(this, Background::guarded([repository, id, changes] {
                        return repository->update(id, changes);
                    }),
                    [this](Background::Guarded<std::optional<domain::Cashier>> outcome) {
                        // The value is an optional inside an optional, and value_or() flattens it:
                        // a call that failed and an update that returned no record both arrive as
                        // nothing. If there is no error text either, saveErrorText() falls back to
                        // its general message.
                        finishSave(outcome.value.value_or(std::nullopt), false,
                                   QString::fromStdString(outcome.error.value_or("")));
                    });
}

// Ends each save and frees the form first, whatever the outcome. Without a saved record the dialog
// keeps its values for another try; with one, the list changes at once and is then read again from
// the repository. actionFinished() is emitted in both cases.
void CashiersScreen::finishSave(const std::optional<domain::Cashier> &saved, bool added,
                                const QString &error)
{
    saving_ = false;
    dialog_->setBusy(false);
    if (!saved) {
        common::logger().error("Error saving cashier:", error.toStdString());
        notifier_.error(QStringLiteral("Erreur"), saveErrorText(error, dialog_->form().username));
        emit actionFinished();
        return;
    }
    if (added)
        model_->prepend(*saved);
    else
        model_->replace(*saved);
    // The dialog closes before it is reset, so the form is not seen turning blank. The reset also
    // keeps the typed password from staying in the hidden field.
    dialog_->accept();
    dialog_->startAdd();
    loadList();
    notifier_.success(QStringLiteral("Succès"), added ? QStringLiteral("Caissier ajouté")
                                                      : QStringLiteral("Caissier mis à jour"));
    emit actionFinished();
}

// Asks once at a time: while a box is open, confirm_ is set and further requests are ignored.
void CashiersScreen::askDelete(int row)
{
    const domain::Cashier *cashier = model_->cashierAt(row);
    if (!cashier || confirm_)
        return;
    // The id is kept rather than the row, because the list can change while the question is open:
    // after an addition, the cashier of row 0 is in row 1.
    const std::string id = cashier->id;
    auto *box = new ConfirmDialog(
        QStringLiteral("Supprimer le caissier"),
        QStringLiteral("Êtes-vous sûr de vouloir supprimer ce caissier ?"), this);
    // The box deletes itself when closed, so each question makes a new one.
    box->setAttribute(Qt::WA_DeleteOnClose);
    confirm_ = box;
    // finished() comes for consent and refusal alike. confirm_ is cleared first so that the next
    // question can open, and a refusal still reports the end of the action.
    connect(box, &QDialog::finished, this, [this, id](int result) {
        confirm_.clear();
        if (result == QDialog::Accepted)
            deleteCashier(id);
        else
            emit actionFinished();
    });
    box->open();
}

// The right is checked after the question, as the user may have changed while the box was open. A
// refusal is only logged, without a message on screen.
void CashiersScreen::deleteCashier(const std::string &id)
{
    if (const std::optional<QString> refusal
        = refusalFor(CashierAction::Delete, context_.auth.user())) {
        common::logger().error("Error deleting cashier:", refusal->toStdString());
        emit actionFinished();
        return;
    }
    auto repository = services_.cashierRepository();
    Background::run(
        this, [repository, id] { repository->remove(id); },
        [this, id] {
            // The card goes only after the repository call has succeeded. The row is looked up by
            // id, so nothing happens if a new read has already dropped it; otherwise rowsRemoved
            // updates the count and, after the last cashier, brings up the empty card.
            model_->removeId(id);
            emit actionFinished();
        },
        [this](const QString &message) {
            // The card stays; the failure is only written to the console.
            common::logger().error("Error deleting cashier:", message.toStdString());
            emit actionFinished();
        });
}

} // namespace tilva::ui
