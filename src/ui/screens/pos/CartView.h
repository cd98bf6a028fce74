#pragma once

#include <QListView>
#include <QStyledItemDelegate>

namespace tilva::ui {

// One cart line: the name on at most two lines with the bin at its right; below, minus,
// the quantity and plus, and on the right "{unit price} × {quantity}" over the subtotal.
class CartLineDelegate final : public QStyledItemDelegate
{
    Q_OBJECT

public:
    enum class Button { Remove, Decrease, Increase };

    static constexpr int kLineHeight = 104;
    static constexpr int kButtonSize = 30;

    using QStyledItemDelegate::QStyledItemDelegate;

    // Where each button sits in a line drawn in `rect`.
    static QRect buttonRect(const QRect &rect, Button button);

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;

signals:
    void buttonClicked(int row, tilva::ui::CartLineDelegate::Button button);
};

// The cart's lines, scrolling when long. Besides the buttons, the keyboard works the current
// line: + and − change its quantity, Delete removes it.
class CartView final : public QListView
{
    Q_OBJECT

public:
    explicit CartView(QWidget *parent = nullptr);

    // What a press on a line's button does, as the tests and the keyboard trigger it.
    void trigger(int row, CartLineDelegate::Button button);

signals:
    void removeRequested(int row);
    void decreaseRequested(int row);
    void increaseRequested(int row);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
};

} // namespace tilva::ui
