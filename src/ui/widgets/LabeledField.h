#pragma once

#include <QWidget>

class QLabel;

namespace tilva::ui {

// A form field with its label above and, under it, the place where a refused input is
// explained. The message stays until the field is edited; then it goes, but the room it took
// stays until resetError(), so that nothing below moves as one types.
class LabeledField final : public QWidget
{
    Q_OBJECT

public:
    // Takes ownership of `field` (a line edit or a number field).
    LabeledField(const QString &label, QWidget *field, QWidget *parent = nullptr);

    QWidget *field() const { return field_; }
    QLabel *label() const { return label_; }
    void setLabelText(const QString &text);

    void showError(const QString &message);
    void clearError() { showError(QString()); }
    // No message, and back to the one line kept for it (a form started anew).
    void resetError();
    QString shownError() const;

private:
    QLabel *label_;
    QWidget *field_;
    QLabel *error_;
};

} // namespace tilva::ui
