/*
 * Paints the parts of a card (frame, text, covering image, stretched tiles) and tells which button
 * of a card a mouse event falls on. The costly results are made once and kept: frame pieces per
 * hover and focus state, laid-out text per font, width and line limit, and tiles in the
 * application's pixmap cache. Later paints only lay these down with image copies, plain fills and
 * static text. The frame and text caches are function statics without a lock, which ties these
 * functions to one thread.
 */
#include "ui/widgets/CardPainting.h"

#include "ui/frame/Palette.h"

#include <QAbstractItemView>
#include <QCache>
#include <QCursor>
#include <QFontMetrics>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPixmapCache>
#include <QStaticText>
#include <QStyleOptionViewItem>
#include <QTextLayout>

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <vector>

namespace tilva::ui {

namespace {

void drawCardFrame(QPainter *painter, const QRectF &rect, bool hovered, bool focused)
{
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset puts the 1 px border on whole pixels: on a card from 0 to 33 the line
    // runs at 0.5 and 32.5, filling the first and last pixel instead of smearing over two.
    const QRectF body = rect.adjusted(0.5, 0.5, -0.5, -0.5);
    if (hovered) {
        // A soft shadow under the card the pointer is on.
        QPainterPath shadow;
        // Painted before the card, which then hides all but the lower edge. Moved down by 2, it
        // ends 1.5 px below the rect, within the kBelow rows kept for it.
        shadow.addRoundedRect(body.translated(0, 2), kCardRadius, kCardRadius);
        painter->fillPath(shadow, QColor(15, 23, 42, 18));
    }
    QPainterPath path;
    path.addRoundedRect(body, kCardRadius, kCardRadius);
    painter->fillPath(path, palette::card);
    painter->setPen(QPen(hovered ? palette::emerald500 : palette::border, 1));
    painter->drawPath(path);
    if (focused) {
        painter->setPen(QPen(palette::emerald500, 2));
        // The ring lies one pixel further in, so its radius is one less and its curve stays
        // parallel to the border.
        painter->drawRoundedRect(body.adjusted(1, 1, -1, -1), kCardRadius - 1, kCardRadius - 1);
    }
    painter->restore();
}

// The frame of a card, drawn once on a small card and kept: its four corners as they are, and
// for the straight parts the colours across each edge (from the outside in) and of the inside,
// laid down as solid fills: much cheaper than filling and stroking the rounded path.
struct FramePieces
{
    static constexpr int kCorner = 16; // more than the corners' radius
    // Two corners and a single middle pixel: 33, with index 16 in the middle. That column and row
    // cross only straight edges, so their colours hold for any length of edge.
    static constexpr int kSide = 2 * kCorner + 1;
    static constexpr int kBelow = 3; // the hover shadow reaches below the card
    QImage tile;                     // the small card, kSide square, with kBelow rows under it
    std::vector<QRgb> top, bottom, left, right;
    QRgb inside = 0;
};

const FramePieces &framePieces(bool hovered, bool focused)
{
    // Painting happens on the GUI thread only.
    static std::array<std::optional<FramePieces>, 4> cache;
    // Slot 0 is the plain frame, 1 focused, 2 hovered, 3 both. Each is drawn at its first use and
    // never replaced, so the returned reference stays valid; a colour changed later would not
    // reach it.
    std::optional<FramePieces> &slot = cache[std::size_t(hovered) * 2 + std::size_t(focused)];
    if (slot)
        return *slot;
    constexpr int corner = FramePieces::kCorner;
    constexpr int side = FramePieces::kSide;
    FramePieces pieces;
    pieces.tile = QImage(side, side + FramePieces::kBelow, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised pixels, and the area outside the rounded corners must stay
    // see-through.
    pieces.tile.fill(Qt::transparent);
    {
        // The painter lives in its own block so that it has finished before the pixels are read.
        QPainter on(&pieces.tile);
        drawCardFrame(&on, QRectF(0, 0, side, side), hovered, focused);
    }
    // Along the middle column, rows 0 to 15 give the top edge and rows 17 to 35 the bottom one
    // with the shadow rows; the left and right edges are read the same way along the middle row.
    // Pixel (16, 16) is the inside.
    for (int y = 0; y < corner; ++y)
        pieces.top.push_back(pieces.tile.pixel(corner, y));
    for (int y = corner + 1; y < pieces.tile.height(); ++y)
        pieces.bottom.push_back(pieces.tile.pixel(corner, y));
    for (int x = 0; x < corner; ++x)
        pieces.left.push_back(pieces.tile.pixel(x, corner));
    for (int x = corner + 1; x < side; ++x)
        pieces.right.push_back(pieces.tile.pixel(x, corner));
    pieces.inside = pieces.tile.pixel(corner, corner);
    slot = std::move(pieces);
    return *slot;
}

// One line per colour from `start`, each next one a pixel further along `step`, each
// `across` long; runs of one colour are one fill, and transparent lines are not drawn.
void fillLines(QPainter *painter, const std::vector<QRgb> &colours, QPoint start, QPoint step,
               int across)
{
    std::size_t i = 0;
    while (i < colours.size()) {
        std::size_t end = i + 1;
        while (end < colours.size() && colours[end] == colours[i])
            ++end;
        if (qAlpha(colours[i]) != 0) {
            const int run = int(end - i);
            const QPoint at = start + step * int(i);
            // A vertical step stacks horizontal lines, a horizontal step sets vertical ones side
            // by side. Colours a, a, b from (10, 5) with step (0, 1) and across 50 give a 50 x 2
            // fill at (10, 5), then a 50 x 1 fill at (10, 7).
            const QSize size = step.y() != 0 ? QSize(across, run) : QSize(run, across);
            painter->fillRect(QRect(at, size), QColor::fromRgba(colours[i]));
        }
        i = end;
    }
}

} // namespace

// Gives the event back as a mouse event if it is a press, release or double click of the left
// button, otherwise null. The type is tested first because the static cast is valid only for mouse
// events.
const QMouseEvent *leftButtonEvent(const QEvent *event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease
        && type != QEvent::MouseButtonDblClick)
        return nullptr;
    const auto *mouse = static_cast<const QMouseEvent *>(event);
    return mouse->button() == Qt::LeftButton ? mouse : nullptr;
}

// The answer is the rect's place in the list, counted from 0, and the first match wins where rects
// overlap. A null rect contains no point yet keeps its number, so the buttons after it are not
// renumbered.
std::optional<std::size_t> cardButtonAt(const QEvent *event, std::initializer_list<QRect> buttons)
{
    const QMouseEvent *mouse = leftButtonEvent(event);
    if (!mouse)
        return std::nullopt;
    const QPoint at = mouse->position().toPoint();
    std::size_t place = 0;
    for (const QRect &button : buttons) {
        if (button.contains(at))
            return place;
        ++place;
    }
    return std::nullopt;
}

// The position is in viewport coordinates. Without a view, or when the pointer is not over this
// item, it is (-1, -1), a point outside the viewport.
QPoint pointerOverCard(const QStyleOptionViewItem &option)
{
    const auto *view = qobject_cast<const QAbstractItemView *>(option.widget);
    return view && option.state.testFlag(QStyle::State_MouseOver)
               ? view->viewport()->mapFromGlobal(QCursor::pos())
               : QPoint(-1, -1);
}

void paintCardFrame(QPainter *painter, const QRectF &rect, bool hovered, bool focused)
{
    // A grid paints a score of cards at every keystroke: on a painter that only moves (no
    // scale), a whole-pixel card is laid down from the pieces of the small one.
    constexpr int corner = FramePieces::kCorner;
    const QRect card = rect.toRect();
    const bool plain = painter->deviceTransform().type() <= QTransform::TxTranslate;
    // The pieces need whole pixels and at least one pixel between the corners, so a card of 32 px
    // or less in either direction, or at a fractional position, takes the slower path drawing.
    if (!plain || QRectF(card) != rect || card.width() <= 2 * corner
        || card.height() <= 2 * corner) {
        drawCardFrame(painter, rect, hovered, focused);
        return;
    }
    const FramePieces &pieces = framePieces(hovered, focused);
    const int left = card.left();
    const int top = card.top();
    const int innerLeft = left + corner;
    const int innerTop = top + corner;
    const int innerWidth = card.width() - 2 * corner;
    const int innerHeight = card.height() - 2 * corner;
    // A card at left 10 and 200 wide has its corners at 10 and 194, with the straight part from 26
    // to 193, 168 px.
    const int rightCorner = left + card.width() - corner;
    const int bottomCorner = top + card.height() - corner;
    constexpr int tileRight = FramePieces::kSide - corner;
    constexpr int tileBottom = FramePieces::kSide - corner;
    // The bottom corners take the rows under the small card along, so a hover shadow is drawn
    // below the card's own rect.
    constexpr int bottomRows = corner + FramePieces::kBelow;
    painter->drawImage(QPoint(left, top), pieces.tile, QRect(0, 0, corner, corner));
    painter->drawImage(QPoint(rightCorner, top), pieces.tile, QRect(tileRight, 0, corner, corner));
    painter->drawImage(QPoint(left, bottomCorner), pieces.tile,
                       QRect(0, tileBottom, corner, bottomRows));
    painter->drawImage(QPoint(rightCorner, bottomCorner), pieces.tile,
                       QRect(tileRight, tileBottom, corner, bottomRows));
    fillLines(painter, pieces.top, QPoint(innerLeft, top), QPoint(0, 1), innerWidth);
    fillLines(painter, pieces.bottom, QPoint(innerLeft, bottomCorner), QPoint(0, 1), innerWidth);
    fillLines(painter, pieces.left, QPoint(left, innerTop), QPoint(1, 0), innerHeight);
    fillLines(painter, pieces.right, QPoint(rightCorner, innerTop), QPoint(1, 0), innerHeight);
    painter->fillRect(QRect(innerLeft, innerTop, innerWidth, innerHeight),
                      QColor::fromRgba(pieces.inside));
}

namespace {

// The lines of a text laid out for a font and a width, kept for the next paints: a grid paints
// the same names and figures again at every keystroke, and laying text out is most of the cost
// of a card. Painting happens on the GUI thread only.
struct LaidOutText
{
    // Both lists run in parallel, one width per line; paintTextLine() aligns by the width.
    std::vector<QStaticText> lines;
    std::vector<qreal> widths;
};

QStaticText preparedLine(const QString &text, const QFont &font)
{
    QStaticText line(text);
    // Plain text is forced, since QStaticText would otherwise guess and could read a name with
    // tags as rich text.
    line.setTextFormat(Qt::PlainText);
    line.setPerformanceHint(QStaticText::AggressiveCaching);
    // Laid out now for this font; painting with another font would lay the line out again.
    line.prepare(QTransform(), font);
    return line;
}

// `make` runs only when the text is not in the cache. The reference holds until the next call,
// whose insertion may evict the entry, so callers draw from it at once.
template<typename Make>
const LaidOutText &laidOut(const QString &text, const QFont &font, int width, int maxLines,
                           Make make)
{
    static QCache<QString, LaidOutText> cache(4000);
    // The separators keep neighbouring numbers apart: width 12 with 3 lines would otherwise read
    // like width 1 with 23 lines.
    const QString key = font.key() + QChar(0x1f) + QString::number(width) + QChar(0x1f)
                        + QString::number(maxLines) + QChar(0x1f) + text;
    if (const LaidOutText *found = cache.object(key))
        return *found;
    auto *made = new LaidOutText(make());
    // The cache owns the entry from here on. Its default cost of 1 is far below the limit, so the
    // insertion does not discard it and `made` can still be read.
    cache.insert(key, made);
    return *made;
}

// The lines of `text` wrapped to `width`, at most maxLines, the last one elided.
LaidOutText wrap(const QString &text, const QFont &font, int width, int maxLines)
{
    const QFontMetrics metrics(font);
    QTextLayout layout(text, font);
    QTextOption option;
    // Breaks between words where possible, and inside a word that is wider than the line.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    struct Piece
    {
        int start;
        int length;
    };
    std::vector<Piece> pieces;
    bool more = false;
    while (true) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        // One line beyond the limit is asked for just to learn whether text remains; it is not
        // kept.
        if (static_cast<int>(pieces.size()) == maxLines) {
            more = true;
            break;
        }
        line.setLineWidth(width);
        pieces.push_back({line.textStart(), line.textLength()});
    }
    layout.endLayout();
    LaidOutText out;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        QString piece = text.mid(pieces[i].start, pieces[i].length);
        // Elides from the start of the last kept line to the end of the whole text. The wrapped
        // piece alone already fits the width and would get no ellipsis.
        if (i + 1 == pieces.size() && more)
            piece = metrics.elidedText(text.mid(pieces[i].start), Qt::ElideRight, width);
        out.lines.push_back(preparedLine(piece.trimmed(), font));
        out.widths.push_back(out.lines.back().size().width());
    }
    return out;
}

