#pragma once

#include <QColor>
#include <QFont>
#include <QMargins>
#include <QPixmap>
#include <QRect>
#include <QString>

#include <cstddef>
#include <functional>
#include <initializer_list>
#include <optional>

class QEvent;
class QImage;
class QMouseEvent;
class QPainter;
class QStyleOptionViewItem;

namespace tilva::ui {

inline constexpr qreal kCardRadius = 12;

// The event as a press, release or double click of the left button, which is all the buttons
// painted on a card answer; none for any other event.
const QMouseEvent *leftButtonEvent(const QEvent *event);

// Which of the buttons painted on a card, at `buttons`, a left-button press, release or double
// click falls on: its place in the list; none for any other event or a point on none of them.
std::optional<std::size_t> cardButtonAt(const QEvent *event, std::initializer_list<QRect> buttons);

// Where the pointer stands in the view's viewport while it is over the card painted with
// `option`, for its buttons' hover colours; a point on no card otherwise.
QPoint pointerOverCard(const QStyleOptionViewItem &option);

// The theme's card drawn by hand for the delegates: white, thin border, rounded; the border
// turns emerald under the pointer and a ring shows the keyboard focus.
void paintCardFrame(QPainter *painter, const QRectF &rect, bool hovered, bool focused);

// The text wrapped to the rectangle's width in at most `maxLines` lines, the last one elided;
// returns the height used. The lines' layout is kept for the next paints.
int paintWrappedText(QPainter *painter, const QRect &rect, const QString &text, const QFont &font,
                     const QColor &color, int maxLines);

// One line of text in the rectangle, vertically centred and placed across it by `horizontal`
// (left, right or centred), as drawText would; the painter keeps the font and colour. Its
// layout is kept for the next paints.
void paintTextLine(QPainter *painter, const QRect &rect, const QString &text, const QFont &font,
                   const QColor &color, Qt::Alignment horizontal = Qt::AlignLeft);

// The height of `lines` lines of the font.
int linesHeight(const QFont &font, int lines);

// Cover: the largest centred part of the picture with the target's shape, drawn over it.
void drawImageCovering(QPainter *painter, const QRectF &target, const QImage &image);

// A card with what is drawn around it (a shadow), pieced for any size from the picture of a
// small one: its four corners as they are, its edges and its middle stretched along them. What
// is drawn must be straight along the small card's middle row and column, so that the pieces
// join without a seam. `around` is the room the drawing takes outside the card on each side;
// `half` is half the small card's side, more than any corner's radius.
class NineSlice
{
public:
    using Draw = std::function<void(QPainter &painter, const QRectF &card)>;

    NineSlice(QMargins around, int half);

    // Whether a card of that size can be pieced (it is larger than the small one).
    bool fits(const QSize &card) const;
    // The small card's picture at that ratio, drawn once under `key` and kept.
    QPixmap tile(const QString &key, qreal dpr, const Draw &draw) const;
    // The pieces of `tile` around `card`.
    void paint(QPainter &painter, const QPixmap &tile, const QRect &card, qreal dpr) const;

private:
    QMargins around_;
    int half_;
};

// The font at a pixel size and weight.
QFont fontAt(const QFont &base, int pixelSize, QFont::Weight weight = QFont::Normal);

} // namespace tilva::ui
