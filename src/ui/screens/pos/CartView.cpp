/*
 * Draws each cart line as a card with its own buttons and turns mouse and keyboard input into
 * requests that carry a row number; the cart itself is not touched here. layoutOf() places the
 * parts of a card for both painting and hit testing, so a button reacts exactly where it is drawn.
 * Clicks reach the delegate's editorEvent(), whose signal goes to CartView::trigger(), where the
 * keys arrive as well. The card's width picks one of two layouts, and the card height has to be
 * switched along with it.
 */
#include "ui/screens/pos/CartView.h"

#include "ui/frame/Icons.h"
#include "ui/frame/Palette.h"
#include "ui/screens/pos/CartModel.h"
#include "ui/widgets/CardPainting.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace tilva::ui {

namespace {

constexpr int kPadding = 12;
constexpr int kQuantityWidth = 40;
constexpr int kAmountsWidth = 128;

QRect innerRect(const QRect &rect)
{
    return rect.adjusted(kPadding, kPadding, -kPadding, -kPadding);
}

// The parts of a line drawn in a rectangle.
struct LineLayout
{
    QRect name;
    QRect remove;
    QRect minus;
    QRect quantity;
    QRect plus;
    // "{unit price} × {quantity}" over the subtotal.
    QRect amounts;
};

// Computes the places from the card's rectangle alone, with nothing stored, so painting, clicks
// and the cursor agree as long as they pass the same rectangle.
LineLayout layoutOf(const QRect &rect)
{
    const QRect inner = innerRect(rect);
    const int size = CartLineDelegate::kButtonSize;
    LineLayout l;
    if (CartLineDelegate::isWide(rect)) {
        // center() rounds down on an even height, which the + 1 makes up for. With an inner area
        // from 12 to 51 the centre is 31, and a button of 32 would start at 16, leaving 4 above
        // and 4 below.
        const int middle = inner.center().y() - size / 2 + 1;
        // Placed from the right edge inwards, each part from the one before, so the name gets the
        // width that remains. QRect::right() is the last pixel inside, hence the + 1: in a card
        // 400 wide starting at 0 the inner area ends at 387, and so does the button.
        l.remove = QRect(inner.right() - size + 1, middle, size, size);
        l.amounts = QRect(l.remove.left() - 12 - kAmountsWidth, inner.top(), kAmountsWidth,
                          inner.height());
        l.plus = QRect(l.amounts.left() - 16 - size, middle, size, size);
        l.quantity = QRect(l.plus.left() - kQuantityWidth, middle, kQuantityWidth, size);
        l.minus = QRect(l.quantity.left() - size, middle, size, size);
        l.name
            = QRect(inner.left(), inner.top(), l.minus.left() - 16 - inner.left(), inner.height());
    } else {
        // The bin sits 4 pixels up into the padding, beside the top of the name.
        l.remove = QRect(inner.right() - size + 1, inner.top() - 4, size, size);
        l.name = QRect(inner.left(), inner.top(), l.remove.left() - 8 - inner.left(), 40);
        const int bottom = inner.bottom() - size + 1;
        // The quantity controls run along the foot from the left, touching each other, since
        // right() + 1 is the first free pixel.
        l.minus = QRect(inner.left(), bottom, size, size);
        l.quantity = QRect(l.minus.right() + 1, bottom, kQuantityWidth, size);
        l.plus = QRect(l.quantity.right() + 1, bottom, size, size);
        // Takes the rest of the row: starting 12 after the plus button's last pixel with 11 less
        // in width makes it end exactly at the inner right edge. It begins 8 above the buttons to
        // give its two texts more height, and ends level with them.
        l.amounts
            = QRect(l.plus.right() + 12, bottom - 8, inner.right() - l.plus.right() - 11, size + 8);
    }
    return l;
}

// A style option carries no pointer position, so the cursor is asked for and mapped to the
// viewport, whose coordinates the card rectangles use. (-1, -1) stands for no pointer.
QPoint pointerIn(const QStyleOptionViewItem &option)
{
    if (const auto *view = qobject_cast<const QAbstractItemView *>(option.widget))
        return view->viewport()->mapFromGlobal(QCursor::pos());
    return {-1, -1};
}

void paintRoundButton(QPainter *painter, const QRect &rect, Icon icon, bool hovered,
                      bool destructive)
{
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    // Half a pixel inwards, so that the 1 pixel outline falls on whole pixels instead of blurring
    // over two.
    const QRectF body = QRectF(rect).adjusted(0.5, 0.5, -0.5, -0.5);
    if (destructive) {
        painter->setBrush(hovered ? QBrush(palette::red50) : QBrush(Qt::NoBrush));
        painter->setPen(Qt::NoPen);
    } else {
        painter->setBrush(hovered ? palette::slate100 : palette::white);
        painter->setPen(QPen(hovered ? palette::slate300 : palette::slate200, 1));
    }
    painter->drawRoundedRect(body, 8, 8);
    const QColor color = destructive ? palette::red600 : palette::slate700;
    // The icon is requested for the pixel ratio of the device being painted on, or 1 without a
    // device.
    const qreal dpr = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    // The centre of an even-sized button is rounded down, so 7 rather than 8 is taken off: for a
    // button from 0 to 31 it is 15, and the icon covers 8 to 23, with 8 free on both sides.
    painter->drawPixmap(QRect(rect.center() - QPoint(7, 7), QSize(16, 16)),
                        iconPixmap(icon, color, QSize(16, 16), dpr));
    painter->restore();
}

} // namespace

