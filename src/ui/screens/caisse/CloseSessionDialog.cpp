/*
 * Collects the count that closes a cash session and compares it with the expected cash taken from
 * the report at construction. Each change of the counted or withdrawn amount runs refresh(), which
 * recomputes the kept float and the variance. A blind count goes through two steps:
 * validateCount() freezes the counted amount and reveals the comparison, then submit() becomes
 * reachable. An open count starts at the second step. The caller reads input() after acceptance.
 */
#include "ui/screens/caisse/CloseSessionDialog.h"

#include "common/Format.h"
#include "ui/frame/Theme.h"
#include "ui/widgets/LabeledField.h"
#include "ui/widgets/NumberField.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace tilva::ui {

namespace {

QString money(double amount)
{
    return QString::fromStdString(common::formatCurrency(amount));
}

// "10 000 F CFA (billet)" or "(pièce)": the five largest are notes.
QString pieceLabel(std::size_t i)
{
    // The position decides the word, not the value: 500 is at index 4 as a note and at index 5 as
    // a coin. Reordering the table means changing this 5 too.
    return money(kXofDenominations[i])
           + (i < 5 ? QStringLiteral(" (billet)") : QStringLiteral(" (pièce)"));
}

NumberField *amountField(QWidget *parent, const QString &name)
{
    auto *field = new NumberField(parent);
    field->setRules({.minimum = 0.0, .step = 1});
    field->setAccessibleName(name);
    return field;
}

} // namespace

CloseSessionDialog::CloseSessionDialog(const domain::CashSummary &report, bool blind,
                                       QWidget *parent)
    : FormDialog(0.9, 420, parent)
    , expectedCash_(report.figures.expectedCash())
    , blind_(blind)
{
    setWindowTitle(QStringLiteral("Clôturer la caisse"));
    setObjectName(QStringLiteral("CloseSessionDialog"));
    auto *title = new QLabel(QStringLiteral("Clôturer la caisse"), fieldArea());
    setTextRole(title, TextRole::Heading);
    fieldLayout()->addWidget(title);

    expected_ = new QLabel(QStringLiteral("Espèces attendues: %1").arg(money(expectedCash_)),
                           fieldArea());
    expected_->setObjectName(QStringLiteral("CloseExpected"));
    setTextRole(expected_, TextRole::Subheading);
    fieldLayout()->addWidget(expected_);

    counted_ = amountField(fieldArea(), QStringLiteral("Espèces comptées"));
    countedRow_ = new LabeledField(QStringLiteral("Espèces comptées"), counted_, fieldArea());
    fieldLayout()->addWidget(countedRow_);

    pieces_ = new QPushButton(QStringLiteral("Compter par billets et pièces"), fieldArea());
    pieces_->setCheckable(true);
    setButtonVariant(pieces_, ButtonVariant::Outline);
    fieldLayout()->addWidget(pieces_);
    piecePanel_ = new QWidget(fieldArea());
    auto *grid = new QGridLayout(piecePanel_);
    grid->setContentsMargins(0, 0, 0, 0);
    for (std::size_t i = 0; i < kXofDenominations.size(); ++i) {
        auto *box = new QSpinBox(piecePanel_);
        box->setRange(0, 100000);
        box->setAccessibleName(pieceLabel(i));
        // Seven rows, each denomination taking a label column and a box column. Index 9 goes to
        // row 2, with its label in column 2 and its box in column 3.
        const int row = static_cast<int>(i % 7);
        const int column = static_cast<int>(i / 7) * 2;
        grid->addWidget(new QLabel(pieceLabel(i), piecePanel_), row, column);
        grid->addWidget(box, row, column + 1);
        // Each change sums all the boxes again: two notes of 10 000 and three coins of 500 give 21
        // 500. The sum replaces whatever was typed in the counted field, while typing there leaves
        // the boxes alone. No box may change before the loop ends, since the later entries of
        // pieceBoxes_ are still null.
        connect(box, &QSpinBox::valueChanged, this, [this] {
            double sum = 0;
            for (std::size_t k = 0; k < pieceBoxes_.size(); ++k)
                sum += double(kXofDenominations[k]) * pieceBoxes_[k]->value();
            counted_->setValue(sum);
        });
        pieceBoxes_[i] = box;
    }
    piecePanel_->setVisible(false);
    fieldLayout()->addWidget(piecePanel_);
    connect(pieces_, &QPushButton::toggled, this, [this](bool on) {
        // The panel stays hidden once the count is fixed, because a box changed after that would
        // still rewrite the amount.
        piecePanel_->setVisible(on && !countFixed_);
        fitHeight();
    });

    mobileMoney_ = amountField(fieldArea(), QStringLiteral("Mobile Money constaté"));
    fieldLayout()->addWidget(
        new LabeledField(QStringLiteral("Mobile Money constaté"), mobileMoney_, fieldArea()));
    card_ = amountField(fieldArea(), QStringLiteral("Carte (relevé du terminal)"));
    fieldLayout()->addWidget(
        new LabeledField(QStringLiteral("Carte (relevé du terminal)"), card_, fieldArea()));
    withdrawn_ = amountField(fieldArea(), QStringLiteral("Versement"));
    withdrawn_->setZeroWhenCleared(true);
    withdrawn_->setValue(0);
    withdrawnRow_ = new LabeledField(QStringLiteral("Versement"), withdrawn_, fieldArea());
    fieldLayout()->addWidget(withdrawnRow_);
    kept_ = new QLabel(fieldArea());
    kept_->setObjectName(QStringLiteral("CloseKeptFloat"));
    fieldLayout()->addWidget(kept_);
    variance_ = new QLabel(fieldArea());
    variance_->setObjectName(QStringLiteral("CloseVariance"));
    setTextRole(variance_, TextRole::Subheading);
    fieldLayout()->addWidget(variance_);
    reason_ = new QLineEdit(fieldArea());
    reason_->setAccessibleName(QStringLiteral("Motif de l'écart"));
    reason_->setMaxLength(200);
    reasonRow_ = new LabeledField(QStringLiteral("Motif de l'écart"), reason_, fieldArea());
    fieldLayout()->addWidget(reasonRow_);

    auto *cancel = new QPushButton(QStringLiteral("Annuler"), foot());
    setButtonVariant(cancel, ButtonVariant::Outline);
    validate_ = new QPushButton(QStringLiteral("Valider le comptage"), foot());
    close_ = new QPushButton(QStringLiteral("Clôturer"), foot());
    buttonRow()->addStretch(1);
    buttonRow()->addWidget(cancel);
    buttonRow()->addWidget(validate_);
    buttonRow()->addWidget(close_);
    // Only one of the two buttons is offered at a time: refresh() hides the closing button while
    // the count is blind and not yet fixed. The visible one is the default, so Enter does the
    // current step.
    validate_->setVisible(blind_);
    (blind_ ? validate_ : close_)->setDefault(true);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(validate_, &QPushButton::clicked, this, &CloseSessionDialog::validateCount);
    connect(close_, &QPushButton::clicked, this, &CloseSessionDialog::submit);
    // The other two amounts enter neither the kept float nor the variance, so they need no
    // refresh.
    for (NumberField *field : {counted_, withdrawn_})
        connect(field, &QLineEdit::textChanged, this, &CloseSessionDialog::refresh);
    // Sets the first texts and hides the expected amounts of a blind count. It touches labels,
    // rows and buttons, so it has to come after all of them are created.
    refresh();
    counted_->setFocus();
}

