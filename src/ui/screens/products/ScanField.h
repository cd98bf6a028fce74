#pragma once

class QLineEdit;

namespace tilva::ui {

// Enter in the field ends a typed or scanned code there, instead of pressing the dialog's
// default button: a scanner, which ends every code with Enter, fills the field and nothing is
// submitted.
void keepEnterInField(QLineEdit *field);

} // namespace tilva::ui
