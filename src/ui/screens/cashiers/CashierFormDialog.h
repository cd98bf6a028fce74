#pragma once

#include "domain/Cashier.h"
#include "ui/screens/cashiers/CashierRules.h"

#include "ui/widgets/FormDialog.h"

#include <array>
#include <optional>
#include <string>

class QAction;
class QCheckBox;
class QLabel;
class QPushButton;

namespace tilva::ui {

class FormField;

// The add and edit dialog of the cashiers screen: the name, the password with its eye button,
// the three rights and, under "Données financières", the four others. The form refuses an
// empty name, and an empty password when adding: the field says why and takes the focus.
class CashierFormDialog final : public FormDialog
{
    Q_OBJECT

public:
    explicit CashierFormDialog(QWidget *parent = nullptr);

    // An empty form for a new cashier, the password masked.
    void startAdd();
    // The cashier's name and rights, an empty password, the password masked.
    void startEdit(const domain::Cashier &cashier);
    bool isEditing() const { return !cashierId_.empty(); }
    const std::string &cashierId() const { return cashierId_; }

    // Runs the checks; what the form holds when they pass.
    std::optional<CashierForm> validatedForm();
    CashierForm form() const;

    FormField *usernameField() const { return username_; }
    FormField *passwordField() const { return password_; }
    QAction *eyeButton() const { return eye_; }
    QCheckBox *permissionBox(int i) const { return boxes_.at(static_cast<std::size_t>(i)); }
    QPushButton *submitButton() const { return submit_; }
    QPushButton *cancelButton() const { return cancel_; }
    QLabel *heading() const { return heading_; }
    bool passwordShown() const { return shown_; }
    // While a save runs the form cannot be sent again.
    void setBusy(bool busy);

signals:
    void submitted(const tilva::ui::CashierForm &form);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void setMode(bool editing);
    void setPasswordShown(bool shown);

    std::string cashierId_;
    QLabel *heading_ = nullptr;
    FormField *username_ = nullptr;
    FormField *password_ = nullptr;
    QAction *eye_ = nullptr;
    bool shown_ = false;
    // In the order of the Permissions flags: manage products, edit prices, delete sales, cost
    // prices, margins, stock value, revenue.
    std::array<QCheckBox *, 8> boxes_{};
    QPushButton *cancel_ = nullptr;
    QPushButton *submit_ = nullptr;
};

} // namespace tilva::ui
