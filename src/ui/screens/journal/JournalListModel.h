#pragma once

#include "domain/JournalEntry.h"

#include <QAbstractListModel>

#include <vector>

namespace tilva::ui {

// The journal's entries as the screen lists them, newest first. The display text is the whole
// line, as a screen reader reads it; the delegate draws its parts.
class JournalListModel final : public QAbstractListModel
{
    Q_OBJECT

public:
    enum Role {
        // "05/01/2026 09:07 • C1 • awa"
        HeaderRole = Qt::UserRole + 1,
        // "Ajustement de stock — Riz : +5"
        WhatRole,
        // The reason given, or empty.
        ReasonRole,
        // The amount through formatCurrency, or empty when the record has none.
        AmountRole,
    };

    explicit JournalListModel(QObject *parent = nullptr);

    void setEntries(std::vector<domain::JournalEntry> entries);
    const std::vector<domain::JournalEntry> &entries() const { return entries_; }

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;

private:
    std::vector<domain::JournalEntry> entries_;
};

} // namespace tilva::ui
