/*
 * Paints a sale of the history as a card and handles the mouse on its share button. sizeHint and
 * paint must agree on the same vertical steps, and paint and editorEvent both take the button's
 * place from shareRect, so what is drawn is what can be clicked. The view reports a click on the
 * button as one on the card too; editorEvent therefore remembers presses and releases on the
 * button, and takeButtonPress lets the receiver of that report tell them apart.
 */
#include "ui/screens/history/SaleCardDelegate.h"

#include "common/Format.h"
#include "ui/frame/DisplayText.h"
#include "ui/frame/Icons.h"
#include "ui/frame/Palette.h"
#include "ui/screens/history/SaleAmounts.h"
#include "ui/screens/history/SaleListModel.h"
#include "ui/widgets/CardPainting.h"
#include "ui/widgets/PaintedButton.h"
#include "ui/widgets/PaymentIcon.h"

#include <QApplication>
#include <QEvent>
#include <QFontDatabase>
#include <QPainter>

namespace tilva::ui {

namespace {

// Sizes in pixels, shared by cardHeight, shareRect and paint; changing a row's height in only one
// of them would misplace or cut off the rest of the card.
constexpr int kPadding = 16;
constexpr int kTopRow = 22;
constexpr int kLine = 20;
constexpr int kGap = 6;
constexpr int kRight = 170;
constexpr int kButtonHeight = 32;

const QString &shareText()
{
    static const QString text = QStringLiteral("Partager");
    return text;
}

void drawIcon(QPainter *painter, Icon icon, const QColor &color, const QPoint &topLeft)
{
    // The pixmap is asked for at the device's pixel ratio, so the 16 × 16 icon stays sharp on
    // dense screens.
    const qreal dpr = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    painter->drawPixmap(QRect(topLeft, QSize(16, 16)), iconPixmap(icon, color, QSize(16, 16), dpr));
}

} // namespace

SaleCardDelegate::SaleCardDelegate(const SaleListModel &model, QObject *parent)
    : QStyledItemDelegate(parent)
    , model_(model)
{}

// Adds up the rows in the order paint draws them. One line gives 32 + 22 + 6 + 20 + 6 + 20 = 106,
// three give 146; a sale without lines gets the height of one.
int SaleCardDelegate::cardHeight(int lines)
{
    return 2 * kPadding + kTopRow + kGap + std::max(lines, 1) * kLine + kGap + kLine;
}

QRect SaleCardDelegate::shareRect(const QRect &rect) const
{
    const QFont font = fontAt(QFont(), 13, QFont::Medium);
    const int width = outlineButtonWidth(narrow_ ? QString() : shareText(), font);
    // QRect::right() is the last pixel inside, hence the + 1: the button's last column falls
    // exactly 16 pixels before the card's. Its top, 50 pixels down, clears the amount, which ends
    // at 44.
    return QRect(rect.right() - kPadding - width + 1, rect.top() + kPadding + 34, width,
                 kButtonHeight);
}

bool SaleCardDelegate::takeButtonPress()
{
    // A double click's second press reaches the view's report before this delegate: a click
    // on the button a moment ago covers it.
    const bool pressed = buttonPressed_
                         || (sinceRelease_.isValid()
                             && sinceRelease_.elapsed() < QApplication::doubleClickInterval());
    // The press is used up by this answer, so it covers one report; the time since the release is
    // left running.
    buttonPressed_ = false;
    return pressed;
}

void SaleCardDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                             const QModelIndex &index) const
{
    // Paired with a restore on both ways out, the placeholder's and the full card's, so that the
    // next card starts from an unchanged painter.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const bool hovered = option.state & QStyle::State_MouseOver;
    paintCardFrame(painter, option.rect, hovered, option.state & QStyle::State_HasFocus);
    const domain::Sale *sale = model_.saleAt(index.row());
    const QRect body = option.rect.adjusted(kPadding, kPadding, -kPadding, -kPadding);
    if (!sale) {
        // Read in the background: grey bars where the texts will come.
        painter->setPen(Qt::NoPen);
        painter->setBrush(palette::slate100);
        painter->drawRoundedRect(QRect(body.left(), body.top() + 4, 160, 14), 4, 4);
        painter->drawRoundedRect(QRect(body.left(), body.top() + kTopRow + kGap + 4, 220, 12), 4,
                                 4);
        painter->drawRoundedRect(QRect(body.right() - 110, body.top() + 4, 110, 16), 4, 4);
        painter->restore();
        return;
    }
    const QFont base = option.font;
    const QFont lineFont = fontAt(base, 13);
    const QFont mutedFont = fontAt(base, 13);
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPixelSize(14);
    mono.setWeight(QFont::DemiBold);

    // Keeps the right-hand 170 pixels for the amount and the button. On a card 600 wide starting
    // at 0, the body ends at 583 and the texts at 413.
    const int textRight = body.right() - kRight;
    int x = body.left();
    int y = body.top();
    drawIcon(painter, Icon::Receipt, palette::emerald600, QPoint(x, y + 3));
    x += 22;
    const QString reference
        = QStringLiteral("#") + QString::fromStdString(common::formatReference(sale->id()));
    painter->setFont(mono);
    painter->setPen(palette::foreground);
    const QFontMetrics monoMetrics(mono);
    // Leaves 130 pixels for the date but never asks for less than 40: on that same card x is 38
    // here, so the reference may take 413 - 38 - 130 = 245.
    const QString shownReference
        = monoMetrics.elidedText(reference, Qt::ElideRight, std::max(40, textRight - x - 130));
    painter->drawText(QRect(x, y, textRight - x, kTopRow), Qt::AlignLeft | Qt::AlignVCenter,
                      shownReference);
    x += monoMetrics.horizontalAdvance(shownReference) + 14;
    // The date is left out when fewer than about 110 pixels remain. After a reference 100 wide, x
    // is 152 and 262 < 413, so it shows.
    if (x + 110 < textRight) {
        drawIcon(painter, Icon::Calendar, palette::mutedForeground, QPoint(x, y + 3));
        x += 22;
        painter->setFont(mutedFont);
        painter->setPen(palette::mutedForeground);
        const QString date = sale->createdAt().hasValue()
                                 ? QString::fromStdString(common::formatDate(*sale->createdAt()))
                                 : QString();
        painter->drawText(QRect(x, y, textRight - x, kTopRow), Qt::AlignLeft | Qt::AlignVCenter,
                          date);
    }
    y += kTopRow + kGap;

    painter->setFont(lineFont);
    painter->setPen(palette::slate700);
    const QFontMetrics lineMetrics(lineFont);
    // One row per item, cut with an ellipsis instead of wrapping: a second row for a long name
    // would break the height given by sizeHint.
    for (const domain::SaleLine &line : sale->items()) {
        const QString text = numberText(line.quantity) + QStringLiteral("x ")
                             + QString::fromStdString(line.productName);
        painter->drawText(QRect(body.left(), y, textRight - body.left(), kLine),
                          Qt::AlignLeft | Qt::AlignVCenter,
                          lineMetrics.elidedText(text, Qt::ElideRight, textRight - body.left()));
        y += kLine;
    }
    y += kGap;

    const std::string method = sale->paymentMethod().valueOr(std::string());
    x = body.left();
    // Without an icon for the method, its text starts at the card's left edge.
    if (const auto icon = paymentIcon(method)) {
        drawIcon(painter, *icon, palette::mutedForeground, QPoint(x, y + 2));
        x += 22;
    }
    painter->setFont(mutedFont);
    painter->setPen(palette::mutedForeground);
    painter->drawText(QRect(x, y, textRight - x, kLine), Qt::AlignLeft | Qt::AlignVCenter,
                      paymentText(method));
    // The sale's own figures never change; its refunds show as a badge beside them.
    if (const std::string_view badge = domain::badgeLabel(model_.badgeAt(index.row()));
        !badge.empty()) {
        // The badge starts 16 pixels after the payment text, whose width is measured in the font
        // it was drawn with. The width below is held at 0 or more for when that text already fills
        // the row.
        x += QFontMetrics(mutedFont).horizontalAdvance(paymentText(method)) + 16;
        painter->setFont(fontAt(base, 13, QFont::DemiBold));
        painter->setPen(palette::red500);
        painter->drawText(QRect(x, y, std::max(0, textRight - x), kLine),
                          Qt::AlignLeft | Qt::AlignVCenter,
                          QString::fromUtf8(badge.data(), static_cast<int>(badge.size())));
    }

    painter->setFont(fontAt(base, 18, QFont::Bold));
    painter->setPen(palette::emerald600);
    painter->drawText(QRect(body.right() - kRight, body.top(), kRight, 28),
                      Qt::AlignRight | Qt::AlignVCenter, moneyText(shownAmount(*sale)));
    // Takes the card's whole rectangle, not body, because shareRect applies the padding itself.
    const QRect share = shareRect(option.rect);
    const bool overButton = share.contains(pointerOverCard(option));
    paintOutlineButton(painter, share, Icon::Share2, narrow_ ? QString() : shareText(),
                       fontAt(base, 13, QFont::Medium), overButton);
    painter->restore();
}

