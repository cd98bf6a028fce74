#pragma once

#include <QStyledItemDelegate>

#include <functional>

class QAbstractItemView;

namespace tilva::ui {

// A card delegate whose cards carry an edit and a delete button. A click on one asks for that
// action on the card's row; the presses on the buttons are the delegate's, not the view's.
class EditDeleteCardDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;

signals:
    void editClicked(int row);
    void deleteClicked(int row);

protected:
    // Whether the event falls on one of the buttons painted at `edit` and `remove`; the release
    // of a click on one emits its signal for `row`.
    bool takeButtonEvent(const QEvent *event, const QRect &edit, const QRect &remove, int row);
};

// The keyboard's way to the same buttons: F2 asks to edit the view's current card, Delete to
// delete it.
void installEditDeleteKeys(QAbstractItemView *view, std::function<void(int row)> edit,
                           std::function<void(int row)> remove);

} // namespace tilva::ui
