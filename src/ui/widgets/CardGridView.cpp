/*
 * Lays the rows of a flat model out as cards in a grid, below an optional header widget, and
 * scrolls them by pixels. Every change of content, columns, heights or header goes through
 * contentChanged, which measures the rows, places the header, sets the scroll range and repaints.
 * Painting, hit testing and keyboard moves then share the same geometry helpers. These work in
 * grid coordinates that start at the first card; top() and the scroll offset turn them into
 * viewport positions. Clicks and keys both end in cardTriggered.
 */
#include "ui/widgets/CardGridView.h"

#include "ui/frame/Palette.h"
#include "ui/widgets/CardPainting.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>

namespace tilva::ui {

// Both limits belong to the wider layout: 639 gives one column, 640 two, 1024 three. The result
// takes effect only when it is passed to setColumns.
int CardGridView::columnsForWidth(int width)
{
    if (width >= 1024)
        return 3;
    if (width >= 640)
        return 2;
    return 1;
}

CardGridView::CardGridView(QWidget *parent)
    : QAbstractItemView(parent)
{
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFrameShape(QFrame::NoFrame);
    // Hovering needs move events while no button is pressed.
    setMouseTracking(true);
    setAutoScroll(false);
    viewport()->setAutoFillBackground(false);
    setStyleSheet(QStringLiteral("QAbstractItemView { background: transparent; border: none; }"));
    connect(this, &QAbstractItemView::clicked, this, &CardGridView::cardTriggered);
    // A browser counts both clicks of a double click; the view reports the second one here.
    connect(this, &QAbstractItemView::doubleClicked, this, &CardGridView::cardTriggered);
}

void CardGridView::setModel(QAbstractItemModel *newModel)
{
    // Must come before the base call: afterwards model() is already the new model, and this would
    // cut the connections the base has just made to it.
    if (model())
        disconnect(model(), nullptr, this, nullptr);
    QAbstractItemView::setModel(newModel);
    if (!newModel)
        return;
    // These come after the base view's own connections, so the base has handled a signal before
    // the cards are laid out for it.
    connect(newModel, &QAbstractItemModel::modelReset, this, &CardGridView::contentChanged);
    connect(newModel, &QAbstractItemModel::layoutChanged, this, &CardGridView::contentChanged);
    connect(newModel, &QAbstractItemModel::rowsInserted, this, &CardGridView::contentChanged);
    connect(newModel, &QAbstractItemModel::rowsRemoved, this, &CardGridView::contentChanged);
    contentChanged();
}

void CardGridView::setColumns(int columns)
{
    // The column count is a divisor throughout the geometry, so it must not reach zero.
    columns = std::max(1, columns);
    if (columns == columns_)
        return;
    columns_ = columns;
    contentChanged();
}

void CardGridView::setCardHeight(int height)
{
    // With at least 1 here and a gap of at least 0, the row pitch that gridRowAt divides by stays
    // positive.
    height = std::max(1, height);
    if (height == cardHeight_)
        return;
    cardHeight_ = height;
    contentChanged();
}

void CardGridView::setGap(int gap)
{
    gap = std::max(0, gap);
    if (gap == gap_)
        return;
    gap_ = gap;
    contentChanged();
}

// Shares what the gaps leave, rounding down. A viewport of 1000 with 3 columns and gaps of 16
// gives (1000 - 32) / 3 = 322; visualRect hands the 2 pixels left over to the last column.
int CardGridView::cardWidth() const
{
    const int width = viewport()->width();
    return std::max(1, (width - (columns_ - 1) * gap_) / columns_);
}

int CardGridView::rowCount() const
{
    return model() ? model()->rowCount(rootIndex()) : 0;
}

// Rounds up, so a part-filled last row counts: 7 cards in 3 columns make 9 / 3 = 3 rows, and no
// cards make 0.
int CardGridView::gridRows() const
{
    return (rowCount() + columns_ - 1) / columns_;
}

// With a function, each grid row is as tall as its tallest card; an empty function returns to the
// uniform card height.
void CardGridView::setCardHeightFunction(CardHeight height)
{
    heightOf_ = std::move(height);
    contentChanged();
}

// Records where each grid row starts, plus one closing entry. With a gap of 16, a first row of
// cards 100, 140 and 120 high and a second row 90 high give 0, 156 and 262. Without a height
// function the list stays empty and the helpers calculate with the uniform height.
void CardGridView::measureRows()
{
    rowTops_.clear();
    if (!heightOf_)
        return;
    const int rows = gridRows();
    const int count = rowCount();
    rowTops_.reserve(static_cast<std::size_t>(rows) + 1);
    int y = 0;
    for (int row = 0; row < rows; ++row) {
        rowTops_.push_back(y);
        int height = 1;
        for (int col = 0; col < columns_; ++col) {
            const int item = row * columns_ + col;
            if (item < count)
                height = std::max(height, heightOf_(item));
        }
        y += height + gap_;
    }
    // The closing entry lets rowHeight work out the last row like the others: 262 - 156 - 16 = 90.
    rowTops_.push_back(y);
}

int CardGridView::rowTop(int gridRow) const
{
    if (heightOf_ && gridRow >= 0 && gridRow < static_cast<int>(rowTops_.size()))
        return rowTops_[static_cast<std::size_t>(gridRow)];
    return gridRow * (cardHeight_ + gap_);
}

int CardGridView::rowHeight(int gridRow) const
{
    if (heightOf_ && gridRow >= 0 && gridRow + 1 < static_cast<int>(rowTops_.size()))
        return rowTops_[static_cast<std::size_t>(gridRow) + 1]
               - rowTops_[static_cast<std::size_t>(gridRow)] - gap_;
    return cardHeight_;
}

// Finds the last row starting at or above y; a gap counts to the row above it. With tops 0, 156
// and 262, y = 145 gives 0, 156 gives 1, and 262 gives 2, one past the last row. Callers therefore
// have to check or limit the result.
int CardGridView::gridRowAt(int y) const
{
    if (heightOf_) {
        const auto it = std::upper_bound(rowTops_.begin(), rowTops_.end(), y);
        return static_cast<int>(it - rowTops_.begin()) - 1;
    }
    return y / (cardHeight_ + gap_);
}

// Uses the header's present height, so placeHeader must have run before positions are taken from
// it.
int CardGridView::top() const
{
    return header_ ? header_->height() + gap_ : 0;
}

// The last row has no gap below it. An empty grid still needs room for the card with the empty
// text, if there is one.
int CardGridView::contentHeight() const
{
    const int rows = gridRows();
    if (rows == 0)
        return top() + (emptyText_.isEmpty() ? 0 : kEmptyCardHeight);
    return top() + rowTop(rows - 1) + rowHeight(rows - 1);
}

void CardGridView::setHeader(QWidget *header)
{
    if (header_)
        header_->removeEventFilter(this);
    header_ = header;
    if (header_) {
        header_->setParent(viewport());
        header_->installEventFilter(this);
        // Qt hides a widget when it gets a new parent, so it must be shown again.
        header_->show();
    }
    contentChanged();
}

void CardGridView::setEmptyText(const QString &text)
{
    emptyText_ = text;
    contentChanged();
}

QString CardGridView::shownEmptyText() const
{
    return rowCount() == 0 ? emptyText_ : QString();
}

// A header whose height depends on its width, such as one with wrapping text, is asked for the
// height at the viewport's width; others give their size hint.
void CardGridView::placeHeader()
{
    if (!header_)
        return;
    const int width = viewport()->width();
    const int height = header_->hasHeightForWidth() ? header_->heightForWidth(width)
                                                    : header_->sizeHint().height();
    // setGeometry can send the resize event straight into eventFilter; the flag keeps that from
    // starting another layout pass.
    placingHeader_ = true;
    header_->setGeometry(0, -verticalOffset(), width, height);
    placingHeader_ = false;
}

bool CardGridView::eventFilter(QObject *watched, QEvent *event)
{
    // The header's content changed (its figures moved to another row, say) or something else
    // resized it: one pass places it again and moves the cards. The resize of the pass's own
    // placing needs no other.
    if (watched == header_
        && (event->type() == QEvent::LayoutRequest
            || (event->type() == QEvent::Resize && !placingHeader_))) {
        updateGeometries();
        viewport()->update();
    }
    return QAbstractItemView::eventFilter(watched, event);
}

int CardGridView::verticalOffset() const
{
    return verticalScrollBar()->value();
}

void CardGridView::scrollContentsBy(int dx, int dy)
{
    // The cards are drawn at the offset; the header is a widget and must be moved to it.
    if (header_)
        header_->move(0, -verticalOffset());
    QAbstractItemView::scrollContentsBy(dx, dy);
}

// Answers in viewport coordinates, scroll included. An index that is invalid, of another model or
// below another parent gives an empty rectangle, which scrollTo and setHovered rely on.
QRect CardGridView::visualRect(const QModelIndex &index) const
{
    if (!index.isValid() || index.model() != model() || index.parent() != rootIndex())
        return {};
    const int row = index.row() / columns_;
    const int col = index.row() % columns_;
    // The last column takes the pixels the division leaves, so the grid ends on the edge.
    const int width = cardWidth();
    const int x = col * (width + gap_);
    const int w = col == columns_ - 1 ? viewport()->width() - x : width;
    return QRect(x, top() + rowTop(row) - verticalOffset(), std::max(1, w), rowHeight(row));
}

// Finds the candidate by division, then checks its rectangle, because the point may lie in a gap.
// With cards 322 wide and gaps of 16, x = 330 gives column 0, but that card ends at 321, so there
// is no index.
QModelIndex CardGridView::indexAt(const QPoint &point) const
{
    if (!model() || point.x() < 0 || point.y() < 0)
        return {};
    const int y = point.y() + verticalOffset() - top();
    if (y < 0)
        return {};
    const int row = gridRowAt(y);
    // The pixels left over at the right edge would count as one more column: 1001 wide in 3
    // columns without gaps gives 333 each, and x = 999 would be column 3.
    const int col = std::min(columns_ - 1, point.x() / (cardWidth() + gap_));
    const int item = row * columns_ + col;
    if (item >= rowCount())
        return {};
    const QModelIndex index = model()->index(item, 0, rootIndex());
    return visualRect(index).contains(point) ? index : QModelIndex();
}

void CardGridView::scrollTo(const QModelIndex &index, ScrollHint hint)
{
    const QRect rect = visualRect(index);
    if (rect.isEmpty())
        return;
    QScrollBar *bar = verticalScrollBar();
    // Back from viewport to content coordinates, which is what the scroll bar counts in. The bar
    // itself limits values outside its range.
    const int top = rect.top() + verticalOffset();
    const int viewHeight = viewport()->height();
    switch (hint) {
    case PositionAtTop:
        bar->setValue(top);
        break;
    case PositionAtBottom:
        bar->setValue(top + rect.height() - viewHeight);
        break;
    case PositionAtCenter:
        bar->setValue(top - (viewHeight - rect.height()) / 2);
        break;
    case EnsureVisible:
        if (rect.top() < 0)
            bar->setValue(top);
        else if (rect.bottom() > viewHeight)
            bar->setValue(top + rect.height() - viewHeight);
        break;
    }
}

// Without a current card, whichever key is pressed leads to the first one. Left and right run on
// across row ends, since they simply step through the model's rows.
QModelIndex CardGridView::moveCursor(CursorAction action, Qt::KeyboardModifiers)
{
    const int count = rowCount();
    if (count == 0)
        return {};
    const int current = currentIndex().isValid() ? currentIndex().row() : -1;
    if (current < 0)
        return model()->index(0, 0, rootIndex());
    // A page is the number of whole uniform rows that fit, at least one: 600 pixels with cards of
    // 184 and gaps of 16 make 3 rows, so 9 cards in 3 columns.
    const int perPage = std::max(1, viewport()->height() / (cardHeight_ + gap_)) * columns_;
    int next = current;
    switch (action) {
    case MoveLeft:
    case MovePrevious:
        next = current - 1;
        break;
    case MoveRight:
    case MoveNext:
        next = current + 1;
        break;
    case MoveUp:
        next = current - columns_;
        break;
    case MoveDown:
        next = current + columns_;
        break;
    case MovePageUp:
        next = current - perPage;
        break;
    case MovePageDown:
        next = current + perPage;
        break;
    case MoveHome:
        next = 0;
        break;
    case MoveEnd:
        next = count - 1;
        break;
    }
    // A part-filled last row counts here too: with 7 cards in 3 columns, down from item 5 would be
    // item 8, so the cursor stays.
    if (next < 0 || next >= count) {
        // Up from the first row and down from the last stay put; a page jump stops at the end.
        if (action == MovePageUp)
            next = 0;
        else if (action == MovePageDown)
            next = count - 1;
        else
            next = current;
    }
    return model()->index(next, 0, rootIndex());
}

void CardGridView::setSelection(const QRect &rect, QItemSelectionModel::SelectionFlags command)
{
    if (!selectionModel())
        return;
    const QModelIndex index = indexAt(rect.center());
    if (index.isValid())
        selectionModel()->select(index, command);
}

QRegion CardGridView::visualRegionForSelection(const QItemSelection &selection) const
{
    QRegion region;
    for (const QModelIndex &index : selection.indexes())
        region += visualRect(index);
    return region;
}

void CardGridView::updateGeometries()
{
    // The header first: its height for the new width moves the cards. A range that shrinks
    // scrolls the viewport, and the header with it.
    placeHeader();
    QScrollBar *bar = verticalScrollBar();
    bar->setSingleStep(std::max(24, (cardHeight_ + gap_) / 3));
    bar->setPageStep(viewport()->height());
    // With 800 pixels of content in a viewport of 600 the range is 0 to 200; content that fits
    // gives 0 and nothing scrolls.
    bar->setRange(0, std::max(0, contentHeight() - viewport()->height()));
    QAbstractItemView::updateGeometries();
}

void CardGridView::doItemsLayout()
{
    // Must come first: the base call leads to updateGeometries, which takes the content height
    // from the measured rows.
    measureRows();
    // Also drops the layout the base view queues on a reset or a new order: it is done here.
    QAbstractItemView::doItemsLayout();
}

void CardGridView::contentChanged()
{
    // A hovered card of the previous model must not be compared with the new one's; if its row was
    // merely removed, the persistent index has already become invalid.
    if (hovered_.isValid() && hovered_.model() != model())
        hovered_ = QPersistentModelIndex();
    setAccessibleDescription(rowCount() == 0 ? emptyText_ : QString());
    doItemsLayout();
}

void CardGridView::paintEvent(QPaintEvent *event)
{
    if (!model())
        return;
    QPainter painter(viewport());
    painter.setRenderHint(QPainter::Antialiasing);
    const QRect area = event->rect();
    const int count = rowCount();
    if (count == 0 && !emptyText_.isEmpty()) {
        const QRect card(0, top() - verticalOffset(), viewport()->width(), kEmptyCardHeight);
        paintCardFrame(&painter, card, false, false);
        painter.setPen(palette::mutedForeground);
        painter.setFont(fontAt(font(), 14));
        painter.drawText(card.adjusted(16, 0, -16, 0), Qt::AlignCenter | Qt::TextWordWrap,
                         emptyText_);
        return;
    }
    // Turns a viewport y into a grid y. Scrolled by 300 under a header of 100 and a gap of 16, the
    // offset is 184. Above the first card the sum is negative, hence the limits at 0 below.
    const int offset = verticalOffset() - top();
    const int firstRow = std::max(0, gridRowAt(std::max(0, area.top() + offset)));
    const int lastRow = std::min(gridRows() - 1, gridRowAt(std::max(0, area.bottom() + offset)));
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    const QModelIndex current = currentIndex();
    for (int row = firstRow; row <= lastRow; ++row) {
        for (int col = 0; col < columns_; ++col) {
            const int item = row * columns_ + col;
            if (item >= count)
                break;
            const QModelIndex index = model()->index(item, 0, rootIndex());
            option.rect = visualRect(index);
            if (!option.rect.intersects(area))
                continue;
            // The option is reused for each card, so the state is set anew here, or hover and
            // focus would carry over to the next one.
            option.state = QStyle::State_Enabled;
            if (isEnabled() && index == hovered_)
                option.state |= QStyle::State_MouseOver;
            if (index == current && hasFocus() && keyboardFocus_)
                option.state |= QStyle::State_HasFocus;
            itemDelegateForIndex(index)->paint(&painter, option, index);
        }
    }
}

void CardGridView::mousePressEvent(QMouseEvent *event)
{
    // Cleared before the base handles the press, which may move the current card and repaint it. A
    // view that already had the focus gets no focusInEvent to do this.
    keyboardFocus_ = false;
    QAbstractItemView::mousePressEvent(event);
}

void CardGridView::focusInEvent(QFocusEvent *event)
{
    keyboardFocus_ = event->reason() != Qt::MouseFocusReason;
    QAbstractItemView::focusInEvent(event);
}

void CardGridView::keyPressEvent(QKeyEvent *event)
{
    // The first key after using the mouse brings the focus mark back, so the current card is
    // repainted even if the key does not move it.
    if (!keyboardFocus_) {
        keyboardFocus_ = true;
        if (currentIndex().isValid())
            viewport()->update(visualRect(currentIndex()));
    }
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        if (currentIndex().isValid()) {
            emit cardTriggered(currentIndex());
            // The key ends here and does not reach the base view, so one press triggers the card
            // once.
            event->accept();
            return;
        }
        break;
    default:
        break;
    }
    QAbstractItemView::keyPressEvent(event);
}

void CardGridView::mouseMoveEvent(QMouseEvent *event)
{
    QAbstractItemView::mouseMoveEvent(event);
    setHovered(indexAt(event->position().toPoint()));
}

void CardGridView::leaveEvent(QEvent *event)
{
    QAbstractItemView::leaveEvent(event);
    setHovered({});
}

void CardGridView::setHovered(const QModelIndex &index)
{
    if (index == hovered_) {
        // The delegates light up their own buttons under the pointer.
        if (index.isValid())
            viewport()->update(visualRect(index));
        return;
    }
    // Taken before hovered_ changes, so that the card being left is repainted without its
    // highlight. For no card the rectangle is empty and the update does nothing.
    const QRect before = visualRect(hovered_);
    hovered_ = index;
    viewport()->update(before);
    viewport()->update(visualRect(index));
    viewport()->setCursor(index.isValid() && clickable_ ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

} // namespace tilva::ui
