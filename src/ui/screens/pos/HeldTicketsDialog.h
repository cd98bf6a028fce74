#pragma once

#include "domain/Cashier.h"
#include "domain/HeldCart.h"
#include "ui/screens/pos/HeldTicketsModel.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;

namespace tilva::ui {

// "Tickets en attente": the list with its search, and what can be done with the chosen
// ticket. Enter resumes it; "Attribuer à…" shows for an administrator only. The screen does
// the work the buttons ask for and gives the list again.
class HeldTicketsDialog final : public QDialog
{
    Q_OBJECT

public:
    explicit HeldTicketsDialog(QWidget *parent = nullptr);

    // The user the buttons are offered to, and the tickets as of `now`; the first one chosen.
    void showTickets(const domain::Cashier &user, std::vector<HeldTicketRow> rows,
                     common::Instant now);
    // The chosen ticket, none when the list is empty.
    const domain::HeldCart *chosen() const;

    QLineEdit *searchField() const { return search_; }
    QTableView *table() const { return table_; }
    HeldTicketsModel *model() const { return model_; }
    QLabel *emptyLabel() const { return empty_; }
    QPushButton *resumeButton() const { return resume_; }
    QPushButton *printButton() const { return print_; }
    QPushButton *deleteButton() const { return delete_; }
    QPushButton *assignButton() const { return assign_; }

signals:
    void resumeRequested(const tilva::domain::HeldCart &ticket);
    void printRequested(const tilva::domain::HeldCart &ticket);
    void deleteRequested(const tilva::domain::HeldCart &ticket);
    void assignRequested(const tilva::domain::HeldCart &ticket);

private:
    void chooseFirst();
    void updateButtons();
    void request(void (HeldTicketsDialog::*signal)(const domain::HeldCart &));

    domain::Cashier user_;
    QLineEdit *search_ = nullptr;
    QTableView *table_ = nullptr;
    HeldTicketsModel *model_ = nullptr;
    QLabel *empty_ = nullptr;
    QPushButton *resume_ = nullptr;
    QPushButton *print_ = nullptr;
    QPushButton *delete_ = nullptr;
    QPushButton *assign_ = nullptr;
};

} // namespace tilva::ui
