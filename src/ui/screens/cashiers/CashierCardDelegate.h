#pragma once

#include "ui/widgets/EditDeleteCardDelegate.h"

namespace tilva::ui {

// A cashier's card: the people icon and the name, "Permissions:" and four lines each with a dot
// (emerald when the right is given, grey otherwise), then "Modifier" and the red "Supprimer"
// side by side.
class CashierCardDelegate final : public EditDeleteCardDelegate
{
    Q_OBJECT

public:
    enum class Button { Edit, Delete };

    static constexpr int kCardHeight = 272;

    explicit CashierCardDelegate(QObject *parent = nullptr);

    // Where a button sits on a card drawn in `rect`.
    static QRect buttonRect(const QRect &rect, Button button);

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;
};

} // namespace tilva::ui
