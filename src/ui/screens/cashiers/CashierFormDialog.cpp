#include "ui/screens/cashiers/CashierFormDialog.h"

#include "ui/frame/FormField.h"
#include "ui/frame/Icons.h"
#include "ui/frame/Palette.h"
#include "ui/frame/Theme.h"

#include <QAction>
#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

#include <algorithm>

namespace tilva::ui {

namespace {

QCheckBox *makePermissionBox(const QString &text, QWidget *parent)
{
    auto *box = new QCheckBox(text, parent);
    box->setCursor(Qt::PointingHandCursor);
    return box;
}

} // namespace

CashierFormDialog::CashierFormDialog(QWidget *parent)
    : FormDialog(0.9, 240, parent)
{
    setMinimumWidth(440);

    QWidget *content = fieldArea();
    content->setObjectName(QStringLiteral("CashierFormContent"));
    QVBoxLayout *layout = fieldLayout();

    heading_ = new QLabel(content);
    setTextRole(heading_, TextRole::Heading);
    layout->addWidget(heading_);

    username_ = new FormField(QStringLiteral("Nom d'utilisateur"), FormField::Kind::Text, content);
    username_->setRequired(true);
    layout->addWidget(username_);

    password_ = new FormField(QStringLiteral("Mot de passe"), FormField::Kind::Password, content);
    eye_ = password_->edit()->addAction(themedIcon(Icon::Eye, palette::slate500),
                                        QLineEdit::TrailingPosition);
    connect(eye_, &QAction::triggered, this, [this] { setPasswordShown(!shown_); });
    layout->addWidget(password_);

    auto *rights = new QLabel(QStringLiteral("Permissions"), content);
    setTextRole(rights, TextRole::Subheading);
    layout->addWidget(rights);
    const char *labels[] = {
        "Gérer les produits",      "Modifier les prix",         "Annuler et rembourser les ventes",
        "Voir prix d'achat",       "Voir marges bénéficiaires", "Voir valeur du stock",
        "Voir chiffre d'affaires", "Vendre à crédit",
    };
    // The right to sell on credit came last and keeps the last box, shown after the sales rights.
    constexpr std::size_t kShown[] = {0, 1, 2, 7, 3, 4, 5, 6};
    for (const std::size_t i : kShown) {
        if (i == 3) {
            auto *rule = new QFrame(content);
            rule->setFrameShape(QFrame::HLine);
            rule->setStyleSheet(QStringLiteral("color: %1;").arg(palette::border.name()));
            layout->addWidget(rule);
            auto *financial = new QLabel(QStringLiteral("Données financières"), content);
            setTextRole(financial, TextRole::Muted);
            layout->addWidget(financial);
        }
        boxes_[i] = makePermissionBox(QString::fromUtf8(labels[i]), content);
        layout->addWidget(boxes_[i]);
    }

    QHBoxLayout *buttons = buttonRow();
    buttons->addStretch(1);
    cancel_ = new QPushButton(QStringLiteral("Annuler"), foot());
    setButtonVariant(cancel_, ButtonVariant::Outline);
    cancel_->setAutoDefault(false);
    submit_ = new QPushButton(foot());
    setButtonVariant(submit_, ButtonVariant::Primary);
    submit_->setDefault(true);
    for (QPushButton *button : {cancel_, submit_}) {
        button->setMinimumHeight(40);
        button->setCursor(Qt::PointingHandCursor);
        buttons->addWidget(button);
    }
    // Height beyond the form's own goes below it, never between the fields.
    layout->addStretch(1);

    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    connect(submit_, &QPushButton::clicked, this, [this] {
        if (const std::optional<CashierForm> values = validatedForm())
            emit submitted(*values);
    });
    startAdd();
}

// Sets everything that differs between adding and editing. The password is required only when
// adding; when editing, an empty one passes the checks and cashierChanges() then leaves it out.
// The accessible name is changed with the label so that screen readers announce the same text.
void CashierFormDialog::setMode(bool editing)
{
    const QString title
        = editing ? QStringLiteral("Modifier le caissier") : QStringLiteral("Ajouter un caissier");
    setWindowTitle(title);
    heading_->setText(title);
    const QString passwordLabel = editing ? QStringLiteral("Nouveau mot de passe (optionnel)")
                                          : QStringLiteral("Mot de passe");
    password_->label()->setText(passwordLabel);
    password_->edit()->setAccessibleName(passwordLabel);
    password_->setRequired(!editing);
    submit_->setText(editing ? QStringLiteral("Modifier") : QStringLiteral("Ajouter"));
}

// Clearing the id is what turns the dialog back into an addition. Errors, a revealed password and
// the busy state of an earlier use are reset here as well, so a reopened dialog carries nothing
// over.
void CashierFormDialog::startAdd()
{
    cashierId_.clear();
    username_->edit()->clear();
    password_->edit()->clear();
    for (QCheckBox *box : boxes_)
        box->setChecked(false);
    username_->clearError();
    password_->clearError();
    setPasswordShown(false);
    setBusy(false);
    setMode(false);
}

void CashierFormDialog::startEdit(const domain::Cashier &cashier)
{
    startAdd();
    cashierId_ = cashier.id;
    username_->edit()->setText(QString::fromStdString(cashier.username.valueOr(std::string())));
    const domain::Permissions p = cashier.permissionsOrNone();
    const bool flags[]
        = {p.canManageProducts, p.canEditPrices,     p.canDeleteSales, p.canViewCostPrices,
           p.canViewMargins,    p.canViewStockValue, p.canViewRevenue, p.canSellOnCredit};
    for (std::size_t i = 0; i < boxes_.size(); ++i)
        boxes_[i]->setChecked(flags[i]);
    setMode(true);
}

CashierForm CashierFormDialog::form() const
{
    CashierForm form;
    form.username = username_->value();
    form.password = password_->value();
    form.permissions.canManageProducts = boxes_[0]->isChecked();
    form.permissions.canEditPrices = boxes_[1]->isChecked();
    form.permissions.canDeleteSales = boxes_[2]->isChecked();
    form.permissions.canViewCostPrices = boxes_[3]->isChecked();
    form.permissions.canViewMargins = boxes_[4]->isChecked();
    form.permissions.canViewStockValue = boxes_[5]->isChecked();
    form.permissions.canViewRevenue = boxes_[6]->isChecked();
    form.permissions.canSellOnCredit = boxes_[7]->isChecked();
    return form;
}

// Only the name and the password are checked, as any combination of rights is accepted.
std::optional<CashierForm> CashierFormDialog::validatedForm()
{
    if (!validateFields({username_, password_}))
        return std::nullopt;
    return form();
}

// Only submit is disabled, so the dialog can still be cancelled while a save runs.
void CashierFormDialog::setBusy(bool busy)
{
    submit_->setEnabled(!busy);
}

// Keeps the flag, the echo mode, the icon and the texts in step; the icon and the texts name what
// the next click will do, not the current state.
void CashierFormDialog::setPasswordShown(bool shown)
{
    shown_ = shown;
    password_->edit()->setEchoMode(shown ? QLineEdit::Normal : QLineEdit::Password);
    eye_->setIcon(themedIcon(shown ? Icon::EyeOff : Icon::Eye, palette::slate500));
    const QString purpose = shown ? QStringLiteral("Masquer le mot de passe")
                                  : QStringLiteral("Afficher le mot de passe");
    eye_->setText(purpose);
    eye_->setToolTip(purpose);
}

void CashierFormDialog::showEvent(QShowEvent *event)
{
    FormDialog::showEvent(event);
    username_->edit()->setFocus(Qt::OtherFocusReason);
}

} // namespace tilva::ui
