/*
 * Asks for the details of a void or a refund of one sale and turns them into a request. The kind
 * given to the constructor decides which widgets exist: a refund gets a table of quantities and a
 * payment method, a void only a warning, and both get a motif and a note. The quantity and restock
 * widgets are kept in the same order as the sale's lines, so one index reaches all three. Each
 * quantity change refreshes the total, and the confirm button checks the request before the dialog
 * accepts. Nothing is recorded here: input() only describes what was chosen.
 */
#include "ui/screens/history/RefundDialog.h"

#include "common/Format.h"
#include "domain/NumberText.h"
#include "domain/PaymentMethod.h"
#include "ui/frame/DisplayText.h"
#include "ui/frame/Theme.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace tilva::ui {

namespace {

// Tells whether a quantity has no fractional part: 3.0 does not, 2.5 does.
bool whole(double value)
{
    return std::floor(value) == value;
}

} // namespace

// Falls back to the formatted sale id when the sale carries no number.
QString saleNumberText(const domain::Sale &sale)
{
    return QString::fromStdString(sale.number().hasValue() ? *sale.number()
                                                           : common::formatReference(sale.id()));
}

RefundDialog::RefundDialog(const domain::Sale &sale, const domain::RefundableSale &state,
                           std::string_view kind, QWidget *parent)
    : QDialog(parent)
    , sale_(sale)
    , lines_(state.lines())
    , kind_(kind)
{
    const bool isVoid = kind_ == domain::kRefundVoid;
    setWindowTitle((isVoid ? QStringLiteral("Annuler la vente N° ")
                           : QStringLiteral("Rembourser la vente N° "))
                   + saleNumberText(sale));
    setAccessibleName(windowTitle());
    setMinimumWidth(isVoid ? 420 : 640);
    auto *layout = new QVBoxLayout(this);
    auto *title = new QLabel(windowTitle(), this);
    setTextRole(title, TextRole::Heading);
    layout->addWidget(title);

    if (isVoid) {
        auto *warning = new QLabel(QStringLiteral("Toute la vente sera annulée et ses articles "
                                                  "remis en stock. Cette opération ne peut pas "
                                                  "être défaite."),
                                   this);
        warning->setWordWrap(true);
        layout->addWidget(warning);
    } else {
        table_ = new QTableWidget(static_cast<int>(lines_.size()), 5, this);
        table_->setHorizontalHeaderLabels(
            {QStringLiteral("Article"), QStringLiteral("Vendu"), QStringLiteral("Déjà remboursé"),
             QStringLiteral("À rembourser"), QStringLiteral("Remettre en stock")});
        table_->verticalHeader()->hide();
        table_->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
        table_->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
        table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
        for (int row = 0; row < static_cast<int>(lines_.size()); ++row) {
            const domain::RefundableLine &line = lines_[row];
            table_->setItem(row, 0, new QTableWidgetItem(QString::fromStdString(line.productName)));
            table_->setItem(row, 1, new QTableWidgetItem(numberText(line.sold)));
            table_->setItem(row, 2, new QTableWidgetItem(numberText(line.refunded)));
            auto *quantity = new QDoubleSpinBox(table_);
            // Decimals are set before the range because Qt rounds the bounds to the decimals in
            // force. With the default of two, a remaining 0.126 would become a maximum of 0.13,
            // more than is left.
            quantity->setDecimals(whole(line.sold) && whole(line.refunded) ? 0 : 3);
            quantity->setRange(0, line.refundable());
            quantity->setAccessibleName(QStringLiteral("À rembourser: ")
                                        + QString::fromStdString(line.productName));
            table_->setCellWidget(row, 3, quantity);
            auto *restock = new QCheckBox(table_);
            restock->setChecked(true);
            restock->setAccessibleName(QStringLiteral("Remettre en stock: ")
                                       + QString::fromStdString(line.productName));
            table_->setCellWidget(row, 4, restock);
            // Both lists grow once per row, in row order; total() and input() rely on this to
            // match a widget to its line.
            quantities_.push_back(quantity);
            restocks_.push_back(restock);
            const double left = line.refundable();
            connect(quantity, &QDoubleSpinBox::valueChanged, this, &RefundDialog::updateTotal);
            // The field never goes above what is left; a larger number typed says why.
            connect(quantity->findChild<QLineEdit *>(), &QLineEdit::textEdited, this,
                    [this, left](const QString &typed) {
                        bool ok = false;
                        const double value = QLocale().toDouble(typed, &ok);
                        if (ok && value > left)
                            showError(QStringLiteral("Quantité maximale remboursable: ")
                                      + numberText(left));
                    });
        }
        // Room for the header and up to five lines; longer sales scroll. With 30-pixel rows, two
        // lines give 3 x 30 + 8 = 98, and ten lines stop at 6 x 30 + 8 = 188.
        table_->setMinimumHeight(std::min(6, static_cast<int>(lines_.size()) + 1)
                                     * table_->verticalHeader()->defaultSectionSize()
                                 + 8);
        layout->addWidget(table_);
    }

    auto *form = new QFormLayout;
    reason_ = new QComboBox(this);
    // The blank first entry is the one selected at the start, so a motif has to be picked on
    // purpose and is not taken by default.
    reason_->addItem(QString());
    for (const std::string_view motif : isVoid ? domain::kVoidReasons : domain::kRefundReasons)
        reason_->addItem(QString::fromUtf8(motif.data(), static_cast<int>(motif.size())));
    reason_->setAccessibleName(QStringLiteral("Motif"));
    form->addRow(QStringLiteral("Motif"), reason_);
    note_ = new QLineEdit(this);
    note_->setAccessibleName(QStringLiteral("Note"));
    form->addRow(QStringLiteral("Note"), note_);
    // Only a refund creates the method list; input() tests the pointer and leaves the method unset
    // for a void.
    if (!isVoid) {
        method_ = new QComboBox(this);
        for (const domain::PaymentMethodOption &option : domain::kPaymentMethods)
            method_->addItem(
                QString::fromUtf8(option.label.data(), static_cast<int>(option.label.size())),
                QString::fromUtf8(option.value.data(), static_cast<int>(option.value.size())));
        // The money goes back in the sale's own method unless another is chosen.
        const int own = method_->findData(
            QString::fromStdString(sale.paymentMethod().valueOr(std::string("cash"))));
        // findData() gives -1 when the sale's method is not among the options, and the first
        // option is then selected. A sale with no method looks up "cash".
        method_->setCurrentIndex(own >= 0 ? own : 0);
        method_->setAccessibleName(QStringLiteral("Mode de remboursement"));
        form->addRow(QStringLiteral("Mode de remboursement"), method_);
    }
    layout->addLayout(form);

    total_ = new QLabel(this);
    setTextRole(total_, TextRole::Subheading);
    layout->addWidget(total_);
    error_ = new QLabel(this);
    setTextRole(error_, TextRole::Error);
    error_->setWordWrap(true);
    error_->hide();
    layout->addWidget(error_);

    auto *buttons = new QHBoxLayout;
    cancel_ = new QPushButton(isVoid ? QStringLiteral("Retour") : QStringLiteral("Annuler"), this);
    setButtonVariant(cancel_, ButtonVariant::Outline);
    confirm_ = new QPushButton(
        isVoid ? QStringLiteral("Confirmer l'annulation") : QStringLiteral("Rembourser"), this);
    setButtonVariant(confirm_, ButtonVariant::Destructive);
    for (QPushButton *b : {cancel_, confirm_})
        b->setAccessibleName(b->text());
    // Enter confirms; nothing is recorded without a motif.
    confirm_->setDefault(true);
    buttons->addStretch(1);
    buttons->addWidget(cancel_);
    buttons->addWidget(confirm_);
    layout->addLayout(buttons);
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    // Confirming goes through submit() and not straight to accept(), so a refused request keeps
    // the dialog open.
    connect(confirm_, &QPushButton::clicked, this, &RefundDialog::submit);
    // Fills the label for the first time: the full amount for a void, zero for a refund, whose
    // quantities all start at 0. It has to come after total_ is created.
    updateTotal();
}

