/*
 * Paints one product as a card from the roles of the model, without keeping anything between
 * cards. The name is laid out down from the top edge, the stock row and the price up from the
 * bottom edge, so the fixed card height has to hold both stacks.
 */
#include "ui/screens/pos/PosProductDelegate.h"

#include "ui/frame/Palette.h"
#include "ui/screens/products/ProductListModel.h"
#include "ui/widgets/CardPainting.h"

#include <QPainter>

namespace tilva::ui {

void PosProductDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                               const QModelIndex &index) const
{
    const bool out = index.data(ProductListModel::OutOfStockRole).toBool();
    const bool low = index.data(ProductListModel::LowStockRole).toBool();
    // A card out of stock does not light up under the mouse, but it still shows the keyboard
    // focus.
    const bool hovered = option.state.testFlag(QStyle::State_MouseOver) && !out;
    const bool focused = option.state.testFlag(QStyle::State_HasFocus);

    // Paired with restore() at the end: the dimming of one card would otherwise carry over to the
    // next.
    painter->save();
    if (out)
        painter->setOpacity(0.5);
    paintCardFrame(painter, option.rect, hovered, focused);

    const QRect inner = option.rect.adjusted(16, 14, -16, -14);
    const QFont nameFont = fontAt(option.font, 14, QFont::DemiBold);
    const QFont priceFont = fontAt(option.font, 18, QFont::Bold);
    const QFont smallFont = fontAt(option.font, 12, QFont::Medium);
    const QFont stockFont = fontAt(option.font, 13, QFont::DemiBold);

    paintWrappedText(painter,
                     QRect(inner.left(), inner.top(), inner.width(), linesHeight(nameFont, 2)),
                     index.data(Qt::DisplayRole).toString(), nameFont, palette::foreground, 2);

    const int stockHeight = linesHeight(stockFont, 1);
    // QRect::bottom() is the last pixel inside, hence the + 1. For a card 124 high at top 0,
    // inner.bottom() is 109, and a row of 16 starts at 94 and ends at 109.
    const QRect stockRow(inner.left(), inner.bottom() - stockHeight + 1, inner.width(),
                         stockHeight);
    const int priceHeight = linesHeight(priceFont, 1);
    const QRect priceRect(inner.left(), stockRow.top() - 6 - priceHeight, inner.width(),
                          priceHeight);
    paintTextLine(painter, priceRect, index.data(ProductListModel::PriceTextRole).toString(),
                  priceFont, palette::emerald700);
    // A stock below 0 says so in red; the whole request for a count is the card's tooltip.
    const bool negative = index.data(ProductListModel::NegativeStockRole).toBool();
    paintTextLine(painter, stockRow,
                  negative ? QStringLiteral("Stock négatif") : QStringLiteral("Stock"), smallFont,
                  negative ? palette::red600 : palette::mutedForeground);
    // Shares its row with the caption and is set to the right. Red for a negative stock wins over
    // the low stock's amber.
    paintTextLine(
        painter, stockRow, index.data(ProductListModel::StockTextRole).toString(), stockFont,
        negative ? palette::red600 : (low ? palette::amber600 : palette::slate700), Qt::AlignRight);
    painter->restore();
}

QSize PosProductDelegate::sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const
{
    // The same constant is given to the grid's setCardHeight(), so both agree on the height.
    return QSize(200, kCardHeight);
}

} // namespace tilva::ui
