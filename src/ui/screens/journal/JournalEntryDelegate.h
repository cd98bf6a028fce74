#pragma once

#include <QStyledItemDelegate>

namespace tilva::ui {

// One entry of the journal on three lines: when, where and who; what; why, with the amount on
// the right where there is one. Every row has the same height.
class JournalEntryDelegate final : public QStyledItemDelegate
{
    Q_OBJECT

public:
    static constexpr int kRowHeight = 84;

    explicit JournalEntryDelegate(QObject *parent = nullptr);

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};

} // namespace tilva::ui
