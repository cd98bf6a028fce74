#pragma once

#include "ui/frame/Icons.h"

#include <QFont>
#include <QRect>
#include <QString>

class QPainter;

namespace tilva::ui {

// An outlined button drawn by a delegate inside a card: white, thin border, rounded, the icon
// then the text (or the icon alone when the text is empty); pale emerald under the pointer.
void paintOutlineButton(QPainter *painter, const QRect &rect, Icon icon, const QString &text,
                        const QFont &font, bool hovered);

// The width such a button needs for its icon and text.
int outlineButtonWidth(const QString &text, const QFont &font);

} // namespace tilva::ui
