/*
 * Asks under which name, and with which note, a cart is put on hold. ask() fills the fields, shows
 * the dialog and returns at once; the answer arrives as QDialog's accepted or rejected signal,
 * after which ticketName() and note() give the trimmed texts. The dialog stores nothing beyond its
 * own fields.
 */
#include "ui/screens/pos/HoldDialog.h"

#include "ui/frame/Theme.h"
#include "ui/widgets/LabeledField.h"

#include <QBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace tilva::ui {

HoldDialog::HoldDialog(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("PosHoldDialog"));
    setWindowTitle(QStringLiteral("Mettre en attente"));
    setModal(true);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 20);
    layout->setSpacing(12);
    auto *title = new QLabel(QStringLiteral("Mettre en attente"), this);
    setTextRole(title, TextRole::Heading);
    layout->addWidget(title);

    name_ = new QLineEdit(this);
    name_->setAccessibleName(QStringLiteral("Nom du ticket"));
    layout->addWidget(new LabeledField(QStringLiteral("Nom du ticket"), name_, this));
    note_ = new QLineEdit(this);
    note_->setAccessibleName(QStringLiteral("Note"));
    layout->addWidget(new LabeledField(QStringLiteral("Note"), note_, this));

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto *cancel = new QPushButton(QStringLiteral("Annuler"), this);
    setButtonVariant(cancel, ButtonVariant::Outline);
    // Otherwise Annuler would become the default button when focused, and Enter on it would cancel
    // instead of confirm.
    cancel->setAutoDefault(false);
    hold_ = new QPushButton(QStringLiteral("Mettre en attente"), this);
    setButtonVariant(hold_, ButtonVariant::Primary);
    hold_->setDefault(true);
    buttons->addWidget(cancel);
    buttons->addWidget(hold_);
    layout->addLayout(buttons);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(hold_, &QPushButton::clicked, this, &QDialog::accept);
    setMinimumWidth(380);
}

void HoldDialog::ask(const QString &name, const QString &note)
{
    // Kept apart from the field: the user may erase the prefilled name, and ticketName() then
    // falls back on this one.
    offered_ = name;
    name_->setText(name);
    note_->setText(note);
    open();
    name_->setFocus(Qt::OtherFocusReason);
    name_->selectAll();
}

QString HoldDialog::ticketName() const
{
    // Spaces alone count as empty: with "Table 4" offered, "  " gives "Table 4" and " Bar " gives
    // "Bar".
    const QString typed = name_->text().trimmed();
    return typed.isEmpty() ? offered_ : typed;
}

QString HoldDialog::note() const
{
    return note_->text().trimmed();
}

} // namespace tilva::ui
