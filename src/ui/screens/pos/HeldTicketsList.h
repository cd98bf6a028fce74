#pragma once

#include "common/Time.h"
#include "domain/Cashier.h"
#include "domain/HeldCart.h"
#include "ui/frame/ToastService.h"

#include <QObject>

#include <functional>
#include <optional>

class QPushButton;
class QWidget;

namespace tilva::app {
class Shop;
}

namespace tilva::ui {

class CartKeeper;
class HeldTicketsDialog;

// The held tickets of the point of sale: the heading's "Tickets en attente ({n})", the list
// with its search, and what its buttons do — printing, deleting after the question, giving a
// ticket to another user — except resuming, which changes the cart and is the screen's.
// Reads and writes go through the screen's cart keeper, after the carts' writes under way.
class HeldTicketsList final : public QObject
{
    Q_OBJECT

public:
    using KeeperFn = std::function<CartKeeper &()>;
    using ClockFn = std::function<common::Instant()>;

    HeldTicketsList(app::Shop &services, ToastService &toasts, QWidget *screen,
                    QPushButton *counter, KeeperFn keeper, ClockFn clock);

    // The user whose tickets are listed and counted; counts them.
    void setUser(const std::optional<domain::Cashier> &user);
    HeldTicketsDialog *dialog() const { return dialog_; }

    // Opens the list, its search empty.
    void open();
    // Reads the list again, into the dialog, opening it when closed.
    void list();
    // Counts the tickets again, for the heading.
    void count();

signals:
    // The tickets were counted, or listed in the dialog.
    void read();
    void resumeRequested(const tilva::domain::HeldCart &ticket);
    void deleted(const tilva::domain::HeldCart &ticket);
    void printFinished(bool success);

private:
    void askDelete(const domain::HeldCart &ticket);
    void remove(const domain::HeldCart &ticket);
    void askAssign(const domain::HeldCart &ticket);
    void print(const domain::HeldCart &ticket);

    app::Shop &services_;
    Notifier notifier_;
    ToastService &toasts_;
    QWidget *screen_;
    QPushButton *counter_;
    KeeperFn keeper_;
    ClockFn clock_;
    HeldTicketsDialog *dialog_;
    std::optional<domain::Cashier> user_;
    int count_ = 0;
};

} // namespace tilva::ui
