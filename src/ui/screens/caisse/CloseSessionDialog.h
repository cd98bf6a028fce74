#pragma once

#include "domain/CashUp.h"
#include "ui/widgets/FormDialog.h"

#include <array>

class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QWidget;

namespace tilva::ui {

class LabeledField;
class NumberField;

// The notes and coins of the franc CFA (XOF) the count lists, largest first.
inline constexpr std::array<int, 13> kXofDenominations{10000, 5000, 2000, 1000, 500, 500, 250,
                                                       200,   100,  50,   25,   10,  5};

// "Clôturer la caisse": the cash counted (typed, or summed from notes and coins), the other
// amounts found, the cash taken out, and the motif of any variance. A blind count hides the
// expected cash and the variance until "Valider le comptage" fixes the counted amount. A
// variance is never refused; it only needs its motif.
class CloseSessionDialog final : public FormDialog
{
    Q_OBJECT

public:
    CloseSessionDialog(const domain::CashSummary &report, bool blind, QWidget *parent = nullptr);

    NumberField *countedField() const { return counted_; }
    QPushButton *countByPiecesButton() const { return pieces_; }
    QSpinBox *pieceBox(std::size_t i) const { return pieceBoxes_[i]; }
    QLineEdit *reasonField() const { return reason_; }
    QPushButton *validateCountButton() const { return validate_; }
    QPushButton *closeButton() const { return close_; }
    QLabel *expectedLabel() const { return expected_; }
    QLabel *varianceLabel() const { return variance_; }
    // Whether the expected cash and the variance are shown.
    bool showsExpected() const;
    // What was entered, once accepted.
    domain::CloseSessionInput input() const;

private:
    void refresh();
    void validateCount();
    void submit();

    double expectedCash_ = 0;
    bool blind_ = false;
    bool countFixed_ = false;
    NumberField *counted_ = nullptr;
    LabeledField *countedRow_ = nullptr;
    QPushButton *pieces_ = nullptr;
    QWidget *piecePanel_ = nullptr;
    std::array<QSpinBox *, kXofDenominations.size()> pieceBoxes_{};
    NumberField *mobileMoney_ = nullptr;
    NumberField *card_ = nullptr;
    NumberField *withdrawn_ = nullptr;
    LabeledField *withdrawnRow_ = nullptr;
    QLabel *expected_ = nullptr;
    QLabel *kept_ = nullptr;
    QLabel *variance_ = nullptr;
    QLineEdit *reason_ = nullptr;
    LabeledField *reasonRow_ = nullptr;
    QPushButton *validate_ = nullptr;
    QPushButton *close_ = nullptr;
};

} // namespace tilva::ui
