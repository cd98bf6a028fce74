#pragma once

#include <QAbstractItemView>
#include <QPersistentModelIndex>

namespace tilva::ui {

// A grid of equal cards over a list model. The screen chooses the number of columns (from the
// window's width); the cards share the width and all have one height, so the layout costs
// nothing however long the list, and only the visible cards are drawn. A click, Enter or Space
// on a card triggers it; the arrow keys move between cards.
class CardGridView final : public QAbstractItemView
{
    Q_OBJECT

public:
    static constexpr int kGap = 12;

    explicit CardGridView(QWidget *parent = nullptr);

    void setColumns(int columns);
    int columns() const { return columns_; }
    void setCardHeight(int height);
    int cardHeight() const { return cardHeight_; }
    int cardWidth() const;
    // Whether a whole card reacts to a click (the pointer becomes a hand over it).
    void setCardsClickable(bool clickable) { clickable_ = clickable; }
    // The index under the pointer, for the delegates' hover effects.
    QModelIndex hoveredIndex() const { return hovered_; }

    void setModel(QAbstractItemModel *model) override;
    QRect visualRect(const QModelIndex &index) const override;
    void scrollTo(const QModelIndex &index, ScrollHint hint = EnsureVisible) override;
    QModelIndex indexAt(const QPoint &point) const override;

signals:
    void cardTriggered(const QModelIndex &index);

protected:
    QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;
    int horizontalOffset() const override { return 0; }
    int verticalOffset() const override;
    bool isIndexHidden(const QModelIndex &) const override { return false; }
    void setSelection(const QRect &rect, QItemSelectionModel::SelectionFlags command) override;
    QRegion visualRegionForSelection(const QItemSelection &selection) const override;
    void updateGeometries() override;

    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    int rowCount() const;
    int gridRows() const;
    int contentHeight() const;
    void setHovered(const QModelIndex &index);
    void contentChanged();

    int columns_ = 1;
    int cardHeight_ = 120;
    bool clickable_ = true;
    QPersistentModelIndex hovered_;
};

} // namespace tilva::ui
