/*
 * Measures and paints an outlined button straight onto a painter, with no widget behind it.
 * Painting calls the same width function a caller can use for layout, so the content is centred by
 * the measure that sized the button.
 */
#include "ui/widgets/PaintedButton.h"

#include "ui/frame/Palette.h"

#include <QFontMetrics>
#include <QPaintDevice>
#include <QPainter>

namespace tilva::ui {

namespace {

constexpr int kIconSize = 16;
constexpr int kSide = 12;
constexpr int kSpace = 8;

} // namespace

int outlineButtonWidth(const QString &text, const QFont &font)
{
    // Icon alone: 16 + 24 - 4 = 36 pixels, slightly tighter than the padding used with text.
    if (text.isEmpty())
        return kIconSize + 2 * kSide - 4;
    // With a text 50 pixels wide this gives 12 + 16 + 8 + 50 + 12 = 98.
    return kSide + kIconSize + kSpace + QFontMetrics(font).horizontalAdvance(text) + kSide;
}

void paintOutlineButton(QPainter *painter, const QRect &rect, Icon icon, const QString &text,
                        const QFont &font, bool hovered)
{
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(QPen(hovered ? palette::emerald200 : palette::border, 1));
    painter->setBrush(hovered ? palette::emerald50 : palette::white);
    // The half-pixel inset puts the 1-pixel pen on whole pixels, which keeps the straight edges
    // sharp under antialiasing.
    painter->drawRoundedRect(QRectF(rect).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    const qreal dpr = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    const QPixmap pixmap = iconPixmap(icon, palette::slate700, QSize(kIconSize, kIconSize), dpr);
    if (text.isEmpty()) {
        // QRect::center() rounds down on even sizes, hence the - 1: in a 36-pixel button the
        // centre is 17, so the icon starts at 10 and leaves 10 on both sides.
        painter->drawPixmap(QRect(rect.center() - QPoint(kIconSize / 2 - 1, kIconSize / 2 - 1),
                                  QSize(kIconSize, kIconSize)),
                            pixmap);
    } else {
        const int width = outlineButtonWidth(text, font);
        // Spare width is split evenly: a 98-pixel content in a 120-pixel rect starts 11 pixels in,
        // and the icon at 11 + 12 = 23.
        const int left = rect.left() + (rect.width() - width) / 2 + kSide;
        painter->drawPixmap(
            QRect(left, rect.center().y() - kIconSize / 2 + 1, kIconSize, kIconSize), pixmap);
        painter->setFont(font);
        painter->setPen(palette::slate700);
        painter->drawText(QRect(left + kIconSize + kSpace, rect.top(), width, rect.height()),
                          Qt::AlignLeft | Qt::AlignVCenter, text);
    }
    painter->restore();
}

} // namespace tilva::ui
