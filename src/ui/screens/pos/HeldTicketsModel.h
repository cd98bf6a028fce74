#pragma once

#include "common/Time.h"
#include "domain/HeldCart.h"

#include <QAbstractTableModel>
#include <QString>

#include <vector>

namespace tilva::ui {

// One held ticket of the list, with the name of the user it belongs to.
struct HeldTicketRow
{
    domain::HeldCart ticket;
    QString userName;
};

// The held tickets of the list, newest first as given, narrowed by the search: "Nom", "Note",
// "Articles", "Total", "Depuis" (the age, with "Ancien" in amber after a week), "Caissier".
class HeldTicketsModel final : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum Column { Name, Note, Articles, Total, Age, User, ColumnCount };

    explicit HeldTicketsModel(QObject *parent = nullptr);

    // The ages are told as of `now`.
    void setRows(std::vector<HeldTicketRow> rows, common::Instant now);
    void setSearch(const QString &query);
    const domain::HeldCart *ticketAt(int row) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    void refilter();

    std::vector<HeldTicketRow> rows_;
    std::vector<const HeldTicketRow *> shown_;
    QString query_;
    common::Instant now_{};
};

} // namespace tilva::ui
