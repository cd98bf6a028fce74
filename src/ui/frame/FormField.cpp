/*
 * Builds a labelled line edit with an error line beneath it, and the checks a form makes before it
 * submits. validationMessage() judges value() without touching the display, showError() and
 * clearError() change the display, and validateFields() joins the two over a list of fields. A
 * shown error goes away when the user types, but not on a setText() from code, because textEdited
 * reports only the user's edits.
 */
#include "ui/frame/FormField.h"

#include "ui/frame/Theme.h"

#include <QLabel>
#include <QRegularExpression>
#include <QVBoxLayout>

namespace tilva::ui {

bool isEmailShaped(const QString &text)
{
    // A label is one letter or digit, or up to 63 characters that start and end with one. The
    // dotted part may be absent, so "a@b" matches.
    static const QRegularExpression shape(QStringLiteral(
        "^[A-Za-z0-9.!#$%&'*+/=?^_`{|}~-]+@[A-Za-z0-9](?:[A-Za-z0-9-]{0,61}[A-Za-z0-9])?"
        "(?:\\.[A-Za-z0-9](?:[A-Za-z0-9-]{0,61}[A-Za-z0-9])?)*$"));
    return shape.match(text).hasMatch();
}

FormField::FormField(const QString &label, Kind kind, QWidget *parent)
    : QWidget(parent)
    , kind_(kind)
    , label_(new QLabel(label, this))
    , edit_(new QLineEdit(this))
    , error_(new QLabel(this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);

    label_->setObjectName(QStringLiteral("FormFieldLabel"));
    label_->setBuddy(edit_);
    QFont strong = label_->font();
    strong.setWeight(QFont::Medium);
    label_->setFont(strong);

    edit_->setAccessibleName(label);
    if (kind == Kind::Password)
        edit_->setEchoMode(QLineEdit::Password);
    if (kind == Kind::Email)
        edit_->setInputMethodHints(Qt::ImhEmailCharactersOnly);

    error_->setObjectName(QStringLiteral("FormFieldError"));
    setTextRole(error_, TextRole::Error);
    error_->setWordWrap(true);
    error_->hide();

    layout->addWidget(label_);
    layout->addWidget(edit_);
    layout->addWidget(error_);

    // A refused input is explained until the user changes it.
    connect(edit_, &QLineEdit::textEdited, this, [this] { clearError(); });
}

void FormField::setPlaceholder(const QString &text)
{
    edit_->setPlaceholderText(text);
}

QString FormField::value() const
{
    if (kind_ == Kind::Email)
        return edit_->text().trimmed();
    return edit_->text();
}

// The first broken rule wins: required, then shape, then length. An empty optional field is
// accepted before the other two are tried, so a minimum length of 8 refuses "abc" but not an empty
// text.
QString FormField::validationMessage() const
{
    const QString text = value();
    if (text.isEmpty())
        return required_ ? QStringLiteral("Veuillez renseigner ce champ.") : QString();
    if (kind_ == Kind::Email && !isEmailShaped(text))
        return QStringLiteral("Veuillez saisir une adresse électronique valide.");
    if (minLength_ > 0 && text.size() < minLength_) {
        return QStringLiteral("Veuillez utiliser au moins %1 caractères pour ce champ (vous "
                              "utilisez actuellement %2 caractère%3).")
            .arg(minLength_)
            .arg(text.size())
            .arg(text.size() > 1 ? QStringLiteral("s") : QString());
    }
    return {};
}

QString FormField::shownError() const
{
    // isHidden() reads the label's own flag, so the answer holds even while the whole form is off
    // screen.
    return error_->isHidden() ? QString() : error_->text();
}

void FormField::showError(const QString &message)
{
    error_->setText(message);
    error_->setVisible(!message.isEmpty());
    edit_->setAccessibleDescription(message);
    setInvalid(edit_, !message.isEmpty());
}

void FormField::clearError()
{
    if (error_->isHidden() && edit_->property("invalid").toString() != QLatin1String("true"))
        return;
    showError(QString());
}

bool validateFields(std::initializer_list<FormField *> fields)
{
    FormField *refused = nullptr;
    for (FormField *field : fields) {
        // Once a field is refused, the later ones are cleared without being checked, so a single
        // message remains.
        const QString message = refused ? QString() : field->validationMessage();
        if (!message.isEmpty()) {
            refused = field;
            field->showError(message);
        } else {
            field->clearError();
        }
    }
    if (refused) {
        refused->edit()->setFocus(Qt::OtherFocusReason);
        return false;
    }
    return true;
}

} // namespace tilva::ui
