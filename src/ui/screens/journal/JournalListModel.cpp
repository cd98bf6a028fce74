/*
 * Holds the journal entries in memory and turns each into display strings when a view asks for
 * them. The delegate takes the parts through the custom roles, while the display and accessible
 * roles join the same parts into one line, so what is drawn and what is read aloud come from the
 * same helpers. The entries are replaced as a whole and keep the order in which they were given;
 * nothing is sorted here.
 */
#include "ui/screens/journal/JournalListModel.h"

#include "common/Format.h"
#include "ui/frame/DisplayText.h"

#include <QStringList>

namespace tilva::ui {

namespace {

QString headerOf(const domain::JournalEntry &entry)
{
    QStringList parts{QString::fromStdString(common::formatDate(entry.at))};
    parts << (entry.tillCode.empty() ? QStringLiteral("Caisse inconnue")
                                     : QString::fromStdString(entry.tillCode));
    // With no name stored, the id decides: no id either means that no user acted, while an id
    // without a name is a user who can't be named.
    if (!entry.userName.empty())
        parts << QString::fromStdString(entry.userName);
    else if (entry.cashierId.empty())
        parts << QStringLiteral("Système");
    else
        parts << QStringLiteral("Utilisateur inconnu");
    // Whether an approval is shown depends on the approver's id alone; a missing name only changes
    // the wording.
    if (!entry.approvedBy.empty())
        parts << QStringLiteral("autorisé par ")
                     + (entry.approverName.empty() ? QStringLiteral("un administrateur inconnu")
                                                   : QString::fromStdString(entry.approverName));
    return parts.join(QStringLiteral(" • "));
}

QString whatOf(const domain::JournalEntry &entry)
{
    QString text = QString::fromStdString(entry.title);
    if (!entry.detail.empty())
        text += QStringLiteral(" — ") + QString::fromStdString(entry.detail);
    return text;
}

} // namespace

JournalListModel::JournalListModel(QObject *parent)
    : QAbstractListModel(parent)
{}

void JournalListModel::setEntries(std::vector<domain::JournalEntry> entries)
{
    // The reset makes attached views drop their indexes and selection, since rows of the old list
    // mean nothing in the new one.
    beginResetModel();
    entries_ = std::move(entries);
    endResetModel();
}

int JournalListModel::rowCount(const QModelIndex &parent) const
{
    // A flat list: a valid parent is an entry, and entries have no children.
    return parent.isValid() ? 0 : static_cast<int>(entries_.size());
}

QVariant JournalListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= rowCount())
        return {};
    const domain::JournalEntry &entry = entries_[static_cast<std::size_t>(index.row())];
    // The test is on presence, not on value, so a recorded amount of zero is still formatted.
    const QString amount = entry.amount ? moneyText(*entry.amount) : QString();
    const QString reason = QString::fromStdString(entry.reason);
    switch (role) {
    case HeaderRole:
        return headerOf(entry);
    case WhatRole:
        return whatOf(entry);
    case ReasonRole:
        return reason;
    case AmountRole:
        return amount;
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole: {
        QStringList parts{headerOf(entry), whatOf(entry)};
        // Empty parts are skipped so that no separator is left dangling: without amount or reason
        // the line is just the header, " • " and what was done.
        if (!amount.isEmpty())
            parts << amount;
        if (!reason.isEmpty())
            parts << QStringLiteral("Motif : ") + reason;
        return parts.join(QStringLiteral(" • "));
    }
    default:
        return {};
    }
}

} // namespace tilva::ui