QSize SaleCardDelegate::sizeHint(const QStyleOptionViewItem &, const QModelIndex &index) const
{
    // The number of lines comes from linesAt and not from the sale, which may still be unread.
    // Only the height follows the row; paint uses the width it is given.
    return QSize(600, cardHeight(model_.linesAt(index.row())));
}

bool SaleCardDelegate::editorEvent(QEvent *event, QAbstractItemModel *,
                                   const QStyleOptionViewItem &option, const QModelIndex &index)
{
    if (event->type() != QEvent::MouseButtonPress && event->type() != QEvent::MouseButtonRelease
        && event->type() != QEvent::MouseButtonDblClick)
        return false;
    // Tests the event against the rectangle that paint uses, in the same option.rect.
    const bool onButton = cardButtonAt(event, {shareRect(option.rect)}).has_value();
    if (event->type() == QEvent::MouseButtonPress) {
        // A press elsewhere clears both traces of the button, the flag here and the timer below,
        // so a quick click on a card after sharing is not taken for the button's.
        buttonPressed_ = onButton;
        if (!onButton)
            sinceRelease_.invalidate();
    } else if (event->type() == QEvent::MouseButtonRelease && onButton) {
        // The view has just reported the click as the card's; it is the button's.
        buttonPressed_ = false;
        // Opens the time during which takeButtonPress still answers true, one double-click
        // interval long.
        sinceRelease_.start();
        emit shareClicked(index.row());
    }
    // On the button the event counts as handled, double clicks included, though these neither emit
    // shareClicked nor change the state.
    return onButton;
}

} // namespace tilva::ui
