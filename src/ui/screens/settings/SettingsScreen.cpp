/*
 * Shows the settings to an administrator and runs the form of the shop's details. Control starts
 * in takeUser(), called by the constructor and at each change of the login: it waits, sends anyone
 * else to the home screen, or loads the shop of a new user. loadBusiness() reads on a worker,
 * fill() spreads the record over the widgets and form_, and form() gathers it again for save().
 * businessRead_ and saving_ gate saving, so a form that was not filled from a successful read
 * cannot be stored. The till, stock, backup and printer panels only stand in the same column and
 * take no part in that save.
 */
#include "ui/screens/settings/SettingsScreen.h"

#include "app/Shop.h"
#include "common/Logger.h"
#include "domain/GetBusiness.h"
#include "domain/UpdateBusinessUseCase.h"
#include "storage/LocalStorage.h"
#include "sync/SyncService.h"
#include "ui/frame/AuthController.h"
#include "ui/frame/Background.h"
#include "ui/frame/Icons.h"
#include "ui/frame/Palette.h"
#include "ui/frame/Spinner.h"
#include "ui/frame/Theme.h"
#include "ui/frame/ToastService.h"
#include "ui/screens/ScreenContext.h"
#include "ui/screens/settings/BackupPanel.h"
#include "ui/screens/settings/LogoPicker.h"
#include "ui/screens/settings/PrinterPanel.h"
#include "ui/screens/settings/SettingsCard.h"
#include "ui/screens/settings/SettingsRules.h"
#include "ui/screens/settings/StockSettingsPanel.h"
#include "ui/screens/settings/TillPanel.h"
#include "ui/widgets/BackArrow.h"
#include "ui/widgets/ConfirmDialog.h"
#include "ui/widgets/ListScreen.h"
#include "ui/widgets/LoadErrorCard.h"

#include <QBoxLayout>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>

