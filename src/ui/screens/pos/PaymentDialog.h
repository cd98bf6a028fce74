#pragma once

#include "domain/CustomerRepository.h"

#include <QDialog>

#include <optional>
#include <string>
#include <vector>

class QAbstractButton;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QComboBox;
class QLineEdit;
class QPushButton;
class QToolButton;
class QVBoxLayout;
class QWidget;

namespace tilva::ui {

class NumberField;

// "Finaliser la vente": the total, the four ways to pay, the cash panel with the change, the
// Mobile Money number, the credit panel (the customer, their balance and ceiling, the acompte,
// the day they will pay), and "Confirmer la vente". F9 chooses "Crédit client". Dismissing it
// (Escape, its close control, a click outside it) keeps everything typed in it; Enter confirms.
// While it shows, a veil over its window takes every click there: the cart cannot change under it,
// and a click outside the dialog closes it.
class PaymentDialog final : public QDialog
{
    Q_OBJECT

public:
    explicit PaymentDialog(QWidget *parent = nullptr);

    void setTotal(double total);
    double total() const { return total_; }

    // "cash", "mobile-money", "card" or "credit".
    const std::string &method() const { return method_; }
    void setMethod(const std::string &method);
    QString mobileMoneyNumber() const;
    // "Opérateur" and "Référence de la transaction" under the Mobile Money number.
    QString mobileMoneyOperator() const;
    QString transactionReference() const;
    QString amountReceived() const;
    // After a recorded sale: the number, the amount and the credit's entries go, the method
    // and the customer stay.
    void clearEntries();

    // The customers the credit panel offers, by name or phone.
    void setCustomers(std::vector<domain::CustomerAccount> accounts);
    // The customer chosen in the list; none while "Nouveau client" is open or nobody is chosen.
    const domain::CustomerAccount *chosenCustomer() const;
    // "Nouveau client" is open: its name and phone.
    bool makesNewCustomer() const;
    QString newCustomerName() const;
    QString newCustomerPhone() const;
    QString depositText() const;
    // "cash", "mobile-money" or "card".
    std::string depositMethod() const;
    // "YYYY-MM-DD" when a date is given.
    std::optional<std::string> dueDate() const;
    QComboBox *customerBox() const { return customer_; }
    NumberField *depositField() const { return deposit_; }
    QLabel *creditFigures() const { return creditFigures_; }

    // While a recording runs, the confirmation cannot be pressed again.
    void setRecording(bool recording);
    bool isRecording() const { return recording_; }

    QPushButton *confirmButton() const { return confirm_; }
    QAbstractButton *methodButton(const std::string &method) const;
    NumberField *amountField() const { return amount_; }
    QLineEdit *numberField() const { return number_; }
    QComboBox *operatorField() const { return operator_; }
    QLineEdit *referenceField() const { return reference_; }
    // The text under the amount: the change, the insufficient text, or nothing.
    QString cashFeedback() const;

    // The veil over the window while the dialog shows; null otherwise.
    QWidget *outsideArea() const { return veil_; }

signals:
    void confirmRequested();

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void render();
    void renderCash();
    void renderCredit();
    void buildCreditPanel(QVBoxLayout *layout);
    void focusFirstField();

    double total_ = 0;
    std::string method_ = "cash";
    bool recording_ = false;

    QLabel *totalValue_ = nullptr;
    QButtonGroup *methods_ = nullptr;
    QWidget *cashPanel_ = nullptr;
    NumberField *amount_ = nullptr;
    QWidget *changeRow_ = nullptr;
    QLabel *changeValue_ = nullptr;
    QLabel *insufficient_ = nullptr;
    QWidget *mobilePanel_ = nullptr;
    QLineEdit *number_ = nullptr;
    QWidget *creditPanel_ = nullptr;
    std::vector<domain::CustomerAccount> customers_;
    QComboBox *customer_ = nullptr;
    QPushButton *newCustomer_ = nullptr;
    QWidget *newCustomerRow_ = nullptr;
    QLineEdit *newName_ = nullptr;
    QLineEdit *newPhone_ = nullptr;
    QLabel *creditFigures_ = nullptr;
    NumberField *deposit_ = nullptr;
    QComboBox *depositMethod_ = nullptr;
    QCheckBox *hasDueDate_ = nullptr;
    QDateEdit *dueDate_ = nullptr;
    QComboBox *operator_ = nullptr;
    QLineEdit *reference_ = nullptr;
    QPushButton *confirm_ = nullptr;
    QWidget *veil_ = nullptr;
};

} // namespace tilva::ui
