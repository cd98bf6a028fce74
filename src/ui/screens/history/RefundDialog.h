#pragma once

#include "domain/CreateRefundUseCase.h"
#include "domain/RefundableSale.h"
#include "domain/Sale.h"

#include <QDialog>

#include <vector>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace tilva::ui {

// "Rembourser la vente N° …": per product of the sale what was sold, what was already given
// back, how many to give back now (never more than is left) and "Remettre en stock"; the motif,
// its note, the method and the total. Or, for a void, "Annuler la vente N° …": the whole sale,
// with its motif. Accepted once what is asked holds the rules; what it asks is input().
class RefundDialog final : public QDialog
{
    Q_OBJECT

public:
    RefundDialog(const domain::Sale &sale, const domain::RefundableSale &state,
                 std::string_view kind, QWidget *parent = nullptr);

    // What to record, without the user's right nor an approval.
    domain::CreateRefundInput input() const;
    double total() const;

    QDoubleSpinBox *quantityField(int row) const { return quantities_.at(row); }
    QCheckBox *restockBox(int row) const { return restocks_.at(row); }
    QComboBox *reasonBox() const { return reason_; }
    QLineEdit *noteField() const { return note_; }
    QLabel *totalLabel() const { return total_; }
    QLabel *errorLabel() const { return error_; }
    QPushButton *confirmButton() const { return confirm_; }
    QPushButton *cancelButton() const { return cancel_; }

private:
    void updateTotal();
    void submit();
    void showError(const QString &message);

    domain::Sale sale_;
    std::vector<domain::RefundableLine> lines_;
    std::string kind_;
    QTableWidget *table_ = nullptr;
    std::vector<QDoubleSpinBox *> quantities_;
    std::vector<QCheckBox *> restocks_;
    QComboBox *reason_ = nullptr;
    QLineEdit *note_ = nullptr;
    QComboBox *method_ = nullptr;
    QLabel *total_ = nullptr;
    QLabel *error_ = nullptr;
    QPushButton *confirm_ = nullptr;
    QPushButton *cancel_ = nullptr;
};

// "N° {number}", or the reference of a sale recorded before tills were numbered.
QString saleNumberText(const domain::Sale &sale);

} // namespace tilva::ui