// countFixed_ never goes back to false, so once shown the figures stay shown.
bool CloseSessionDialog::showsExpected() const
{
    return !blind_ || countFixed_;
}

void CloseSessionDialog::refresh()
{
    const bool shown = showsExpected();
    expected_->setVisible(shown);
    variance_->setVisible(shown);
    reasonRow_->setVisible(shown);
    close_->setVisible(shown);
    // The kept float is what was counted less what is taken out: 50 000 counted and 30 000
    // withdrawn leave 20 000. It is shown in a blind count too, as it reveals nothing about the
    // expected cash.
    const std::optional<double> counted = counted_->value();
    kept_->setText(QStringLiteral("Fond de caisse conservé: %1")
                       .arg(money(counted.value_or(0) - withdrawn_->value().value_or(0))));
    // An empty count is not a count of zero: a dash is shown instead of a shortage of the whole
    // expected amount.
    if (!counted) {
        variance_->setText(QStringLiteral("Écart: —"));
        return;
    }
    // Positive means more cash than expected: 48 000 counted against 50 000 gives -2 000. Only a
    // surplus needs a plus sign added.
    const double variance = *counted - expectedCash_;
    variance_->setText(QStringLiteral("Écart: %1 (%2)")
                           .arg(QString::fromStdString((variance > 0 ? "+" : "")
                                                       + common::formatCurrency(variance)),
                                QString::fromStdString(domain::varianceWord(variance))));
}

// Fixes the amount before anything is revealed, so the count cannot be adjusted to match the
// expected cash. An empty or invalid count stops here and reveals nothing.
void CloseSessionDialog::validateCount()
{
    countedRow_->clearError();
    if (!counted_->value() || !counted_->validationMessage().isEmpty()) {
        countedRow_->showError(QStringLiteral("Indiquez les espèces comptées"));
        counted_->setFocus();
        return;
    }
    // From here the count is what was typed: an administrator corrects it afterwards.
    countFixed_ = true;
    // Read-only stops typing but not setValue(), which the piece boxes call, so they are put out
    // of reach as well.
    counted_->setReadOnly(true);
    pieces_->setEnabled(false);
    piecePanel_->setVisible(false);
    validate_->setVisible(false);
    close_->setDefault(true);
    // Runs after countFixed_ is set, since that flag makes the hidden rows appear; the height is
    // fitted afterwards to include them.
    refresh();
    fitHeight();
    reason_->setFocus();
}

// Checks in order and stops at the first failure, with the focus on the field concerned. The count
// comes first because the next two checks dereference it.
void CloseSessionDialog::submit()
{
    countedRow_->clearError();
    withdrawnRow_->clearError();
    reasonRow_->clearError();
    const std::optional<double> counted = counted_->value();
    if (!counted || !counted_->validationMessage().isEmpty()) {
        countedRow_->showError(QStringLiteral("Indiquez les espèces comptées"));
        counted_->setFocus();
        return;
    }
    // Withdrawing exactly the counted amount passes and leaves a float of 0.
    if (withdrawn_->value().value_or(0) > *counted) {
        withdrawnRow_->showError(QStringLiteral("Le versement dépasse les espèces comptées"));
        withdrawn_->setFocus();
        return;
    }
    // The comparison is exact, so any difference, surplus or shortage, needs a valid motif. With
    // no difference the motif may stay empty.
    if (*counted != expectedCash_ && !domain::isValidReason(reason_->text().toStdString())) {
        reasonRow_->showError(QStringLiteral("Indiquez le motif de l'écart"));
        reason_->setFocus();
        return;
    }
    accept();
}

domain::CloseSessionInput CloseSessionDialog::input() const
{
    // The three counted amounts stay optional, so a field left empty differs from a typed 0. An
    // empty withdrawal means 0.
    return {.countedCash = counted_->value(),
            .countedMobileMoney = mobileMoney_->value(),
            .countedCard = card_->value(),
            .withdrawn = withdrawn_->value().value_or(0),
            .varianceReason = reason_->text().toStdString()};
}

} // namespace tilva::ui