// Draws the line with its top at `top`, vertically centred in `height` as drawText would.
void drawLine(QPainter *painter, const QStaticText &line, qreal x, int top, int height,
              const QFontMetrics &metrics)
{
    // A 16 px font in a height of 40 starts 12 px below the top.
    painter->drawStaticText(QPointF(x, top + (height - metrics.height()) / 2.0), line);
}

} // namespace

// Returns the height used, counted in line spacings, so that a caller can place what follows; 0
// when nothing is drawn. Only maxLines limits the text downwards: the rect's height is not looked
// at.
int paintWrappedText(QPainter *painter, const QRect &rect, const QString &text, const QFont &font,
                     const QColor &color, int maxLines)
{
    if (text.isEmpty() || rect.width() <= 0 || maxLines <= 0)
        return 0;
    const LaidOutText &text_ = laidOut(text, font, rect.width(), maxLines,
                                       [&] { return wrap(text, font, rect.width(), maxLines); });
    const QFontMetrics metrics(font);
    painter->save();
    painter->setFont(font);
    painter->setPen(color);
    int y = rect.top();
    for (const QStaticText &line : text_.lines) {
        drawLine(painter, line, rect.left(), y, metrics.height(), metrics);
        y += metrics.lineSpacing();
    }
    painter->restore();
    return static_cast<int>(text_.lines.size()) * metrics.lineSpacing();
}

