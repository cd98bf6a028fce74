#include "ui/widgets/EditDeleteCardDelegate.h"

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
    if (event->type() == QEvent::MouseButtonRelease) {
        if (*hit == 0)
            emit editClicked(row);
        else
            emit deleteClicked(row);
    }
    return true;
}

} // namespace tilva::ui
