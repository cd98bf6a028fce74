/*
 * Asks an administrator for a name and password and has the given check run in the background.
 * submit() starts the check, and its answer either stores the approver and accepts the dialog or
 * goes through refuse(), which leaves it open for another try. A check that fails with an error
 * ends in refuse() too. The Authorise button's enabled state is shared by these paths: it is off
 * while a check is under way, and both callbacks turn it back on.
 */
#include "ui/widgets/AdminAuthorisationDialog.h"

#include "common/Logger.h"

#include "ui/frame/Background.h"
#include "ui/frame/Theme.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace tilva::ui {

AdminAuthorisationDialog::AdminAuthorisationDialog(Check check, QWidget *parent)
    : QDialog(parent)
    , check_(std::move(check))
{
    setWindowTitle(QStringLiteral("Autorisation administrateur"));
    setAccessibleName(windowTitle());
    auto *layout = new QVBoxLayout(this);
    auto *title = new QLabel(windowTitle(), this);
    setTextRole(title, TextRole::Heading);
    layout->addWidget(title);

    auto *form = new QFormLayout;
    username_ = new QLineEdit(this);
    username_->setAccessibleName(QStringLiteral("Nom d'utilisateur"));
    password_ = new QLineEdit(this);
    password_->setEchoMode(QLineEdit::Password);
    password_->setAccessibleName(QStringLiteral("Mot de passe"));
    form->addRow(QStringLiteral("Nom d'utilisateur"), username_);
    form->addRow(QStringLiteral("Mot de passe"), password_);
    layout->addLayout(form);

    error_ = new QLabel(this);
    setTextRole(error_, TextRole::Error);
    error_->hide();
    layout->addWidget(error_);

    auto *buttons = new QHBoxLayout;
    cancel_ = new QPushButton(QStringLiteral("Annuler"), this);
    setButtonVariant(cancel_, ButtonVariant::Outline);
    authorise_ = new QPushButton(QStringLiteral("Autoriser"), this);
    setButtonVariant(authorise_, ButtonVariant::Primary);
    // As the default button it answers Enter typed in either field.
    authorise_->setDefault(true);
    for (QPushButton *b : {cancel_, authorise_})
        b->setAccessibleName(b->text());
    buttons->addStretch(1);
    buttons->addWidget(cancel_);
    buttons->addWidget(authorise_);
    layout->addLayout(buttons);

    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    connect(authorise_, &QPushButton::clicked, this, &AdminAuthorisationDialog::submit);
    username_->setFocus(Qt::OtherFocusReason);
}

void AdminAuthorisationDialog::submit()
{
    // A disabled button means a check is already running, so a second call starts nothing.
    if (!authorise_->isEnabled())
        return;
    authorise_->setEnabled(false);
    error_->hide();
    // The fields are read here, while the closure is built, so the worker gets its own copies and
    // touches no widget. Only the name is trimmed; spaces in a password count.
    Background::run(
        this,
        [check = check_, username = username_->text().trimmed().toStdString(),
         password = password_->text().toStdString()] { return check(username, password); },
        [this](std::optional<std::string> approved) {
            authorise_->setEnabled(true);
            if (approved) {
                // Stored before checked() and accept(), so slots on either can already read
                // approvedBy().
                approvedBy_ = std::move(approved);
                emit checked();
                accept();
                return;
            }
            refuse();
        },
        [this](const QString &message) {
            // Nothing is authorised; the reason stays in the log for whoever looks after the till.
            common::logger().error("[Autorisation] Vérification impossible:",
                                   message.toStdString());
            authorise_->setEnabled(true);
            refuse();
        });
}

void AdminAuthorisationDialog::refuse()
{
    error_->setText(QStringLiteral("Identifiants incorrects"));
    error_->show();
    // The name stays, so only the password has to be typed again.
    password_->clear();
    password_->setFocus(Qt::OtherFocusReason);
    emit checked();
}

} // namespace tilva::ui
