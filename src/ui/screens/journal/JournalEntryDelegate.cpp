/*
 * Paints one journal entry as a rounded card, using the strings the model returns under its own
 * roles. The amount is measured and drawn first, because its width decides how much room the text
 * lines have. Those lines are then stacked from the top, each cut with an ellipsis where it would
 * run over. The row height is a constant that never depends on the content, so a longer entry is
 * elided instead of growing its row.
 */
#include "ui/screens/journal/JournalEntryDelegate.h"

#include "ui/frame/Palette.h"
#include "ui/screens/journal/JournalListModel.h"

#include <QFontMetrics>
#include <QPainter>

namespace tilva::ui {

namespace {

constexpr int kPadding = 14;
constexpr int kGap = 6;

} // namespace

JournalEntryDelegate::JournalEntryDelegate(QObject *parent)
    : QStyledItemDelegate(parent)
{}

QSize JournalEntryDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const
{
    return {option.rect.width(), kRowHeight};
}

void JournalEntryDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                 const QModelIndex &index) const
{
    // The view paints its rows with the same painter, so the pen, brush, font and render hint set
    // here are put back by restore() at the end.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    // Three pixels come off the top and the bottom, which leaves a gap of 6 between two cards: a
    // row of 84 holds a card of 78.
    const QRect card = option.rect.adjusted(0, 3, 0, -3);
    const bool selected = option.state.testFlag(QStyle::State_Selected);
    const bool focused = option.state.testFlag(QStyle::State_HasFocus);
    painter->setPen(QPen(focused ? palette::emerald600 : palette::slate200, focused ? 2 : 1));
    painter->setBrush(selected ? palette::slate50 : palette::white);
    // The half-pixel inset centres a 1-pixel outline on whole pixels; without it antialiasing
    // would smear the line over two.
    painter->drawRoundedRect(QRectF(card).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);

    const QRect body = card.adjusted(kPadding, 8, -kPadding, -8);
    QFont small = option.font;
    small.setPixelSize(12);
    QFont strong = option.font;
    strong.setPixelSize(14);
    strong.setWeight(QFont::DemiBold);
    const int smallHeight = QFontMetrics(small).height();
    const int strongHeight = QFontMetrics(strong).height();

    const QString amount = index.data(JournalListModel::AmountRole).toString();
    // Stays 0 for an entry without an amount, whose lines then take the full width of the body.
    int amountWidth = 0;
    if (!amount.isEmpty()) {
        amountWidth = QFontMetrics(strong).horizontalAdvance(amount) + kGap * 2;
        painter->setFont(strong);
        painter->setPen(palette::slate900);
        painter->drawText(body, Qt::AlignRight | Qt::AlignVCenter, amount);
    }
    const int width = body.width() - amountWidth;
    int top = body.top();
    // Captures top by reference and moves it down after drawing, so the order of the calls is the
    // order on the card.
    const auto line = [&](const QString &text, const QFont &font, int height, const QColor &color) {
        painter->setFont(font);
        painter->setPen(color);
        const QString shown = QFontMetrics(font).elidedText(text, Qt::ElideRight, width);
        painter->drawText(QRect(body.left(), top, width, height), Qt::AlignLeft | Qt::AlignVCenter,
                          shown);
        top += height + 2;
    };
    line(index.data(JournalListModel::HeaderRole).toString(), small, smallHeight,
         palette::slate500);
    line(index.data(JournalListModel::WhatRole).toString(), strong, strongHeight,
         palette::slate900);
    const QString reason = index.data(JournalListModel::ReasonRole).toString();
    if (!reason.isEmpty())
        line(QStringLiteral("Motif : ") + reason, small, smallHeight, palette::slate600);
    painter->restore();
}

} // namespace tilva::ui
