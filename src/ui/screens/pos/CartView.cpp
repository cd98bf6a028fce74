#include "ui/screens/pos/CartView.h"

#include "ui/frame/Icons.h"
#include "ui/frame/Palette.h"
#include "ui/screens/pos/CartModel.h"
#include "ui/widgets/CardPainting.h"

#include <QAbstractItemView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace tilva::ui {

namespace {

constexpr int kPadding = 12;
constexpr int kGap = 8;

QRect innerRect(const QRect &rect)
{
    return rect.adjusted(kPadding, kPadding, -kPadding, -kPadding - kGap);
}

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
    const QRectF body = QRectF(rect).adjusted(0.5, 0.5, -0.5, -0.5);
    if (destructive) {
        if (hovered)
            painter->setBrush(palette::red50);
        else
            painter->setBrush(Qt::NoBrush);
        painter->setPen(Qt::NoPen);
    } else {
        painter->setBrush(hovered ? palette::slate100 : palette::white);
        painter->setPen(QPen(palette::slate200, 1));
    }
    painter->drawRoundedRect(body, 8, 8);
    const QColor color = destructive ? palette::red600 : palette::slate700;
    const qreal dpr = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    const QPixmap pixmap = iconPixmap(icon, color, QSize(16, 16), dpr);
    painter->drawPixmap(QRect(rect.center() - QPoint(7, 7), QSize(16, 16)), pixmap);
    painter->restore();
}

} // namespace

QRect CartLineDelegate::buttonRect(const QRect &rect, Button button)
{
    const QRect inner = innerRect(rect);
    switch (button) {
    case Button::Remove:
        return QRect(inner.right() - kButtonSize + 1, inner.top() - 4, kButtonSize, kButtonSize);
    case Button::Decrease:
        return QRect(inner.left(), inner.bottom() - kButtonSize + 1, kButtonSize, kButtonSize);
    case Button::Increase:
        return QRect(inner.left() + kButtonSize + 40, inner.bottom() - kButtonSize + 1, kButtonSize,
                     kButtonSize);
    }
    return {};
}

void CartLineDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                             const QModelIndex &index) const
{
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const QRect line = option.rect.adjusted(0, 0, 0, -kGap);
    QPainterPath path;
    path.addRoundedRect(QRectF(line).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
    painter->fillPath(path, palette::slate50);
    const bool focused = option.state.testFlag(QStyle::State_HasFocus);
    painter->setPen(QPen(focused ? palette::emerald500 : palette::slate200, focused ? 2 : 1));
    painter->drawPath(path);

    const QRect inner = innerRect(option.rect);
    const QPoint pointer
        = option.state.testFlag(QStyle::State_MouseOver) ? pointerIn(option) : QPoint(-1, -1);
    const QFont nameFont = fontAt(option.font, 14, QFont::DemiBold);
    const QRect removeRect = buttonRect(option.rect, Button::Remove);
    paintWrappedText(
        painter,
        QRect(inner.left(), inner.top(), inner.width() - kButtonSize - 8, linesHeight(nameFont, 2)),
        index.data(Qt::DisplayRole).toString(), nameFont, palette::foreground, 2);
    paintRoundButton(painter, removeRect, Icon::Trash2, removeRect.contains(pointer), true);

    const QRect minus = buttonRect(option.rect, Button::Decrease);
    const QRect plus = buttonRect(option.rect, Button::Increase);
    paintRoundButton(painter, minus, Icon::Minus, minus.contains(pointer), false);
    paintRoundButton(painter, plus, Icon::Plus, plus.contains(pointer), false);
    painter->setFont(fontAt(option.font, 15, QFont::DemiBold));
    painter->setPen(palette::foreground);
    painter->drawText(
        QRect(minus.right() + 1, minus.top(), plus.left() - minus.right() - 1, minus.height()),
        Qt::AlignCenter, index.data(CartModel::QuantityTextRole).toString());

    const QFont unitFont = fontAt(option.font, 12);
    const QFont subtotalFont = fontAt(option.font, 15, QFont::Bold);
    const int subtotalHeight = linesHeight(subtotalFont, 1);
    const int unitHeight = linesHeight(unitFont, 1);
    const int amountsLeft = plus.right() + 12;
    const QRect subtotalRect(amountsLeft, inner.bottom() - subtotalHeight + 1,
                             inner.right() - amountsLeft + 1, subtotalHeight);
    const QRect unitRect(amountsLeft, subtotalRect.top() - unitHeight, subtotalRect.width(),
                         unitHeight);
    painter->setFont(unitFont);
    painter->setPen(palette::mutedForeground);
    painter->drawText(
        unitRect, Qt::AlignRight | Qt::AlignVCenter,
        QFontMetrics(unitFont).elidedText(index.data(CartModel::UnitLineRole).toString(),
                                          Qt::ElideLeft, unitRect.width()));
    painter->setFont(subtotalFont);
    painter->setPen(palette::emerald700);
    painter->drawText(subtotalRect, Qt::AlignRight | Qt::AlignVCenter,
                      index.data(CartModel::SubtotalTextRole).toString());
    painter->restore();
}

QSize CartLineDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const
{
    return QSize(option.rect.width() > 0 ? option.rect.width() : 240, kLineHeight);
}

bool CartLineDelegate::editorEvent(QEvent *event, QAbstractItemModel *,
                                   const QStyleOptionViewItem &option, const QModelIndex &index)
{
    if (event->type() != QEvent::MouseButtonPress && event->type() != QEvent::MouseButtonRelease
        && event->type() != QEvent::MouseButtonDblClick)
        return false;
    const auto *mouse = static_cast<QMouseEvent *>(event);
    if (mouse->button() != Qt::LeftButton)
        return false;
    const QPoint at = mouse->position().toPoint();
    for (Button button : {Button::Remove, Button::Decrease, Button::Increase}) {
        if (!buttonRect(option.rect, button).contains(at))
            continue;
        // A press or a double click on a button is a press of that button (a browser counts
        // both clicks of a double click).
        if (event->type() != QEvent::MouseButtonPress)
            emit buttonClicked(index.row(), button);
        return true;
    }
    return false;
}

CartView::CartView(QWidget *parent)
    : QListView(parent)
{
    auto *delegate = new CartLineDelegate(this);
    setItemDelegate(delegate);
    setUniformItemSizes(true);
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFrameShape(QFrame::NoFrame);
    setMouseTracking(true);
    viewport()->setAttribute(Qt::WA_Hover, true);
    setStyleSheet(QStringLiteral("QListView { background: transparent; border: none; }"
                                 "QListView::item { padding: 0; }"));
    setAccessibleName(QStringLiteral("Panier"));
    connect(delegate, &CartLineDelegate::buttonClicked, this, &CartView::trigger);
}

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
    if (current.isValid()) {
        switch (event->key()) {
        case Qt::Key_Plus:
            trigger(current.row(), CartLineDelegate::Button::Increase);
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
    QListView::keyPressEvent(event);
}

void CartView::paintEvent(QPaintEvent *event)
{
    QListView::paintEvent(event);
    if (model() && model()->rowCount() > 0)
        return;
    // An empty cart shows a faint cart where the lines will come.
    QPainter painter(viewport());
    const QPixmap pixmap
        = iconPixmap(Icon::ShoppingCart, palette::slate300, QSize(40, 40), devicePixelRatioF());
    painter.drawPixmap(QRect(viewport()->rect().center() - QPoint(20, 20), QSize(40, 40)), pixmap);
}

void CartView::mouseMoveEvent(QMouseEvent *event)
{
    QListView::mouseMoveEvent(event);
    // The buttons light up under the pointer.
    viewport()->update();
    const QModelIndex index = indexAt(event->position().toPoint());
    bool onButton = false;
    if (index.isValid()) {
        for (auto button : {CartLineDelegate::Button::Remove, CartLineDelegate::Button::Decrease,
                            CartLineDelegate::Button::Increase})
            onButton = onButton
                       || CartLineDelegate::buttonRect(visualRect(index), button)
                              .contains(event->position().toPoint());
    }
    viewport()->setCursor(onButton ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

} // namespace tilva::ui
