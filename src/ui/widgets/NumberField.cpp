/*
 * Line edit restricted to partial decimal numbers, whose text is the only stored value. Typing
 * passes the validator, while the Up and Down keys read the text back, add a step and write it
 * again; both routes end in textEdited, so listeners see them alike. The rules held by the field
 * drive stepping and the error message, but do not limit what can be typed.
 */
#include "ui/widgets/NumberField.h"

#include "ui/frame/DisplayText.h"

#include <QKeyEvent>
#include <QRegularExpressionValidator>
#include <QTimer>

#include <cmath>

namespace tilva::ui {

NumberField::NumberField(QWidget *parent)
    : QLineEdit(parent)
{
    // Partial numbers ("-", "12,") must be typeable; the form judges the whole text.
    setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("-?\\d{0,15}([.,]\\d{0,6})?")), this));
    setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    // textEdited comes from user edits and not from setText, so writing the 0 here does not call
    // this handler again.
    connect(this, &QLineEdit::textEdited, this, [this](const QString &text) {
        if (zeroWhenCleared_ && text.isEmpty()) {
            setText(QStringLiteral("0"));
            selectAll();
        }
    });
}

std::optional<double> NumberField::value() const
{
    if (zeroWhenCleared_ && text().trimmed().isEmpty())
        return 0.0;
    return parseTypedNumber(text());
}

void NumberField::setValue(double value)
{
    setText(numberText(value));
}

QString NumberField::validationMessage() const
{
    return numberInputError(text(), rules_);
}

void NumberField::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Up || event->key() == Qt::Key_Down) {
        stepBy(event->key() == Qt::Key_Up ? 1 : -1);
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void NumberField::focusInEvent(QFocusEvent *event)
{
    // The selection below waits for the next event loop pass, because a mouse press that gives
    // focus places the cursor afterwards and would undo it.
    QLineEdit::focusInEvent(event);
    // A 0 the field shows by itself is replaced by the first digit typed.
    if (zeroWhenCleared_ && text() == QStringLiteral("0"))
        QTimer::singleShot(0, this, [this] { selectAll(); });
}

void NumberField::stepBy(int steps)
{
    const double step = rules_.step > 0 ? rules_.step : 1;
    // An empty field counts from the minimum, or from 0 without one: with minimum 5 and step 1, Up
    // gives 6.
    double next = value().value_or(rules_.minimum.value_or(0)) + steps * step;
    if (rules_.minimum && next < *rules_.minimum)
        next = *rules_.minimum;
    // Round to the step's decimals so 0.1 + 0.2 shows as 0.3.
    const double scale = std::pow(10.0, std::ceil(std::max(0.0, -std::log10(step))));
    next = std::round(next * scale) / scale;
    setText(numberText(next));
    // setText alone does not emit textEdited, so listeners would miss a stepped value without
    // this.
    emit textEdited(text());
}

} // namespace tilva::ui
