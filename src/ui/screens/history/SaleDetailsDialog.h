#pragma once

#include "domain/Refund.h"
#include "domain/Sale.h"

#include <QPointer>
#include <QWidget>

#include <optional>
#include <vector>

class QLabel;
class QPushButton;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

namespace tilva::ui {

// "Détails de la vente", drawn over the screen it belongs to: the date and the transaction
// reference, the lines, the total and the payment, then "Partager", "PDF", "Imprimer" and
// "Exporter en Excel". It scrolls when long and closes on its close control, Escape or a click
// beside it. While it shows it is modal: Escape closes it wherever the focus is in the window,
// and the focus goes round its own controls (a button busy with its export included), never to
// the screen behind; once closed, the focus is back where it was.
class SaleDetailsDialog final : public QWidget
{
    Q_OBJECT

public:
    explicit SaleDetailsDialog(QWidget *parent);

    void showSale(const domain::Sale &sale);
    // The refunds of the sale shown, read after it: its badge, a line per refund, and the
    // buttons "Annuler la vente" (when `mayVoid`) or "Rembourser" (while units are left).
    void showCorrections(const std::vector<domain::Refund> &refunds, bool mayVoid);
    const std::vector<domain::Refund> &refunds() const { return refunds_; }
    // The sale shown; none once closed.
    const std::optional<domain::Sale> &sale() const { return sale_; }
    void dismiss();

    QWidget *panel() const { return panel_; }
    QToolButton *closeButton() const { return close_; }
    QPushButton *shareButton() const { return share_; }
    QPushButton *pdfButton() const { return pdf_; }
    QPushButton *printButton() const { return print_; }
    QPushButton *excelButton() const { return excel_; }
    QPushButton *voidButton() const { return void_; }
    QPushButton *refundButton() const { return refund_; }
    QScrollArea *scrollArea() const { return scroll_; }
    // Every text the dialog shows, in order, for the tests.
    QStringList texts() const;

signals:
    void shareRequested();
    void pdfRequested();
    void printRequested();
    void excelRequested();
    void voidRequested();
    void refundRequested();
    // The slip of the refund at this place in refunds(), printed or as a PDF.
    void slipPrintRequested(int refund);
    void slipPdfRequested(int refund);
    void dismissed();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    bool focusNextPrevChild(bool next) override;

private:
    // A focus that left for the screen behind comes back.
    void keepFocus(QWidget *now);
    void place();
    void fill(const domain::Sale &sale);

    std::optional<domain::Sale> sale_;
    QWidget *panel_ = nullptr;
    QToolButton *close_ = nullptr;
    QScrollArea *scroll_ = nullptr;
    QWidget *body_ = nullptr;
    QVBoxLayout *bodyLayout_ = nullptr;
    QPushButton *share_ = nullptr;
    QPushButton *pdf_ = nullptr;
    QPushButton *print_ = nullptr;
    QPushButton *excel_ = nullptr;
    QPushButton *void_ = nullptr;
    QPushButton *refund_ = nullptr;
    QWidget *corrections_ = nullptr;
    std::vector<domain::Refund> refunds_;
    // Where the focus was before the dialog opened.
    QPointer<QWidget> focusBefore_;
    bool modal_ = false;
};

} // namespace tilva::ui