QRect CartLineDelegate::buttonRect(const QRect &rect, Button button)
{
    const LineLayout l = layoutOf(rect);
    switch (button) {
    case Button::Remove:
        return l.remove;
    case Button::Decrease:
        return l.minus;
    case Button::Increase:
        return l.plus;
    }
    return {};
}

void CartLineDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                             const QModelIndex &index) const
{
    // Pen, font and render hints are put back at the end, so the next card starts from a clean
    // painter.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(option.rect).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
    painter->fillPath(path, palette::slate50);
    // The current row is marked by its outline alone, thicker and in another colour.
    const bool focused = option.state.testFlag(QStyle::State_HasFocus);
    painter->setPen(QPen(focused ? palette::emerald500 : palette::slate200, focused ? 2 : 1));
    painter->drawPath(path);

    // The same rectangle editorEvent() receives for its hit test, so the picture and the clickable
    // areas match.
    const LineLayout l = layoutOf(option.rect);
    const QPoint pointer
        = option.state.testFlag(QStyle::State_MouseOver) ? pointerIn(option) : QPoint(-1, -1);
    const QFont nameFont = fontAt(option.font, 14, QFont::DemiBold);
    const QString name = index.data(Qt::DisplayRole).toString();
    if (isWide(option.rect)) {
        // Centred on the row, like the buttons beside it.
        const int lines = QFontMetrics(nameFont).horizontalAdvance(name) > l.name.width() ? 2 : 1;
        // A name wider than its box is counted as two lines, which gives the height to centre.
        const int height = linesHeight(nameFont, lines);
        paintWrappedText(
            painter,
            QRect(l.name.left(), l.name.center().y() - height / 2 + 1, l.name.width(), height),
            name, nameFont, palette::foreground, 2);
    } else {
        paintWrappedText(painter, l.name, name, nameFont, palette::foreground, 2);
    }
    paintRoundButton(painter, l.remove, Icon::Trash2, l.remove.contains(pointer), true);
    paintRoundButton(painter, l.minus, Icon::Minus, l.minus.contains(pointer), false);
    paintRoundButton(painter, l.plus, Icon::Plus, l.plus.contains(pointer), false);
    painter->setFont(fontAt(option.font, 15, QFont::DemiBold));
    painter->setPen(palette::foreground);
    painter->drawText(l.quantity, Qt::AlignCenter,
                      index.data(CartModel::QuantityTextRole).toString());

    const QFont unitFont = fontAt(option.font, 12);
    const QFont subtotalFont = fontAt(option.font, 15, QFont::Bold);
    // The two texts are centred as one block. With heights of 18 and 22 around a centre of 50, the
    // block starts at 30, the unit line fills 30 to 47 and the subtotal 48 to 69.
    const int subtotalHeight = linesHeight(subtotalFont, 1);
    const int unitHeight = linesHeight(unitFont, 1);
    const int top = l.amounts.center().y() - (subtotalHeight + unitHeight) / 2;
    const QRect unitRect(l.amounts.left(), top, l.amounts.width(), unitHeight);
    const QRect subtotalRect(l.amounts.left(), top + unitHeight, l.amounts.width(), subtotalHeight);
    painter->setFont(unitFont);
    painter->setPen(palette::mutedForeground);
    // Shortened at the left when too long, so that the quantity at the end stays readable.
    painter->drawText(
        unitRect, Qt::AlignRight | Qt::AlignVCenter,
        QFontMetrics(unitFont).elidedText(index.data(CartModel::UnitLineRole).toString(),
                                          Qt::ElideLeft, unitRect.width()));
    painter->setFont(subtotalFont);
    painter->setPen(palette::emerald700);
    painter->drawText(subtotalRect, Qt::AlignRight | Qt::AlignVCenter,
                      index.data(CartModel::SubtotalTextRole).toString());
    // A held price the catalogue has changed since: the new one, along the line's foot.
    if (const QString current = index.data(CartModel::CurrentPriceRole).toString();
        !current.isEmpty()) {
        const QFont noteFont = fontAt(option.font, 11, QFont::DemiBold);
        const int noteHeight = linesHeight(noteFont, 1);
        painter->setFont(noteFont);
        painter->setPen(palette::amber600);
        painter->drawText(
            QRect(l.name.left(), option.rect.bottom() - noteHeight - 2, l.name.width(), noteHeight),
            Qt::AlignLeft | Qt::AlignVCenter, current);
    }
    painter->restore();
}

