/*
 * Builds the form for one cash movement and accepts it from the save button once the domain rules
 * pass. The type given to the constructor picks the heading and the list of motifs, and movement()
 * puts it back in the result. submit() validates the same value that movement() later gives the
 * caller, so both see the same trimming and defaults.
 */
#include "ui/screens/caisse/CashMovementDialog.h"

#include "domain/DomainError.h"
#include "ui/frame/Theme.h"
#include "ui/widgets/LabeledField.h"
#include "ui/widgets/NumberField.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace tilva::ui {

// Any type other than kCashIn reads as "Sortie", the same split the constructor makes.
QString movementWord(std::string_view type)
{
    return type == domain::kCashIn ? QStringLiteral("Entrée") : QStringLiteral("Sortie");
}

CashMovementDialog::CashMovementDialog(std::string_view type, QWidget *parent)
    : FormDialog(0.7, 320, parent)
    , type_(type)
{
    const bool in = type == domain::kCashIn;
    const QString heading
        = in ? QStringLiteral("Entrée d'espèces") : QStringLiteral("Sortie d'espèces");
    setWindowTitle(heading);
    setObjectName(QStringLiteral("CashMovementDialog"));
    auto *title = new QLabel(heading, fieldArea());
    setTextRole(title, TextRole::Heading);
    fieldLayout()->addWidget(title);

    amount_ = new NumberField(fieldArea());
    amount_->setAccessibleName(QStringLiteral("Montant"));
    amountRow_ = new LabeledField(QStringLiteral("Montant"), amount_, fieldArea());
    fieldLayout()->addWidget(amountRow_);
    reason_ = new QComboBox(fieldArea());
    reason_->setAccessibleName(QStringLiteral("Motif"));
    // A string_view need not end in a null byte, so its length goes along with the pointer.
    const auto add = [this](std::string_view reason) {
        reason_->addItem(QString::fromUtf8(reason.data(), static_cast<int>(reason.size())));
    };
    if (in) {
        for (std::string_view reason : domain::kCashInReasons)
            add(reason);
    } else {
        for (std::string_view reason : domain::kCashOutReasons)
            add(reason);
    }
    fieldLayout()->addWidget(new LabeledField(QStringLiteral("Motif"), reason_, fieldArea()));
    note_ = new QLineEdit(fieldArea());
    note_->setAccessibleName(QStringLiteral("Note"));
    note_->setMaxLength(200);
    noteRow_ = new LabeledField(QStringLiteral("Note"), note_, fieldArea());
    fieldLayout()->addWidget(noteRow_);

    auto *cancel = new QPushButton(QStringLiteral("Annuler"), foot());
    setButtonVariant(cancel, ButtonVariant::Outline);
    save_ = new QPushButton(QStringLiteral("Enregistrer"), foot());
    save_->setDefault(true);
    buttonRow()->addStretch(1);
    buttonRow()->addWidget(cancel);
    buttonRow()->addWidget(save_);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(save_, &QPushButton::clicked, this, &CashMovementDialog::submit);
    amount_->setFocus();
}

domain::CashMovement CashMovementDialog::movement() const
{
    const QString note = note_->text().trimmed();
    // An empty amount becomes 0 and a note of spaces alone becomes no note, and validateMovement()
    // judges them in that form. The motif is the text shown in the list, so rewording an entry
    // changes the value returned.
    return {.type = type_,
            .amount = amount_->value().value_or(0),
            .reason = reason_->currentText().toStdString(),
            .note = note.isEmpty() ? std::nullopt : std::optional(note.toStdString())};
}

void CashMovementDialog::submit()
{
    // Both rows are cleared first, so a message from an earlier press does not outlast its error.
    amountRow_->clearError();
    noteRow_->clearError();
    try {
        domain::validateMovement(movement());
    } catch (const domain::ValidationError &error) {
        const QString message = QString::fromUtf8(error.what());
        // The opening words of the message choose the row that shows it, so they must match the
        // wording of the domain rule. Any other message goes to the amount.
        if (message.startsWith(QStringLiteral("Indiquez une note"))) {
            noteRow_->showError(message);
            note_->setFocus();
        } else {
            amountRow_->showError(message);
            amount_->setFocus();
        }
        return;
    }
    accept();
}

} // namespace tilva::ui
