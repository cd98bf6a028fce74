#pragma once

#include "ui/widgets/FormDialog.h"

class QPushButton;

namespace tilva::ui {

class LabeledField;
class NumberField;

// "Ouvrir la caisse": the float, prefilled with the one kept at the last close. Enter opens,
// Escape records nothing.
class OpenSessionDialog final : public FormDialog
{
    Q_OBJECT

public:
    OpenSessionDialog(double keptFloat, QWidget *parent = nullptr);

    QPushButton *openButton() const { return open_; }
    // The float typed, once accepted.
    double openingFloat() const;

private:
    void submit();

    NumberField *float_ = nullptr;
    LabeledField *floatRow_ = nullptr;
    QPushButton *open_ = nullptr;
};

} // namespace tilva::ui