// Draws the text on one line without wrapping, eliding or clipping, so a text wider than the rect
// runs past it. The font and pen set here stay on the painter.
void paintTextLine(QPainter *painter, const QRect &rect, const QString &text, const QFont &font,
                   const QColor &color, Qt::Alignment horizontal)
{
    if (text.isEmpty())
        return;
    // Width 0 marks single lines in the shared cache. paintWrappedText() turns such a width away,
    // so the two kinds of entry never mix.
    const LaidOutText &text_ = laidOut(text, font, 0, 1, [&] {
        LaidOutText out;
        out.lines.push_back(preparedLine(text, font));
        out.widths.push_back(out.lines.back().size().width());
        return out;
    });
    const qreal width = text_.widths.front();
    qreal x = rect.left();
    // With a rect at left 100 and 80 wide, a 30 px text starts at 150 when right-aligned and at
    // 125 when centred.
    if (horizontal.testFlag(Qt::AlignRight))
        x = rect.left() + rect.width() - width;
    else if (horizontal.testFlag(Qt::AlignHCenter))
        x = rect.left() + (rect.width() - width) / 2;
    painter->setFont(font);
    painter->setPen(color);
    drawLine(painter, text_.lines.front(), x, rect.top(), rect.height(), QFontMetrics(font));
}

