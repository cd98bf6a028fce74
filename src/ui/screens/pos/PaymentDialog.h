#pragma once

#include <QDialog>

#include <string>

class QAbstractButton;
class QButtonGroup;
class QLabel;
class QComboBox;
class QLineEdit;
class QPushButton;
class QToolButton;
class QWidget;

namespace tilva::ui {

class NumberField;

// "Finaliser la vente": the total, the three ways to pay, the cash panel with the change, the
// Mobile Money number, and "Confirmer la vente". Dismissing it (Escape, its close control, a
// click outside it) keeps everything typed in it; Enter confirms. While it shows, a veil over
// its window takes every click there: the cart cannot change under it, and a click outside
// the dialog closes it.
class PaymentDialog final : public QDialog
{
    Q_OBJECT

public:
    explicit PaymentDialog(QWidget *parent = nullptr);

    void setTotal(double total);
    double total() const { return total_; }

    // "cash", "mobile-money" or "card".
    const std::string &method() const { return method_; }
    void setMethod(const std::string &method);
    QString mobileMoneyNumber() const;
    // "Opérateur" and "Référence de la transaction" under the Mobile Money number.
    QString mobileMoneyOperator() const;
    QString transactionReference() const;
    QString amountReceived() const;
    // After a recorded sale: the number and the amount go, the method stays.
    void clearEntries();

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
    QComboBox *operator_ = nullptr;
    QLineEdit *reference_ = nullptr;
    QPushButton *confirm_ = nullptr;
    QWidget *veil_ = nullptr;
};

} // namespace tilva::ui
