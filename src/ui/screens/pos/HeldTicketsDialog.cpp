/*
 * Shows the held tickets and passes on what the user asks for as signals. Rows enter through
 * showTickets and go to the model, then chooseFirst picks a row and settles the buttons; typing in
 * the search ends in that same step. The choice is not stored: chosen() reads it from the table's
 * current row, both for enabling the buttons and for request(), which the four buttons and a
 * double click lead to.
 */
#include "ui/screens/pos/HeldTicketsDialog.h"

#include "ui/frame/Theme.h"
#include "ui/screens/pos/HeldTicketRules.h"

#include <QBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>

namespace tilva::ui {

HeldTicketsDialog::HeldTicketsDialog(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("PosHeldTicketsDialog"));
    setWindowTitle(QStringLiteral("Tickets en attente"));
    setModal(true);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 16, 20, 16);
    layout->setSpacing(10);
    auto *title = new QLabel(QStringLiteral("Tickets en attente"), this);
    setTextRole(title, TextRole::Heading);
    layout->addWidget(title);

    search_ = new QLineEdit(this);
    search_->setPlaceholderText(QStringLiteral("Rechercher un ticket..."));
    search_->setAccessibleName(QStringLiteral("Rechercher un ticket"));
    search_->setClearButtonEnabled(true);
    layout->addWidget(search_);

    model_ = new HeldTicketsModel(this);
    table_ = new QTableView(this);
    table_->setAccessibleName(QStringLiteral("Tickets en attente"));
    table_->setModel(model_);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::SingleSelection);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->verticalHeader()->hide();
    table_->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    // Comes after the call for all sections, which would overwrite it, and after setModel, without
    // which the header has no such section to stretch.
    table_->horizontalHeader()->setSectionResizeMode(HeldTicketsModel::Name, QHeaderView::Stretch);
    layout->addWidget(table_, 1);
    empty_ = new QLabel(QStringLiteral("Aucun ticket en attente"), this);
    empty_->setAlignment(Qt::AlignCenter);
    layout->addWidget(empty_);

    auto *buttons = new QHBoxLayout;
    assign_ = new QPushButton(QStringLiteral("Attribuer à…"), this);
    delete_ = new QPushButton(QStringLiteral("Supprimer"), this);
    print_ = new QPushButton(QStringLiteral("Imprimer"), this);
    resume_ = new QPushButton(QStringLiteral("Reprendre"), this);
    setButtonVariant(assign_, ButtonVariant::Outline);
    setButtonVariant(delete_, ButtonVariant::Destructive);
    setButtonVariant(print_, ButtonVariant::Outline);
    setButtonVariant(resume_, ButtonVariant::Primary);
    // Buttons in a QDialog are auto-default unless told otherwise, and a focused one would take
    // Enter away from resume_.
    for (QPushButton *button : {assign_, delete_, print_})
        button->setAutoDefault(false);
    resume_->setDefault(true);
    buttons->addWidget(assign_);
    buttons->addWidget(delete_);
    buttons->addStretch(1);
    buttons->addWidget(print_);
    buttons->addWidget(resume_);
    layout->addLayout(buttons);

    // Filtering resets the model, which drops the current row, so the first match is chosen again
    // at each change of the text.
    connect(search_, &QLineEdit::textChanged, this, [this](const QString &text) {
        model_->setSearch(text);
        chooseFirst();
    });
    connect(table_, &QTableView::doubleClicked, this,
            [this] { request(&HeldTicketsDialog::resumeRequested); });
    connect(resume_, &QPushButton::clicked, this,
            [this] { request(&HeldTicketsDialog::resumeRequested); });
    connect(print_, &QPushButton::clicked, this,
            [this] { request(&HeldTicketsDialog::printRequested); });
    connect(delete_, &QPushButton::clicked, this,
            [this] { request(&HeldTicketsDialog::deleteRequested); });
    connect(assign_, &QPushButton::clicked, this,
            [this] { request(&HeldTicketsDialog::assignRequested); });
    // Fits the smallest window, 800 × 600.
    resize(740, 460);
}

void HeldTicketsDialog::showTickets(const domain::Cashier &user, std::vector<HeldTicketRow> rows,
                                    common::Instant now)
{
    // Stored before chooseFirst, whose updateButtons judges the rights by user_. The model keeps
    // its search text, so a list given again stays narrowed.
    user_ = user;
    model_->setRows(std::move(rows), now);
    assign_->setVisible(user.isAdmin());
    chooseFirst();
}

void HeldTicketsDialog::chooseFirst()
{
    // Counts the rows left after the search, so the empty label also stands in for the table when
    // nothing matches.
    const bool any = model_->rowCount() > 0;
    table_->setVisible(any);
    empty_->setVisible(!any);
    if (any)
        table_->selectRow(0);
    // Each change of the choice settles what the buttons offer.
    connect(table_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &HeldTicketsDialog::updateButtons, Qt::UniqueConnection);
    // Called directly too, since a model reset clears the current row without a signal and an
    // empty list selects nothing.
    updateButtons();
}

// The pointer leads into the model's rows and lasts until they are set again.
const domain::HeldCart *HeldTicketsDialog::chosen() const
{
    const QModelIndex current = table_->currentIndex();
    return model_->ticketAt(current.isValid() ? current.row() : -1);
}

void HeldTicketsDialog::updateButtons()
{
    const domain::HeldCart *ticket = chosen();
    resume_->setEnabled(ticket);
    print_->setEnabled(ticket);
    delete_->setEnabled(ticket && mayDeleteTicket(user_, *ticket));
    assign_->setEnabled(ticket && user_.isAdmin());
}

// One body for the four requests, told apart by the signal passed in; with no ticket chosen
// nothing is emitted.
void HeldTicketsDialog::request(void (HeldTicketsDialog::*signal)(const domain::HeldCart &))
{
    if (const domain::HeldCart *ticket = chosen()) {
        // Copied: the list may be given again before the receiver is done with it.
        const domain::HeldCart copy = *ticket;
        emit(this->*signal)(copy);
    }
}

} // namespace tilva::ui