// Uses the same line spacing as paintWrappedText(), so a space reserved for n lines matches what n
// painted lines report.
int linesHeight(const QFont &font, int lines)
{
    return QFontMetrics(font).lineSpacing() * lines;
}

QFont fontAt(const QFont &base, int pixelSize, QFont::Weight weight)
{
    QFont font(base);
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    return font;
}

void drawImageCovering(QPainter *painter, const QRectF &target, const QImage &image)
{
    const QSizeF source = image.size();
    // The larger ratio fills the target both ways and the surplus is cropped equally on both
    // sides. A 400 x 400 image in a 200 x 100 target gets scale 0.5, and its middle 400 x 200 part
    // is drawn, from y = 100. The image must not be empty, as its size is a divisor.
    const qreal scale
        = std::max(target.width() / source.width(), target.height() / source.height());
    const QSizeF used(target.width() / scale, target.height() / scale);
    painter->drawImage(
        target, image,
        QRectF(QPointF((source.width() - used.width()) / 2, (source.height() - used.height()) / 2),
               used));
}

NineSlice::NineSlice(QMargins around, int half)
    : around_(around)
    , half_(half)
{}

// Strictly larger, so at least one pixel is left between the halves: with a half of 20 the card
// must be 41 px or more each way.
bool NineSlice::fits(const QSize &card) const
{
    return card.width() > 2 * half_ && card.height() > 2 * half_;
}

