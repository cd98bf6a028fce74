/*
 * Turns mouse events on a card's two painted buttons into signals carrying the row, and gives a
 * view two shortcuts that run an action on its current row.
 */
#include "ui/widgets/EditDeleteCardDelegate.h"

#include <QAbstractItemView>
#include <QShortcut>

#include "ui/widgets/CardPainting.h"

#include <QEvent>

#include <optional>

namespace tilva::ui {

bool EditDeleteCardDelegate::takeButtonEvent(const QEvent *event, const QRect &edit,
                                             const QRect &remove, int row)
{
    const std::optional<std::size_t> hit = cardButtonAt(event, {edit, remove});
    if (!hit)
        return false;
    // Presses and double clicks are taken but emit nothing, so the signal comes on release; 0 is
    // `edit`, first in the list above.
    if (event->type() == QEvent::MouseButtonRelease) {
        if (*hit == 0)
            emit editClicked(row);
        else
            emit deleteClicked(row);
    }
    return true;
}

void installEditDeleteKeys(QAbstractItemView *view, std::function<void(int row)> edit,
                           std::function<void(int row)> remove)
{
    const auto onCurrent = [view](std::function<void(int)> action) {
        return [view, action = std::move(action)] {
            // Read when the key is pressed, not at installation, so the row is the current one;
            // without one nothing happens.
            if (view->currentIndex().isValid())
                action(view->currentIndex().row());
        };
    };
    // WidgetShortcut answers only while the view itself has the focus, so the keys keep their
    // meaning in other fields.
    auto *editKey
        = new QShortcut(QKeySequence(Qt::Key_F2), view, nullptr, nullptr, Qt::WidgetShortcut);
    QObject::connect(editKey, &QShortcut::activated, view, onCurrent(std::move(edit)));
    auto *deleteKey = new QShortcut(QKeySequence(QKeySequence::Delete), view, nullptr, nullptr,
                                    Qt::WidgetShortcut);
    QObject::connect(deleteKey, &QShortcut::activated, view, onCurrent(std::move(remove)));
}

} // namespace tilva::ui
