#pragma once

#include <QElapsedTimer>
#include <QStyledItemDelegate>

namespace tilva::ui {

class SaleListModel;

// A sale's card in the history: the receipt icon, "#{reference}" in a fixed-width font, the
// calendar icon and the date and time of the sale; one "{quantity}x {productName}" line per sale
// line; the payment's icon and label; on the right the shown amount and the outlined "Partager"
// button. A sale still being read shows as an empty card of the same height.
class SaleCardDelegate final : public QStyledItemDelegate
{
    Q_OBJECT

public:
    explicit SaleCardDelegate(const SaleListModel &model, QObject *parent = nullptr);

    // The card's height for a sale of that many lines.
    static int cardHeight(int lines);
    // Where "Partager" sits on a card drawn in `rect`.
    QRect shareRect(const QRect &rect) const;
    // In a narrow window the button shows its icon alone.
    void setNarrow(bool narrow) { narrow_ = narrow; }
    bool isNarrow() const { return narrow_; }

    // True once after a press on "Partager": the view's click that follows it is the button's,
    // not the card's.
    bool takeButtonPress();

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;

signals:
    void shareClicked(int row);

private:
    const SaleListModel &model_;
    bool narrow_ = false;
    bool buttonPressed_ = false;
    QElapsedTimer sinceRelease_;
};

} // namespace tilva::ui
