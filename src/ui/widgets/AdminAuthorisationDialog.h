#pragma once

#include <QDialog>

#include <functional>
#include <optional>
#include <string>

class QLabel;
class QLineEdit;
class QPushButton;

namespace tilva::ui {

// "Autorisation administrateur": an administrator types their name and password on the
// cashier's till to authorise one operation, and the cashier stays logged in. The check runs on
// a worker (bcrypt never blocks the window); a refusal says "Identifiants incorrects" and
// authorises nothing. Accepted once an administrator is recognised.
class AdminAuthorisationDialog final : public QDialog
{
    Q_OBJECT

public:
    // Answers the administrator's id for a name and a password, or none; runs off the GUI
    // thread, so it must hold no widget.
    using Check
        = std::function<std::optional<std::string>(const std::string &, const std::string &)>;

    AdminAuthorisationDialog(Check check, QWidget *parent = nullptr);

    // The administrator who authorised, once accepted.
    const std::optional<std::string> &approvedBy() const { return approvedBy_; }

    QLineEdit *usernameField() const { return username_; }
    QLineEdit *passwordField() const { return password_; }
    QPushButton *authoriseButton() const { return authorise_; }
    QPushButton *cancelButton() const { return cancel_; }
    QLabel *errorLabel() const { return error_; }

signals:
    // A check has answered, whatever it said.
    void checked();

private:
    void submit();
    void refuse();

    Check check_;
    std::optional<std::string> approvedBy_;
    QLineEdit *username_;
    QLineEdit *password_;
    QLabel *error_;
    QPushButton *authorise_;
    QPushButton *cancel_;
};

} // namespace tilva::ui