// A void adds up the sold value of every line, so lines of 1000 and 500 give 1500. It returns
// early because quantities_ is empty for a void and indexing it by line would run past its end. A
// refund values each chosen quantity through its own line and skips rows at zero.
double RefundDialog::total() const
{
    if (kind_ == domain::kRefundVoid) {
        double all = 0;
        for (const domain::RefundableLine &line : lines_)
            all += line.soldValue;
        return all;
    }
    double sum = 0;
    for (std::size_t i = 0; i < lines_.size(); ++i)
        sum += quantities_[i]->value() > 0 ? lines_[i].valueOf(quantities_[i]->value()) : 0;
    return sum;
}

void RefundDialog::updateTotal()
{
    total_->setText(QStringLiteral("Total à rembourser: ") + moneyText(total()));
}

// Builds the request from the widgets' current state, without checking it; submit() does that. For
// a void, the lines and the method stay unset.
domain::CreateRefundInput RefundDialog::input() const
{
    domain::CreateRefundInput in{
        .saleId = sale_.id(),
        .kind = kind_,
        .reason = reason_->currentText().toStdString(),
    };
    // A note made only of spaces is trimmed to nothing and left unset.
    const std::string note = note_->text().trimmed().toStdString();
    if (!note.empty())
        in.note = note;
    if (method_)
        in.method = method_->currentData().toString().toStdString();
    // Loops over the quantity fields, not the sale's lines: a void has lines but no fields. Rows
    // at zero are left out, whatever their restock box says.
    for (std::size_t i = 0; i < quantities_.size(); ++i) {
        if (quantities_[i]->value() > 0)
            in.lines.push_back(
                {lines_[i].productId, quantities_[i]->value(), restocks_[i]->isChecked()});
    }
    return in;
}

void RefundDialog::showError(const QString &message)
{
    error_->setText(message);
    error_->show();
}

// Accepts only a request that passes both checks; otherwise it shows the message and leaves the
// entries as they are.
void RefundDialog::submit()
{
    const domain::CreateRefundInput in = input();
    // Only a refund needs at least one line, as a void's request never has any.
    if (kind_ == domain::kRefundRefund && in.lines.empty()) {
        showError(QStringLiteral("Rien à rembourser"));
        return;
    }
    // An empty message means the motif and note are accepted for this kind. Otherwise the focus
    // goes back to the motif.
    if (const std::string error
        = domain::reasonError(kind_, in.reason, in.note.valueOr(std::string()));
        !error.empty()) {
        showError(QString::fromStdString(error));
        reason_->setFocus(Qt::OtherFocusReason);
        return;
    }
    accept();
}

} // namespace tilva::ui
