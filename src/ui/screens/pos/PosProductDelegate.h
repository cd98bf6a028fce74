#pragma once

#include <QStyledItemDelegate>

namespace tilva::ui {

// A product card of the point of sale: the name on at most two lines, the price, and "Stock"
// with its figure, orange at 10 or less; the whole card dimmed at 0 or less.
class PosProductDelegate final : public QStyledItemDelegate
{
    Q_OBJECT

public:
    static constexpr int kCardHeight = 124;

    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};

} // namespace tilva::ui
