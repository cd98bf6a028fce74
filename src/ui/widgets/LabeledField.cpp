#include "ui/widgets/LabeledField.h"

#include "ui/frame/Theme.h"

#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace tilva::ui {

LabeledField::LabeledField(const QString &label, QWidget *field, QWidget *parent)
    : QWidget(parent)
    , label_(new QLabel(label, this))
    , field_(field)
    , error_(new QLabel(this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    field_->setParent(this);
    label_->setObjectName(QStringLiteral("FormFieldLabel"));
    label_->setBuddy(field_);
    QFont strong = label_->font();
    strong.setWeight(QFont::Medium);
    label_->setFont(strong);
    field_->setAccessibleName(label);
    error_->setObjectName(QStringLiteral("FormFieldError"));
    setTextRole(error_, TextRole::Error);
    error_->setWordWrap(true);
    // One line is kept for the message even while none shows, and any height the row gives
    // beyond it goes below: a message appearing under a field moves neither the fields below
    // nor the neighbour beside it.
    QSizePolicy keep = error_->sizePolicy();
    keep.setRetainSizeWhenHidden(true);
    error_->setSizePolicy(keep);
    error_->setMinimumHeight(error_->fontMetrics().height());
    error_->hide();
    layout->addWidget(label_);
    layout->addWidget(field_);
    layout->addWidget(error_);
    layout->addStretch(1);
    if (auto *edit = qobject_cast<QLineEdit *>(field_))
        connect(edit, &QLineEdit::textEdited, this, [this] { clearError(); });
}

void LabeledField::setLabelText(const QString &text)
{
    label_->setText(text);
    field_->setAccessibleName(text);
}

void LabeledField::showError(const QString &message)
{
    if (message.isEmpty() && error_->isHidden())
        return;
    // A message taken back stays in the hidden label, which keeps its height.
    if (!message.isEmpty())
        error_->setText(message);
    error_->setVisible(!message.isEmpty());
    field_->setAccessibleDescription(message);
    setInvalid(field_, !message.isEmpty());
}

void LabeledField::resetError()
{
    clearError();
    error_->clear();
}

QString LabeledField::shownError() const
{
    return error_->isHidden() ? QString() : error_->text();
}

} // namespace tilva::ui
