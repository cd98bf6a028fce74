#pragma once

#include <QLineEdit>
#include <QString>
#include <QWidget>

#include <initializer_list>

class QLabel;

namespace tilva::ui {

// Whether a text is shaped as an e-mail address the way a browser's e-mail field checks it:
// a local part of the allowed characters, "@", then dot-separated labels of letters, digits
// and inner hyphens.
bool isEmailShaped(const QString &text);

// One field of a form: its label above, the line edit, and the place under it where a refused
// input is explained. The rules are those a browser form applies before it submits.
class FormField final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FormField)

public:
    enum class Kind { Text, Password, Email };

    FormField(const QString &label, Kind kind, QWidget *parent = nullptr);

    QLineEdit *edit() const { return edit_; }
    QLabel *label() const { return label_; }

    void setPlaceholder(const QString &text);
    void setRequired(bool required) { required_ = required; }
    void setMinLength(int length) { minLength_ = length; }

    // What the form submits: the text exactly as typed, except an e-mail field, which drops
    // surrounding white space as a browser does.
    QString value() const;

    // The French message explaining why the input is refused; empty when it is accepted.
    QString validationMessage() const;
    // The message shown under the field; empty when none.
    QString shownError() const;
    void showError(const QString &message);
    void clearError();

private:
    Kind kind_;
    QLabel *label_;
    QLineEdit *edit_;
    QLabel *error_;
    bool required_ = false;
    int minLength_ = 0;
};

// Checks the fields in order. The first refused one shows its message and takes the focus,
// and the answer is false; the others are cleared. True when every field is accepted.
bool validateFields(std::initializer_list<FormField *> fields);

} // namespace tilva::ui
