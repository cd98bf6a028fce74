/*
 * Asks for the cash in the drawer when a session opens, starting from the float kept at the last
 * close. The field is prefilled with that amount and submit() accepts the dialog only when the
 * field reports no error; the caller then reads openingFloat().
 */
#include "ui/screens/caisse/OpenSessionDialog.h"

#include "common/Format.h"
#include "ui/frame/Theme.h"
#include "ui/widgets/LabeledField.h"
#include "ui/widgets/NumberField.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace tilva::ui {

OpenSessionDialog::OpenSessionDialog(double keptFloat, QWidget *parent)
    : FormDialog(0.6, 260, parent)
{
    setWindowTitle(QStringLiteral("Ouvrir la caisse"));
    setObjectName(QStringLiteral("OpenSessionDialog"));
    auto *title = new QLabel(QStringLiteral("Ouvrir la caisse"), fieldArea());
    setTextRole(title, TextRole::Heading);
    fieldLayout()->addWidget(title);
    float_ = new NumberField(fieldArea());
    float_->setRules({.required = true, .minimum = 0.0, .step = 1});
    float_->setValue(keptFloat);
    float_->setAccessibleName(QStringLiteral("Fond de caisse"));
    floatRow_ = new LabeledField(QStringLiteral("Fond de caisse"), float_, fieldArea());
    fieldLayout()->addWidget(floatRow_);
    // The hint keeps the earlier amount in view once the field is overwritten: with 20 000 kept
    // and 18 000 typed, it still shows 20 000 while openingFloat() gives 18 000.
    auto *hint = new QLabel(QStringLiteral("Fond conservé à la dernière clôture: %1")
                                .arg(QString::fromStdString(common::formatCurrency(keptFloat))),
                            fieldArea());
    setTextRole(hint, TextRole::Muted);
    fieldLayout()->addWidget(hint);

    auto *cancel = new QPushButton(QStringLiteral("Annuler"), foot());
    setButtonVariant(cancel, ButtonVariant::Outline);
    open_ = new QPushButton(QStringLiteral("Ouvrir"), foot());
    open_->setDefault(true);
    buttonRow()->addStretch(1);
    buttonRow()->addWidget(cancel);
    buttonRow()->addWidget(open_);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(open_, &QPushButton::clicked, this, &OpenSessionDialog::submit);
    // With the prefilled amount selected, typing replaces it, and Enter accepts it as it is.
    float_->selectAll();
    float_->setFocus();
}

double OpenSessionDialog::openingFloat() const
{
    // The 0 stands in for a field without a value.
    return float_->value().value_or(0);
}

void OpenSessionDialog::submit()
{
    // The field's own rules supply the message, and an empty one means the amount passes. Each
    // press either shows the current message or closes the dialog, so no earlier error needs
    // clearing.
    const QString error = float_->validationMessage();
    if (!error.isEmpty()) {
        floatRow_->showError(error);
        float_->setFocus();
        return;
    }
    accept();
}

} // namespace tilva::ui
