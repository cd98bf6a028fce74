#pragma once

#include <functional>

class QLineEdit;
class QPushButton;
class QWidget;

namespace tilva::ui {

class PaymentDialog;

// The keys of a till sold without the mouse: F2 the search field, F4 "Finaliser la vente",
// Ctrl+P the last receipt; in the payment dialog F5, F6 and F7 for the three ways to pay
// (Enter confirms there already). Each key is named in the tooltip and the accessible
// description of the control it acts on. None of them is a key that a text field uses.
struct CounterKeys
{
    QWidget *screen = nullptr;
    QLineEdit *search = nullptr;
    QPushButton *checkout = nullptr;
    PaymentDialog *payment = nullptr;
    std::function<void()> printLastReceipt;

    void install() const;
};

} // namespace tilva::ui