namespace tilva::ui {

namespace {

QLineEdit *lineEdit(const QString &placeholder, QWidget *parent)
{
    auto *edit = new QLineEdit(parent);
    edit->setPlaceholderText(placeholder);
    edit->setMinimumHeight(40);
    return edit;
}

// A field without a value shows as empty text.
QString textOf(const domain::Field<std::string> &field)
{
    return QString::fromStdString(field.valueOr(std::string()));
}

void toast(ScreenContext &context, const QString &title, const QString &description,
           ToastVariant variant)
{
    context.toasts.toast(ToastProps{.title = title.toStdString(),
                                    .description = description.toStdString(),
                                    .variant = variant});
}

} // namespace

SettingsScreen::SettingsScreen(ScreenContext &context, QWidget *parent)
    : Screen(parent)
    , context_(context)
{
    setObjectName(QStringLiteral("SettingsScreen"));
    ListScreenShape shape;
    shape.waiting = ListScreenShape::Waiting::Ring;
    shape.scrolls = true;
    shape.maxWidth = 768;
    shape.margins = {24, 16, 24, 32};
    shape.spacing = 20;
    const ListScreenParts parts = buildListScreen(this, shape);
    pages_ = parts.pages;
    QWidget *columnBox = parts.column;
    QVBoxLayout *column = parts.layout;

    // The parts go into the column in the order they have on screen. The error card and the shop's
    // card are neighbours because after a read one of them takes the place of the other.
    buildTitleRow(columnBox, column);
    loadError_ = new LoadErrorCard(QStringLiteral("Impossible de charger les informations du "
                                                  "commerce"),
                                   columnBox);
    column->addWidget(loadError_);
    loadError_->hide();
    QFrame *card = buildBusinessCard(columnBox);
    column->addWidget(card);
    column->addWidget(new TillPanel(context_, columnBox));
    column->addWidget(new StockSettingsPanel(context_, columnBox));

    backups_ = new BackupPanel(context.services.workspace(), context.toasts, columnBox);
    column->addWidget(backups_);
    column->addWidget(new PrinterPanel(context_, columnBox));

    buildDangerZone(columnBox, column);
    // Must come after the parts are built, since it connects the name, the save and reset buttons,
    // the logo and the error card.
    connectParts();

    // A blank record with both times equal stands in until the read ends. It cannot be saved,
    // because businessRead_ is still false.
    form_ = domain::Business{};
    form_.createdAt = common::now();
    form_.updatedAt = form_.createdAt;
    refreshSaveButton();
    // Page 0 is the waiting ring and page 1 the column of cards.
    pages_->setCurrentIndex(0);

    // One login may set off both signals; takeUser() ignores a user it already has, so the shop is
    // not read twice.
    connect(&context.auth, &AuthController::userChanged, this, &SettingsScreen::takeUser);
    connect(&context.auth, &AuthController::loadingChanged, this, &SettingsScreen::takeUser);
    // The login may be settled before this screen exists, and then no signal would come to start
    // the read.
    takeUser();
}

void SettingsScreen::buildTitleRow(QWidget *columnBox, QVBoxLayout *column)
{
    auto *titleRow = new QHBoxLayout;
    titleRow->setSpacing(12);
    QToolButton *back = makeBackArrow(columnBox);
    // Goes to the home screen whatever screen came before.
    connect(back, &QToolButton::clicked, this,
            [this] { context_.navigator.navigate(QStringLiteral("/")); });
    titleRow->addWidget(back, 0, Qt::AlignVCenter);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(2);
    auto *title = new QLabel(QStringLiteral("Paramètres"), columnBox);
    setTextRole(title, TextRole::Title);
    auto *subtitle = new QLabel(QStringLiteral("Configuration du commerce"), columnBox);
    setTextRole(subtitle, TextRole::Muted);
    titles->addWidget(title);
    titles->addWidget(subtitle);
    titleRow->addLayout(titles);
    titleRow->addStretch(1);
    column->addLayout(titleRow);
}

QFrame *SettingsScreen::buildBusinessCard(QWidget *columnBox)
{
    auto *card = new QFrame(columnBox);
    // Kept so that showBusinessRead() can hide the whole card, save button included, when the read
    // fails.
    businessCard_ = card;
    QVBoxLayout *form
        = makeSettingsCard(card, Icon::Building2, QStringLiteral("Informations du commerce"),
                           QStringLiteral("Ces informations apparaîtront sur vos reçus"));

    logo_ = new LogoPicker(card);
    form->addWidget(labelledField(QStringLiteral("Logo (optionnel)"), logo_, card));
    // The picker's buttons are named for what they do, not for the label above them.
    logo_->setAccessibleName(QStringLiteral("Logo (optionnel)"));

    name_ = lineEdit(QStringLiteral("Mon Commerce"), card);
    form->addWidget(labelledField(QStringLiteral("Nom du commerce *"), name_, card));

    address_ = new QPlainTextEdit(card);
    address_->setPlaceholderText(QStringLiteral("123 Rue Principale, Ville"));
    // Tab moves on to the phone field instead of typing a tab into the address.
    address_->setTabChangesFocus(true);
    const int lineHeight = address_->fontMetrics().lineSpacing();
    // The height follows the font: a line spacing of 17 gives 3 × 17 + 22 = 73 pixels. Longer
    // addresses scroll inside.
    address_->setFixedHeight(3 * lineHeight + 22);
    form->addWidget(labelledField(QStringLiteral("Adresse"), address_, card));

    phone_ = lineEdit(QStringLiteral("+243 000 000 000"), card);
    // This and the hint on the e-mail field guide on-screen keyboards; they do not check what a
    // hardware keyboard types.
    phone_->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    email_ = lineEdit(QStringLiteral("contact@moncommerce.com"), card);
    email_->setInputMethodHints(Qt::ImhEmailCharactersOnly);
    // A plain QBoxLayout because resizeEvent() turns its direction; a QHBoxLayout would say the
    // wrong thing half the time.
    contacts_ = new QBoxLayout(QBoxLayout::LeftToRight);
    contacts_->setSpacing(16);
    contacts_->addWidget(labelledField(QStringLiteral("Téléphone"), phone_, card), 1);
    contacts_->addWidget(labelledField(QStringLiteral("Email"), email_, card), 1);
    form->addLayout(contacts_);

    registre_ = lineEdit(QStringLiteral("RCCM/123456"), card);
    form->addWidget(
        labelledField(QStringLiteral("Registre de commerce (optionnel)"), registre_, card));

    save_ = new BusyButton(QStringLiteral("Enregistrer"), card);
    save_->setIcon(themedIcon(Icon::Save, palette::white));
    save_->setAccessibleName(QStringLiteral("Enregistrer"));
    setButtonVariant(save_, ButtonVariant::Primary);
    save_->setMinimumHeight(44);
    save_->setCursor(Qt::PointingHandCursor);
    form->addSpacing(4);
    form->addWidget(save_);
    return card;
}

void SettingsScreen::buildDangerZone(QWidget *columnBox, QVBoxLayout *column)
{
    auto *rule = new QFrame(columnBox);
    rule->setFrameShape(QFrame::HLine);
    rule->setStyleSheet(QStringLiteral("color: %1;").arg(palette::border.name()));
    column->addWidget(rule);
    auto *danger = new QLabel(QStringLiteral("Zone de danger"), columnBox);
    setTextRole(danger, TextRole::Heading);
    danger->setStyleSheet(QStringLiteral("color: %1;").arg(palette::red600.name()));
    column->addWidget(danger);
    auto *dangerText = new QLabel(
        QStringLiteral("Si vous rencontrez des problèmes de synchronisation, vous pouvez "
                       "réinitialiser l'état local. Ceci forcera une re-synchronisation complète "
                       "avec le serveur."),
        columnBox);
    dangerText->setWordWrap(true);
    setTextRole(dangerText, TextRole::Muted);
    column->addWidget(dangerText);
    reset_ = new QPushButton(themedIcon(Icon::RotateCcw, palette::white),
                             QStringLiteral("Réinitialiser la synchronisation"), columnBox);
    setButtonVariant(reset_, ButtonVariant::Destructive);
    reset_->setCursor(Qt::PointingHandCursor);
    column->addWidget(reset_, 0, Qt::AlignLeft);
    // Takes up the height left over, so the cards stay together at the top of a tall window.
    column->addStretch(1);
}

void SettingsScreen::connectParts()
{
    // Also fires when fill() sets the name, not just on typing.
    connect(name_, &QLineEdit::textChanged, this, &SettingsScreen::refreshSaveButton);
    connect(save_, &QPushButton::clicked, this, &SettingsScreen::save);
    connect(reset_, &QPushButton::clicked, this, &SettingsScreen::askReset);
    // A picked or removed logo goes straight into form_, while form() reads the texts from their
    // widgets. It is stored only at the next save.
    connect(logo_, &LogoPicker::logoChanged, this, [this] { form_.logo = logo_->logo(); });
    connect(logo_, &LogoPicker::fileTooLarge, this, [this] {
        toast(context_, QStringLiteral("Fichier trop volumineux"),
              QStringLiteral("Le logo ne doit pas dépasser 2 MB"), ToastVariant::Destructive);
    });
    connect(loadError_, &LoadErrorCard::retryRequested, this, [this] {
        // The retry button disappears if the read succeeds, so the focus has to be placed again
        // afterwards.
        placeFocus_ = true;
        loadBusiness();
    });
}

SettingsScreen::~SettingsScreen() = default;

bool SettingsScreen::showsSpinner() const
{
    // The visibility test matters because takeUser() hides the pages for someone who may not be
    // here, possibly with the ring still current.
    return pages_->isVisible() && pages_->currentIndex() == 0;
}

bool SettingsScreen::contactsSideBySide() const
{
    return contacts_->direction() == QBoxLayout::LeftToRight;
}

void SettingsScreen::resizeEvent(QResizeEvent *event)
{
    Screen::resizeEvent(event);
    // At 639 pixels the phone and e-mail fields stand one above the other, at 640 side by side.
    // The width is the whole screen's, not that of the column.
    contacts_->setDirection(width() < 640 ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
}

void SettingsScreen::takeUser()
{
    // While the login is being read there is no telling who the user is, so nobody is sent away
    // yet.
    if (context_.auth.isLoading()) {
        pages_->setCurrentIndex(0);
        return;
    }
    const std::optional<domain::Cashier> &user = context_.auth.user();
    if (!user || !user->isAdmin()) {
        user_.reset();
        // The read's callback uses user_, which has just been emptied, so a result must not arrive
        // after this. The name must match the one given in loadBusiness().
        Background::cancel(this, QStringLiteral("business"));
        pages_->hide();
        context_.navigator.navigate(QStringLiteral("/"));
        return;
    }
    // The same user announced again must not start a new read, since fill() would overwrite what
    // is being typed.
    if (user_ && user_->id == user->id)
        return;
    user_ = user;
    loadBusiness();
}

void SettingsScreen::loadBusiness()
{
    auto getBusiness = context_.services.getBusiness();
    // Needs user_ to be set, as takeUser() does just before. The id is copied so that the worker
    // does not read the member.
    const std::string userId = user_->id;
    // Turns saving off for the whole read, a retry included, until a result is in.
    businessRead_ = false;
    refreshSaveButton();
    loadError_->setRetrying(true);
    Background::runLatest(
        this, QStringLiteral("business"),
        [getBusiness, userId] { return getBusiness->execute(userId); },
        [this](std::optional<domain::Business> business) {
            // Set before the two calls below, which both work out the save button from it. Having
            // no shop is a successful read too: the form then starts as a new one.
            businessRead_ = true;
            fill(business ? *business : newBusinessForm(*user_, common::now()));
            showBusinessRead();
        },
        [this](const QString &message) {
            // Nothing read is no shop yet: the form of a new one would store a second one.
            common::logger().error("[Settings] Error loading business:", message.toStdString());
            toast(context_, QStringLiteral("Erreur"),
                  QStringLiteral("Impossible de charger les informations du commerce"),
                  ToastVariant::Destructive);
            // businessRead_ is still false here, so this shows the error card with its retry in
            // place of the form.
            showBusinessRead();
        });
}

// The common end of a successful and a failed read; businessRead_ decides between the form and the
// error card.
void SettingsScreen::showBusinessRead()
{
    loadError_->setRetrying(false);
    loadError_->setVisible(!businessRead_);
    businessCard_->setVisible(businessRead_);
    refreshSaveButton();
    pages_->setCurrentIndex(1);
    // Arriving on the screen or after a retry, what is typed goes to the shop's name (to the
    // retry while the details could not be read).
    if (placeFocus_) {
        // Cleared at once, so that a later read does not pull the focus away from where the user
        // is working.
        placeFocus_ = false;
        // The cast gives the two branches a common pointer type.
        QWidget *first = businessRead_ ? static_cast<QWidget *>(name_) : loadError_->retryButton();
        first->setFocus(Qt::OtherFocusReason);
    }
    // A failed read counts as loaded as well: the signal says that the waiting is over, not that
    // there is a shop.
    markLoaded();
    emit businessLoaded();
}

void SettingsScreen::fill(const domain::Business &business)
{
    // Keeps the whole record, so that the parts without a field on screen, such as the id and the
    // creation time, come back unchanged from form().
    form_ = business;
    name_->setText(textOf(business.name));
    address_->setPlainText(textOf(business.address));
    phone_->setText(textOf(business.phone));
    email_->setText(textOf(business.email));
    registre_->setText(textOf(business.registreCommerce));
    // The picker does not answer this with logoChanged, so form_.logo stays exactly as read until
    // the user changes it.
    logo_->setLogo(business.logo.valueOr(std::string()));
    // Needed besides the signal of the name field, which stays silent when the new name equals the
    // old one.
    refreshSaveButton();
}

// Starts from form_ and lays the typed texts over it, untrimmed. A field that had no value shows
// as empty text and is given that empty text here.
domain::Business SettingsScreen::form() const
{
    domain::Business business = form_;
    business.name = name_->text().toStdString();
    business.address = address_->toPlainText().toStdString();
    business.phone = phone_->text().toStdString();
    business.email = email_->text().toStdString();
    business.registreCommerce = registre_->text().toStdString();
    return business;
}

void SettingsScreen::refreshSaveButton()
{
    save_->setEnabled(businessRead_ && canSaveBusiness(name_->text(), saving_));
}

void SettingsScreen::save()
{
    // Repeats the button's conditions, so the rule holds however this is called, and user_ can be
    // used below.
    if (!user_ || !businessRead_ || !canSaveBusiness(name_->text(), saving_))
        return;
    saving_ = true;
    save_->setBusy(true, QStringLiteral("Enregistrement..."));
    refreshSaveButton();
    // Taken once on the GUI thread. The fields stay open during the save, so what is typed
    // meanwhile is not in this record and needs another save.
    const domain::Business record = businessToSave(form(), user_->id, common::now());
    auto useCase = context_.services.updateBusinessUseCase();
    // The guard turns an exception into part of the outcome, so a single callback ends the busy
    // state whichever way the save went.
    Background::run(
        this, Background::guarded([useCase, record] { return useCase->execute(record); }),
        [this](Background::Guarded<std::optional<domain::Business>> outcome) {
            saving_ = false;
            save_->setBusy(false);
            refreshSaveButton();
            // Nothing stored is no success, even without an error.
            if (outcome.value && *outcome.value) {
                // The outer value is there when the call returned, the inner one when it stored a
                // shop; success takes both.
                toast(context_, QStringLiteral("Informations enregistrées"),
                      QStringLiteral("Les informations du commerce ont été mises à jour"),
                      ToastVariant::Default);
            } else {
                // Without an exception there is no error text, so the log says that nothing was
                // stored. The fields keep what was typed for another try.
                common::logger().error("[Settings] Error saving business:",
                                       outcome.error.value_or("nothing was stored"));
                toast(context_, QStringLiteral("Erreur"),
                      QStringLiteral("Impossible d'enregistrer les informations"),
                      ToastVariant::Destructive);
            }
            emit saveFinished();
        });
}

void SettingsScreen::askReset()
{
    // One question at a time: confirm_ is set while the dialog is open and cleared when it
    // finishes.
    if (confirm_)
        return;
    auto *box = new ConfirmDialog(
        QStringLiteral("Réinitialiser la synchronisation"),
        QStringLiteral(
            "Attention : Cela va réinitialiser l'historique de synchronisation. Êtes-vous sûr ?"),
        this);
    // The dialog deletes itself once closed, so nothing else has to.
    box->setAttribute(Qt::WA_DeleteOnClose);
    confirm_ = box;
    // open() returns at once, so the answer comes through this signal. Any result but Accepted,
    // such as closing the dialog, leaves the synchronisation alone.
    connect(box, &QDialog::finished, this, [this](int result) {
        confirm_.clear();
        if (result == QDialog::Accepted)
            resetSync();
    });
    box->open();
}

void SettingsScreen::resetSync()
{
    Background::run(
        this,
        [store = context_.services.localStorage()] {
            // Removes the synchronisation mark alone; the shop's details are not touched here.
            store.remove(storage::LocalStorage::Key::SyncMark);
        },
        // The whole window starts again here, reading the stored login afresh.
        [this] { context_.navigator.reloadAt(QStringLiteral("/settings")); },
        [this](const QString &message) {
            // The window is not restarted after a failure, so the user stays on the screen and can
            // try again.
            common::logger().error("[Settings] Error resetting sync:", message.toStdString());
            toast(context_, QStringLiteral("Erreur"),
                  QStringLiteral("Impossible de réinitialiser la synchronisation"),
                  ToastVariant::Destructive);
        });
}

} // namespace tilva::ui
