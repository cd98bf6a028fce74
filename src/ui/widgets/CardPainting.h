#pragma once

#include <QColor>
#include <QFont>
#include <QRect>
#include <QString>

class QImage;
class QPainter;

namespace tilva::ui {

inline constexpr qreal kCardRadius = 12;

// The theme's card drawn by hand for the delegates: white, thin border, rounded; the border
// turns emerald under the pointer and a ring shows the keyboard focus.
void paintCardFrame(QPainter *painter, const QRectF &rect, bool hovered, bool focused);

// The text wrapped to the rectangle's width in at most `maxLines` lines, the last one elided;
// returns the height used.
int paintWrappedText(QPainter *painter, const QRect &rect, const QString &text, const QFont &font,
                     const QColor &color, int maxLines);

// The height of `lines` lines of the font.
int linesHeight(const QFont &font, int lines);

// Cover: the largest centred part of the picture with the target's shape, drawn over it.
void drawImageCovering(QPainter *painter, const QRectF &target, const QImage &image);

// The font at a pixel size and weight.
QFont fontAt(const QFont &base, int pixelSize, QFont::Weight weight = QFont::Normal);

} // namespace tilva::ui
