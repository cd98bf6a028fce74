#pragma once

#include "ui/widgets/EditDeleteCardDelegate.h"

namespace tilva::ui {

class PictureCache;
class ProductListModel;

// A product card of the products screen: the picture (192 px, cropped to cover) when the
// product has one, the name and category with the pencil and the red bin for those who may
// manage products, the sale price, the cost and the margin, and the stock in bold, orange with
// a warning triangle at 10 or less.
class ProductCardDelegate final : public EditDeleteCardDelegate
{
    Q_OBJECT

public:
    enum class Button { Edit, Delete };

    static constexpr int kPictureHeight = 192;
    static constexpr int kBodyHeight = 226;

    ProductCardDelegate(const ProductListModel &model, PictureCache &pictures,
                        QObject *parent = nullptr);

    void setCanManage(bool canManage) { canManage_ = canManage; }
    bool canManage() const { return canManage_; }
    // Who may not see costs or margins gets cards without those lines.
    void setShownAmounts(bool cost, bool margin);
    // The amount lines a card shows, top to bottom.
    QStringList amountLabels() const;
    // The colour of a card's margin: the error colour for a loss.
    static QColor marginColor(const QModelIndex &index);
    // The card's height with or without its picture; a row takes its tallest card's.
    static int cardHeight(bool withPicture);
    // Whether a card drawn in `rect` has room for the picture at its top.
    static bool hasPictureArea(const QRect &rect);
    // Where a button sits on a card drawn in `rect` (none when the buttons are not shown).
    QRect buttonRect(const QRect &rect, Button button) const;

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;

private:
    QRect bodyRect(const QRect &rect) const;

    const ProductListModel &model_;
    PictureCache &pictures_;
    bool canManage_ = false;
    bool showCost_ = true;
    bool showMargin_ = true;
};

} // namespace tilva::ui
