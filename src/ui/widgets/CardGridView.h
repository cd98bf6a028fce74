#pragma once

#include <QAbstractItemView>
#include <QPersistentModelIndex>

#include <functional>
#include <vector>

namespace tilva::ui {

// A grid of cards over a list model. The screen chooses the number of columns (from the
// window's width) and the cards share the width. Every card has one height, so the layout costs
// nothing however long the list, unless a height is given per card: then each row takes the
// height of its tallest card, worked out once per change of the list. Only the visible cards
// are drawn. A click, Enter or Space on a card triggers it; the arrow keys move between cards.
class CardGridView : public QAbstractItemView
{
    Q_OBJECT

public:
    static constexpr int kDefaultGap = 12;

    explicit CardGridView(QWidget *parent = nullptr);

    // The columns of a grid of products by the window's width: three from 1024 px, two from
    // 640 px, one below.
    static int columnsForWidth(int width);

    void setColumns(int columns);
    int columns() const { return columns_; }
    void setCardHeight(int height);
    // The height of the card of a row of the model; none gives every card cardHeight().
    using CardHeight = std::function<int(int row)>;
    void setCardHeightFunction(CardHeight height);
    // The space between two cards, across and down.
    void setGap(int gap);
    int gap() const { return gap_; }
    int cardHeight() const { return cardHeight_; }
    int cardWidth() const;
    // Whether a whole card reacts to a click (the pointer becomes a hand over it).
    void setCardsClickable(bool clickable) { clickable_ = clickable; }
    // The index under the pointer, for the delegates' hover effects.
    QModelIndex hoveredIndex() const { return hovered_; }

    // A widget above the cards that scrolls with them (the view takes it over).
    void setHeader(QWidget *header);
    QWidget *header() const { return header_; }
    // The card shown, below the header, while the model has no rows; none when empty.
    void setEmptyText(const QString &text);
    // The text of the empty card when it shows, otherwise an empty text.
    QString shownEmptyText() const;
    static constexpr int kEmptyCardHeight = 140;

    void setModel(QAbstractItemModel *model) override;
    QRect visualRect(const QModelIndex &index) const override;
    void scrollTo(const QModelIndex &index, ScrollHint hint = EnsureVisible) override;
    QModelIndex indexAt(const QPoint &point) const override;
    void doItemsLayout() override;

signals:
    void cardTriggered(const QModelIndex &index);

protected:
    QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;
    int horizontalOffset() const override { return 0; }
    int verticalOffset() const override;
    void scrollContentsBy(int dx, int dy) override;
    bool isIndexHidden(const QModelIndex &) const override { return false; }
    void setSelection(const QRect &rect, QItemSelectionModel::SelectionFlags command) override;
    QRegion visualRegionForSelection(const QItemSelection &selection) const override;
    void updateGeometries() override;

    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    int rowCount() const;
    int gridRows() const;
    // Where the first row of cards starts, under the header.
    int top() const;
    // A row of the grid: its top (from top()) and its height; the row at a height.
    int rowTop(int gridRow) const;
    int rowHeight(int gridRow) const;
    int gridRowAt(int y) const;
    void measureRows();
    void placeHeader();
    int contentHeight() const;
    void setHovered(const QModelIndex &index);
    void contentChanged();

    int columns_ = 1;
    int cardHeight_ = 120;
    int gap_ = kDefaultGap;
    bool clickable_ = true;
    // The focus ring shows only while the keyboard drives the view, not after a click.
    bool keyboardFocus_ = false;
    QPersistentModelIndex hovered_;
    QWidget *header_ = nullptr;
    bool placingHeader_ = false;
    QString emptyText_;
    CardHeight heightOf_;
    // With heightOf_: the top of every row, then the end of the last row plus the gap.
    std::vector<int> rowTops_;
};

} // namespace tilva::ui
