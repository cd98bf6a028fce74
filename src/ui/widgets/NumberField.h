#pragma once

#include "ui/widgets/TypedNumber.h"

#include <QLineEdit>

#include <optional>

namespace tilva::ui {

// A field for a number. Only what can become a number can be typed ("." or "," as the decimal
// mark); the arrow keys step the value. The text may be left empty, unless the field reads 0
// when cleared.
class NumberField final : public QLineEdit
{
    Q_OBJECT

public:
    explicit NumberField(QWidget *parent = nullptr);

    void setRules(const NumberRules &rules) { rules_ = rules; }
    const NumberRules &rules() const { return rules_; }
    // A cleared field shows 0 (selected, so the next digit replaces it) and reads 0.
    void setZeroWhenCleared(bool on) { zeroWhenCleared_ = on; }

    // None when the text is empty or not a number.
    std::optional<double> value() const;
    void setValue(double value);

    // numberInputError of the current text.
    QString validationMessage() const;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;

private:
    void stepBy(int steps);

    NumberRules rules_;
    bool zeroWhenCleared_ = false;
};

} // namespace tilva::ui
