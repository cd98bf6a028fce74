#pragma once

#include "documents/CashReport.h"

#include <QDialog>

#include <functional>

class QPlainTextEdit;
class QPushButton;

namespace tilva::app {
class Shop;
}

namespace tilva::ui {

class ToastService;

// "Rapport Z n° {n}" (or the X) as the report reads at 48 columns, with "Imprimer", "PDF",
// "Partager" (the text to the clipboard) and "Fermer". Printing and the PDF run off the GUI
// thread; a failed print says so and changes nothing else.
class ZReportDialog final : public QDialog
{
    Q_OBJECT

public:
    // `reprinted` runs on the worker each time a copy is printed or written.
    ZReportDialog(documents::CashReportInput report, app::Shop &services, ToastService &toasts,
                  std::function<void()> reprinted = {}, QWidget *parent = nullptr);

    QPlainTextEdit *text() const { return text_; }
    QPushButton *printButton() const { return print_; }
    QPushButton *pdfButton() const { return pdf_; }
    QPushButton *shareButton() const { return share_; }

    void print();
    void writePdf();
    void share();

private:
    documents::CashReportInput report_;
    app::Shop &services_;
    ToastService &toasts_;
    std::function<void()> reprinted_;
    QPlainTextEdit *text_ = nullptr;
    QPushButton *print_ = nullptr;
    QPushButton *pdf_ = nullptr;
    QPushButton *share_ = nullptr;
};

} // namespace tilva::ui
