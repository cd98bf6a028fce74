#pragma once

#include "domain/CashMovement.h"
#include "ui/widgets/FormDialog.h"

class QComboBox;
class QLineEdit;
class QPushButton;

namespace tilva::ui {

class LabeledField;
class NumberField;

// "Entrée d'espèces" or "Sortie d'espèces": an amount, a motif from the list, a note (needed
// for the "Autre" motifs). It accepts only a movement that keeps the rules.
class CashMovementDialog final : public FormDialog
{
    Q_OBJECT

public:
    CashMovementDialog(std::string_view type, QWidget *parent = nullptr);

    NumberField *amountField() const { return amount_; }
    QComboBox *reasonBox() const { return reason_; }
    QLineEdit *noteField() const { return note_; }
    QPushButton *saveButton() const { return save_; }
    // What was typed, once accepted.
    domain::CashMovement movement() const;

private:
    void submit();

    std::string type_;
    NumberField *amount_ = nullptr;
    QComboBox *reason_ = nullptr;
    QLineEdit *note_ = nullptr;
    LabeledField *amountRow_ = nullptr;
    LabeledField *noteRow_ = nullptr;
    QPushButton *save_ = nullptr;
};

// "Entrée" or "Sortie", as the toasts and the report name a movement.
QString movementWord(std::string_view type);

} // namespace tilva::ui
