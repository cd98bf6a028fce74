#pragma once

#include "documents/PrinterTarget.h"

#include <QFrame>

#include <optional>

class QComboBox;
class QPushButton;
class QSpinBox;
class QWidget;

namespace tilva::ui {

class FormField;
struct ScreenContext;

// The settings' section "Imprimante": which printer receives the receipts (a printer of the
// system, or a thermal printer on the network or on USB), the roll width, and a test page.
// The choice is kept in the local store under "tilva_printer".
class PrinterPanel final : public QFrame
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PrinterPanel)

public:
    PrinterPanel(ScreenContext &context, QWidget *parent = nullptr);

    // The choice the fields describe; none, with the message under the wrong field, when a
    // field is refused.
    std::optional<documents::PrinterChoice> formChoice();
    // Whether the stored choice and the system's printers have been read.
    bool isLoaded() const { return loaded_; }

signals:
    void loaded();
    void saved();
    void testFinished(bool success);

private:
    void show(const documents::PrinterChoice &choice, const QStringList &systemPrinters);
    void refreshFields();
    void save();
    void printTest();

    ScreenContext &context_;
    QComboBox *printer_ = nullptr;
    QWidget *network_ = nullptr;
    FormField *address_ = nullptr;
    QSpinBox *port_ = nullptr;
    FormField *device_ = nullptr;
    QComboBox *width_ = nullptr;
    QPushButton *save_ = nullptr;
    QPushButton *test_ = nullptr;
    bool loaded_ = false;
};

} // namespace tilva::ui
