#pragma once

#include "ui/widgets/CardGridView.h"

#include <QStyledItemDelegate>

#include <optional>

namespace tilva::ui {

// One cart line: the product name (at most two lines) with the bin, minus, the quantity and
// plus, and "{unit price} × {quantity}" over the subtotal. In a wide line (the cart below the
// products) all of it stands on one row; in a narrow one (the cart beside them) the buttons
// and the amounts go under the name.
class CartLineDelegate final : public QStyledItemDelegate
{
    Q_OBJECT

public:
    enum class Button { Remove, Decrease, Increase };

    static constexpr int kLineHeight = 96;
    static constexpr int kWideLineHeight = 60;
    // From this width a line stands on one row.
    static constexpr int kWideFrom = 480;
    static constexpr int kButtonSize = 30;

    using QStyledItemDelegate::QStyledItemDelegate;

    static bool isWide(const QRect &rect) { return rect.width() >= kWideFrom; }
    // Where each button sits in a line drawn in `rect`.
    static QRect buttonRect(const QRect &rect, Button button);
    // The button of the line in `rect` under `at`, if any.
    static std::optional<Button> buttonAt(const QRect &rect, QPoint at);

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
class CartView final : public CardGridView
{
    Q_OBJECT

public:
    explicit CartView(QWidget *parent = nullptr);

    // What a press on a line's button does, as the keyboard triggers it.
    void trigger(int row, CartLineDelegate::Button button);

signals:
    void removeRequested(int row);
    void decreaseRequested(int row);
    void increaseRequested(int row);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
};

} // namespace tilva::ui