QSize CartLineDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const
{
    // Uses the same width test as layoutOf(); a height from the other layout would not suit the
    // parts placed in it.
    return QSize(option.rect.width(), isWide(option.rect) ? kWideLineHeight : kLineHeight);
}

bool CartLineDelegate::editorEvent(QEvent *event, QAbstractItemModel *,
                                   const QStyleOptionViewItem &option, const QModelIndex &index)
{
    // Events for which no left button event comes back are declined, as are those beside the
    // buttons further down.
    const QMouseEvent *mouse = leftButtonEvent(event);
    if (!mouse)
        return false;
    const std::optional<Button> button = buttonAt(option.rect, mouse->position().toPoint());
    if (!button)
        return false;
    // The release of a click, and the second press of a double click, each press the button
    // once, as the two clicks of a double click do in a browser.
    if (event->type() != QEvent::MouseButtonPress)
        emit buttonClicked(index.row(), *button);
    // The press is taken too, though it emits nothing. The index is not used after the signal,
    // because a receiver may already have removed its row.
    return true;
}

// Shared by the click handling and the cursor, so the hand appears just where a click would act.
std::optional<CartLineDelegate::Button> CartLineDelegate::buttonAt(const QRect &rect, QPoint at)
{
    for (Button button : {Button::Remove, Button::Decrease, Button::Increase}) {
        if (buttonRect(rect, button).contains(at))
            return button;
    }
    return std::nullopt;
}

CartView::CartView(QWidget *parent)
    : CardGridView(parent)
{
    // The view does not take ownership of a delegate set on it; the parent given here does.
    auto *delegate = new CartLineDelegate(this);
    setItemDelegate(delegate);
    setColumns(1);
    setGap(8);
    // A starting height for the narrow layout; resizeEvent() picks the fitting one once the width
    // is known.
    setCardHeight(CartLineDelegate::kLineHeight);
    setCardsClickable(false);
    setAccessibleName(QStringLiteral("Panier"));
    connect(delegate, &CartLineDelegate::buttonClicked, this, &CartView::trigger);
}

// The one way out for mouse and keys alike. The row is the one at the moment of the request, so a
// receiver should look up its product before changing the cart.
void CartView::trigger(int row, CartLineDelegate::Button button)
{
    switch (button) {
    case CartLineDelegate::Button::Remove:
        emit removeRequested(row);
        break;
    case CartLineDelegate::Button::Decrease:
        emit decreaseRequested(row);
        break;
    case CartLineDelegate::Button::Increase:
        emit increaseRequested(row);
        break;
    }
}

void CartView::keyPressEvent(QKeyEvent *event)
{
    const QModelIndex current = currentIndex();
    // Without a current row there is nothing to act on, and the keys go to the base class like any
    // other.
    if (current.isValid()) {
        switch (event->key()) {
        case Qt::Key_Plus:
            trigger(current.row(), CartLineDelegate::Button::Increase);
            // Returning here keeps the base class from handling the same key again.
            return;
        case Qt::Key_Minus:
            trigger(current.row(), CartLineDelegate::Button::Decrease);
            return;
        case Qt::Key_Delete:
        case Qt::Key_Backspace:
            trigger(current.row(), CartLineDelegate::Button::Remove);
            return;
        default:
            break;
        }
    }
    CardGridView::keyPressEvent(event);
}

void CartView::paintEvent(QPaintEvent *event)
{
    // The base class paints first, so the icon lands on top of its background.
    CardGridView::paintEvent(event);
    if (model() && model()->rowCount() > 0)
        return;
    // An empty cart shows a faint cart where the lines will come.
    QPainter painter(viewport());
    painter.drawPixmap(
        QRect(viewport()->rect().center() - QPoint(20, 20), QSize(40, 40)),
        iconPixmap(Icon::ShoppingCart, palette::slate300, QSize(40, 40), devicePixelRatioF()));
}

void CartView::resizeEvent(QResizeEvent *event)
{
    CardGridView::resizeEvent(event);
    // Chosen again at each resize, because crossing the width limit changes how layoutOf()
    // arranges a card.
    setCardHeight(CartLineDelegate::isWide(viewport()->rect()) ? CartLineDelegate::kWideLineHeight
                                                               : CartLineDelegate::kLineHeight);
}

void CartView::mouseMoveEvent(QMouseEvent *event)
{
    CardGridView::mouseMoveEvent(event);
    const QPoint at = event->position().toPoint();
    const QModelIndex index = indexAt(at);
    // visualRect() gives the card's place in viewport coordinates, as scrolled at the moment,
    // which is also how the mouse position is given.
    const bool onButton
        = index.isValid() && CartLineDelegate::buttonAt(visualRect(index), at).has_value();
    // Set on each move, so the arrow comes back as soon as the pointer leaves a button.
    viewport()->setCursor(onButton ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

} // namespace tilva::ui