// Returns the tile kept under `key`, calling `draw` only when there is none. The key must tell
// apart all that changes the picture, the pixel ratio included, because nothing is added to it
// here. The pixmap cache may drop a tile at any time, after which it is drawn again.
QPixmap NineSlice::tile(const QString &key, qreal dpr, const Draw &draw) const
{
    QPixmap tile;
    if (QPixmapCache::find(key, &tile))
        return tile;
    const QSize size(around_.left() + 2 * half_ + around_.right(),
                     around_.top() + 2 * half_ + around_.bottom());
    tile = QPixmap((QSizeF(size) * dpr).toSize());
    tile.setDevicePixelRatio(dpr);
    tile.fill(Qt::transparent);
    QPainter painter(&tile);
    painter.setRenderHint(QPainter::Antialiasing);
    // `draw` works in logical pixels and gets the body's rect; the margins around it are room for
    // what spills over, such as a shadow.
    draw(painter, QRectF(around_.left(), around_.top(), 2 * half_, 2 * half_));
    painter.end();
    QPixmapCache::insert(key, tile);
    return tile;
}

void NineSlice::paint(QPainter &painter, const QPixmap &tile, const QRect &card, qreal dpr) const
{
    const int width = around_.left() + 2 * half_ + around_.right();
    const int height = around_.top() + 2 * half_ + around_.bottom();
    // Columns and rows of the tile (in its logical pixels) and where each lands.
    const int srcX[] = {0, around_.left() + half_, around_.left() + half_ + 1, width};
    const int srcY[] = {0, around_.top() + half_, around_.top() + half_ + 1, height};
    // QRect::right() is the last pixel inside, hence the + 1. A card at left 10 and 100 wide, with
    // a half of 20 and margins of 4, has its column bounds at 6, 30, 90 and 114.
    const int dstX[] = {card.left() - around_.left(), card.left() + half_, card.right() + 1 - half_,
                        card.right() + 1 + around_.right()};
    const int dstY[] = {card.top() - around_.top(), card.top() + half_, card.bottom() + 1 - half_,
                        card.bottom() + 1 + around_.bottom()};
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column) {
            const QRect target(QPoint(dstX[column], dstY[row]),
                               QPoint(dstX[column + 1] - 1, dstY[row + 1] - 1));
            // The source of drawPixmap() is in the pixmap's own device pixels, so the logical
            // bounds are multiplied by the ratio; `dpr` must be the one the tile was made with.
            const QRectF source(QPointF(srcX[column], srcY[row]) * dpr,
                                QPointF(srcX[column + 1], srcY[row + 1]) * dpr);
            if (!target.isEmpty())
                painter.drawPixmap(target, tile, source);
        }
    }
}

} // namespace tilva::ui
