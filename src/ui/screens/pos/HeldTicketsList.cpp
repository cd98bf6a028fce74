/*
 * Runs the held ticket list of the till: it reads tickets, fills the dialog and the heading's
 * count, and answers the dialog's signals. Ticket reads and writes are handed to the keeper as two
 * callables: the first does the repository work with copies of what it needs, the second gets the
 * outcome and reports a failure or updates the widgets. The user can change while work is waiting,
 * so user_ is tested again before a result is shown. A finished deletion or assignment leads to
 * list(), which refreshes both dialog and heading.
 */
#include "ui/screens/pos/HeldTicketsList.h"

#include "app/Shop.h"
#include "common/Logger.h"
#include "documents/HeldTicketText.h"
#include "documents/ReceiptLayout.h"
#include "ui/printing/PrintJob.h"
#include "ui/screens/pos/CartKeeper.h"
#include "ui/screens/pos/HeldTicketRules.h"
#include "ui/screens/pos/HeldTicketsDialog.h"
#include "ui/widgets/ConfirmDialog.h"
#include "ui/widgets/DialogFocus.h"

#include <QInputDialog>
#include <QLineEdit>
#include <QPushButton>

#include <map>
#include <memory>

namespace tilva::ui {

namespace {

QString ticketNameOf(const domain::HeldCart &ticket)
{
    return QString::fromStdString(ticket.name);
}

} // namespace

// The screen is the parent of both this object and the dialog, so it deletes them. Services and
// toasts are kept as references and have to outlive this object.
HeldTicketsList::HeldTicketsList(app::Shop &services, ToastService &toasts, QWidget *screen,
                                 QPushButton *counter, KeeperFn keeper, ClockFn clock)
    : QObject(screen)
    , services_(services)
    , notifier_(toasts)
    , toasts_(toasts)
    , screen_(screen)
    , counter_(counter)
    , keeper_(std::move(keeper))
    , clock_(std::move(clock))
    , dialog_(new HeldTicketsDialog(screen))
{
    connect(counter_, &QPushButton::clicked, this, &HeldTicketsList::open);
    connect(dialog_, &HeldTicketsDialog::resumeRequested, this, &HeldTicketsList::resumeRequested);
    connect(dialog_, &HeldTicketsDialog::printRequested, this, &HeldTicketsList::print);
    connect(dialog_, &HeldTicketsDialog::deleteRequested, this, &HeldTicketsList::askDelete);
    connect(dialog_, &HeldTicketsDialog::assignRequested, this, &HeldTicketsList::askAssign);
}

void HeldTicketsList::setUser(const std::optional<domain::Cashier> &user)
{
    user_ = user;
    if (user_)
        count();
}

void HeldTicketsList::open()
{
    if (!user_)
        return;
    // Clearing refilters the rows already in the dialog through textChanged; those read next are
    // then filtered by an empty search.
    dialog_->searchField()->clear();
    list();
}

void HeldTicketsList::list()
{
    if (!user_)
        return;
    // Copied, since user_ may be replaced or emptied before the work runs.
    const domain::Cashier user = *user_;
    keeper_().after(
        this,
        [carts = services_.heldCartRepository(), cashiers = services_.cashierRepository(), user] {
            const std::vector<domain::HeldCart> tickets = carts->listHeld(listedOwner(user));
            std::map<std::string, QString> names;
            for (const domain::Cashier &cashier :
                 cashiers->findByBusinessId(user.businessId.valueOr(std::string())))
                names[cashier.id] = QString::fromStdString(cashier.username.valueOr(""));
            // The user's own name is set last, so their tickets have it even when the business's
            // accounts don't include them.
            names[user.id] = QString::fromStdString(user.username.valueOr(""));
            // A ticket whose owner is in neither source gets an empty name.
            std::vector<HeldTicketRow> rows;
            for (const domain::HeldCart &ticket : tickets)
                rows.push_back(
                    {ticket, names.contains(ticket.userId) ? names[ticket.userId] : QString()});
            return rows;
        },
        [this](Background::Guarded<std::vector<HeldTicketRow>> outcome) {
            // Nobody may be logged in by the time the read ends; the dialog and the heading are
            // then left alone.
            if (!user_)
                return;
            if (!outcome.value) {
                common::logger().error("[POS] Erreur lecture tickets en attente:",
                                       outcome.error.value_or("(not an error)"));
                notifier_.error(QStringLiteral("Erreur"),
                                QStringLiteral("Impossible de charger les tickets en attente"));
                return;
            }
            // Counts the tickets read, before the dialog's search: 12 read and 3 matching still
            // give "(12)". Taken before the rows are moved into the dialog.
            count_ = static_cast<int>(outcome.value->size());
            counter_->setText(QStringLiteral("Tickets en attente (%1)").arg(count_));
            dialog_->showTickets(*user_, std::move(*outcome.value), clock_());
            // A dialog already open keeps its focus and its search, as after a deletion; only a
            // closed one is opened with the cursor in the search.
            if (!dialog_->isVisible()) {
                dialog_->open();
                dialog_->searchField()->setFocus(Qt::OtherFocusReason);
            }
            emit read();
        });
}

void HeldTicketsList::count()
{
    if (!user_)
        return;
    const std::string userId = user_->id;
    keeper_().after(
        this,
        [carts = services_.heldCartRepository(), owner = listedOwner(*user_)] {
            return static_cast<int>(carts->listHeld(owner).size());
        },
        [this, userId](Background::Guarded<int> outcome) {
            // A count asked for one user and finished after another has logged in is dropped;
            // setUser has asked for the new user's own count.
            if (!user_ || user_->id != userId)
                return;
            // A failed count is logged without a notification, and the heading keeps its last
            // number.
            if (!outcome.value) {
                common::logger().error("[POS] Erreur lecture tickets en attente:",
                                       outcome.error.value_or("(not an error)"));
                return;
            }
            count_ = *outcome.value;
            counter_->setText(QStringLiteral("Tickets en attente (%1)").arg(count_));
            emit read();
        });
}

void HeldTicketsList::askDelete(const domain::HeldCart &ticket)
{
    // Tested here as well as for the button, because user_ may no longer be the user the dialog
    // was filled for.
    if (!user_ || !mayDeleteTicket(*user_, ticket))
        return;
    auto *box = new ConfirmDialog(
        QStringLiteral("Supprimer"),
        QStringLiteral("Supprimer le ticket « %1 » ? Cette action ne peut pas être annulée.")
            .arg(ticketNameOf(ticket)),
        dialog_);
    box->setObjectName(QStringLiteral("PosDeleteTicketConfirm"));
    // open() returns at once, so the box has to live past this function; it deletes itself when
    // closed.
    box->setAttribute(Qt::WA_DeleteOnClose);
    connect(box, &QDialog::finished, this, [this, ticket](int result) {
        if (result == QDialog::Accepted)
            remove(ticket);
    });
    box->open();
}

void HeldTicketsList::remove(const domain::HeldCart &ticket)
{
    if (!user_)
        return;
    keeper_().after(
        this,
        [carts = services_.heldCartRepository(), id = ticket.id, by = user_->id] {
            // The second argument is the user who deletes, who for an administrator may not be the
            // ticket's owner.
            return carts->remove(id, by, "Supprimé de la liste des tickets en attente");
        },
        [this, ticket](Background::Guarded<bool> outcome) {
            if (!outcome.value) {
                common::logger().error("[POS] Erreur suppression ticket:",
                                       outcome.error.value_or("(not an error)"));
                notifier_.error(QStringLiteral("Erreur"),
                                QStringLiteral("Impossible de supprimer le ticket"));
                return;
            }
            emit deleted(ticket);
            notifier_.success(QStringLiteral("Ticket supprimé"), ticketNameOf(ticket));
            list();
        });
}

void HeldTicketsList::askAssign(const domain::HeldCart &ticket)
{
    if (!user_ || !user_->isAdmin())
        return;
    keeper_().after(
        this,
        [cashiers = services_.cashierRepository(),
         businessId = user_->businessId.valueOr(std::string())] {
            return cashiers->findByBusinessId(businessId);
        },
        [this, ticket](Background::Guarded<std::vector<domain::Cashier>> outcome) {
            if (!outcome.value || !user_) {
                notifier_.error(QStringLiteral("Erreur"),
                                QStringLiteral("Impossible de charger les utilisateurs"));
                return;
            }
            // Shared with the accepted handler, which runs after this callable has ended.
            auto users = std::make_shared<std::vector<domain::Cashier>>(std::move(*outcome.value));
            QStringList names;
            for (const domain::Cashier &cashier : *users)
                names << QString::fromStdString(cashier.username.valueOr(""));
            auto *choice = new QInputDialog(dialog_);
            choice->setObjectName(QStringLiteral("PosAssignTicketDialog"));
            choice->setAttribute(Qt::WA_DeleteOnClose);
            choice->setWindowTitle(QStringLiteral("Attribuer à…"));
            choice->setLabelText(QStringLiteral("Utilisateur"));
            choice->setComboBoxItems(names);
            choice->setOkButtonText(QStringLiteral("OK"));
            choice->setCancelButtonText(QStringLiteral("Annuler"));
            connect(choice, &QInputDialog::accepted, this, [this, choice, users, ticket] {
                // The entries were added in the order of users, with an empty one for a user
                // without a username, so a position in one fits the other: index 1 stands for
                // (*users)[1]. A text not among the entries gives -1 and assigns nothing.
                const int index = choice->comboBoxItems().indexOf(choice->textValue());
                if (index < 0 || index >= static_cast<int>(users->size()))
                    return;
                const std::string userId = (*users)[static_cast<std::size_t>(index)].id;
                keeper_().after(
                    this,
                    [carts = services_.heldCartRepository(), id = ticket.id, userId] {
                        return carts->assign(id, userId);
                    },
                    [this](Background::Guarded<bool> assigned) {
                        if (!assigned.value)
                            notifier_.error(QStringLiteral("Erreur"),
                                            QStringLiteral("Impossible d'attribuer le ticket"));
                        // Runs after a failure too, so the dialog shows what is stored.
                        list();
                    });
            });
            choice->open();
        });
}

void HeldTicketsList::print(const domain::HeldCart &ticket)
{
    // An empty id stands for no user; no business is then looked up and the text is made without
    // one.
    const std::string userId = user_ ? user_->id : std::string();
    // Fetched here so that the callable making the text uses neither this nor services_.
    auto getBusiness = services_.getBusiness();
    printing::PrintJob::start(
        screen_, toasts_, services_.localStorage(),
        [ticket, userId, getBusiness] {
            return documents::textLines(documents::heldTicketText(
                ticket, userId.empty() ? std::nullopt : getBusiness->execute(userId)));
        },
        QStringLiteral("Ticket imprimé"), std::nullopt,
        [this](const std::optional<std::string> &error) { emit printFinished(!error); });
}

} // namespace tilva::ui
