#include "ui/screens/cashiers/CashierCardDelegate.h"

#include "ui/frame/Icons.h"
#include "ui/frame/Palette.h"
#include "ui/screens/cashiers/CashierListModel.h"
#include "ui/widgets/CardPainting.h"

#include <QEvent>
#include <QPainter>

namespace tilva::ui {

namespace {

constexpr int kPadding = 20;
constexpr int kIcon = 44;
constexpr int kLine = 24;
constexpr int kButtonHeight = 36;

// Icons are rendered at the device's pixel ratio so that they stay sharp on scaled displays. A
// painter without a device counts as ratio 1.
qreal ratioOf(const QPainter *painter)
{
    return painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
}

// Draws the rounded frame first, then centres icon and text as one block: 16 px of icon, an 8 px
// gap and the measured text. With a 60 px text the block is 84 px wide and starts 42 px left of
// the centre.
void paintButton(QPainter *painter, const QRect &rect, Icon icon, const QString &text,
                 const QColor &color, const QColor &borderColor, const QColor &hoverFill,
                 bool hovered, const QFont &font)
{
    painter->save();
    painter->setPen(QPen(borderColor, 1));
    painter->setBrush(hovered ? hoverFill : palette::white);
    // The half pixel inset puts the 1 px border on whole pixels and keeps it inside the rectangle.
    painter->drawRoundedRect(QRectF(rect).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    const QFontMetrics metrics(font);
    const int textWidth = metrics.horizontalAdvance(text);
    const int total = 16 + 8 + textWidth;
    const int x = rect.center().x() - total / 2;
    painter->drawPixmap(QRect(x, rect.center().y() - 7, 16, 16),
                        iconPixmap(icon, color, QSize(16, 16), ratioOf(painter)));
    painter->setFont(font);
    painter->setPen(color);
    // The text starts after the icon and the gap, 16 + 8 = 24 px in. The 2 spare pixels leave room
    // so that rounding does not clip the last letter.
    painter->drawText(QRect(x + 24, rect.top(), textWidth + 2, rect.height()),
                      Qt::AlignLeft | Qt::AlignVCenter, text);
    painter->restore();
}

} // namespace

CashierCardDelegate::CashierCardDelegate(QObject *parent)
    : EditDeleteCardDelegate(parent)
{}

// Splits the padded width in two halves along the bottom edge. For a card of 300 by 272 at (0, 0)
// the body is 260 wide, so each button gets (260 - 8) / 2 = 126 px: Edit spans x 20 to 145, Delete
// 154 to 279, both from y 216. Delete is placed from the right edge, so an odd width only widens
// the gap.
QRect CashierCardDelegate::buttonRect(const QRect &rect, Button button)
{
    const QRect body = rect.adjusted(kPadding, kPadding, -kPadding, -kPadding);
    const int gap = 8;
    const int width = (body.width() - gap) / 2;
    // QRect::bottom() is the last row inside the rectangle, hence the + 1 here and in the width
    // sums.
    const int top = body.bottom() - kButtonHeight + 1;
    return button == Button::Edit ? QRect(body.left(), top, width, kButtonHeight)
                                  : QRect(body.right() - width + 1, top, width, kButtonHeight);
}

void CashierCardDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                const QModelIndex &index) const
{
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    paintCardFrame(painter, option.rect, false, option.state.testFlag(QStyle::State_HasFocus));
    const QRect body = option.rect.adjusted(kPadding, kPadding, -kPadding, -kPadding);
    const qreal dpr = ratioOf(painter);

    const QRect iconBox(body.left(), body.top(), kIcon, kIcon);
    painter->setPen(Qt::NoPen);
    painter->setBrush(palette::emerald100);
    painter->drawEllipse(QRectF(iconBox));
    painter->drawPixmap(QRect(iconBox.center() - QPoint(11, 11), QSize(22, 22)),
                        iconPixmap(Icon::Users, palette::emerald700, QSize(22, 22), dpr));

    const QFont nameFont = fontAt(option.font, 17, QFont::DemiBold);
    const QRect nameRect(iconBox.right() + 13, body.top(), body.right() - iconBox.right() - 12,
                         kIcon);
    painter->setFont(nameFont);
    painter->setPen(palette::foreground);
    painter->drawText(nameRect, Qt::AlignLeft | Qt::AlignVCenter,
                      QFontMetrics(nameFont).elidedText(index.data(Qt::DisplayRole).toString(),
                                                        Qt::ElideRight, nameRect.width()));

    int y = iconBox.bottom() + 15;
    const QFont captionFont = fontAt(option.font, 13, QFont::Medium);
    painter->setFont(captionFont);
    painter->setPen(palette::mutedForeground);
    painter->drawText(QRect(body.left(), y, body.width(), 20), Qt::AlignLeft | Qt::AlignVCenter,
                      QStringLiteral("Permissions:"));
    y += 24;

    const struct
    {
        const char *label;
        int role;
    } lines[] = {
        {"Gérer les produits", CashierListModel::CanManageProductsRole},
        {"Modifier les prix", CashierListModel::CanEditPricesRole},
        {"Annuler et rembourser les ventes", CashierListModel::CanDeleteSalesRole},
        {"Données financières", CashierListModel::FinancialRole},
    };
    const QFont lineFont = fontAt(option.font, 14);
    for (const auto &line : lines) {
        const bool on = index.data(line.role).toBool();
        painter->setPen(Qt::NoPen);
        painter->setBrush(on ? palette::emerald500 : palette::slate300);
        painter->drawEllipse(QRectF(body.left(), y + kLine / 2.0 - 4, 8, 8));
        painter->setFont(lineFont);
        painter->setPen(on ? palette::foreground : palette::mutedForeground);
        painter->drawText(QRect(body.left() + 16, y, body.width() - 16, kLine),
                          Qt::AlignLeft | Qt::AlignVCenter, QString::fromUtf8(line.label));
        y += kLine;
    }

    const QPoint pointer = pointerOverCard(option);
    const QFont buttonFont = fontAt(option.font, 14, QFont::Medium);
    const QRect edit = buttonRect(option.rect, Button::Edit);
    const QRect remove = buttonRect(option.rect, Button::Delete);
    paintButton(painter, edit, Icon::Pencil, QStringLiteral("Modifier"), palette::slate700,
                palette::border, palette::slate100, edit.contains(pointer), buttonFont);
    paintButton(painter, remove, Icon::Trash2, QStringLiteral("Supprimer"), palette::red600,
                palette::red100, palette::red50, remove.contains(pointer), buttonFont);
    painter->restore();
}

QSize CashierCardDelegate::sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const
{
    return QSize(300, kCardHeight);
}

bool CashierCardDelegate::editorEvent(QEvent *event, QAbstractItemModel *,
                                      const QStyleOptionViewItem &option, const QModelIndex &index)
{
    return takeButtonEvent(event, buttonRect(option.rect, Button::Edit),
                           buttonRect(option.rect, Button::Delete), index.row());
}

} // namespace tilva::ui
