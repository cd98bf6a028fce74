#include "ui/widgets/CardPainting.h"

#include "ui/frame/Palette.h"

#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPixmapCache>
#include <QTextLayout>

#include <algorithm>
#include <vector>

namespace tilva::ui {

void paintCardFrame(QPainter *painter, const QRectF &rect, bool hovered, bool focused)
{
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const QRectF body = rect.adjusted(0.5, 0.5, -0.5, -0.5);
    if (hovered) {
        // A soft shadow under the card the pointer is on.
        QPainterPath shadow;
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
        painter->drawRoundedRect(body.adjusted(1, 1, -1, -1), kCardRadius - 1, kCardRadius - 1);
    }
    painter->restore();
}

int paintWrappedText(QPainter *painter, const QRect &rect, const QString &text, const QFont &font,
                     const QColor &color, int maxLines)
{
    if (text.isEmpty() || rect.width() <= 0 || maxLines <= 0)
        return 0;
    const QFontMetrics metrics(font);
    QTextLayout layout(text, font);
    QTextOption option;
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
        if (static_cast<int>(pieces.size()) == maxLines) {
            more = true;
            break;
        }
        line.setLineWidth(rect.width());
        pieces.push_back({line.textStart(), line.textLength()});
    }
    layout.endLayout();

    painter->save();
    painter->setFont(font);
    painter->setPen(color);
    int y = rect.top();
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        QString piece = text.mid(pieces[i].start, pieces[i].length);
        const bool last = i + 1 == pieces.size();
        if (last && more)
            piece = metrics.elidedText(text.mid(pieces[i].start), Qt::ElideRight, rect.width());
        painter->drawText(QRect(rect.left(), y, rect.width(), metrics.height()),
                          Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, piece.trimmed());
        y += metrics.lineSpacing();
    }
    painter->restore();
    return static_cast<int>(pieces.size()) * metrics.lineSpacing();
}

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

bool NineSlice::fits(const QSize &card) const
{
    return card.width() > 2 * half_ && card.height() > 2 * half_;
}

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
    const int dstX[] = {card.left() - around_.left(), card.left() + half_, card.right() + 1 - half_,
                        card.right() + 1 + around_.right()};
    const int dstY[] = {card.top() - around_.top(), card.top() + half_, card.bottom() + 1 - half_,
                        card.bottom() + 1 + around_.bottom()};
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column) {
            const QRect target(QPoint(dstX[column], dstY[row]),
                               QPoint(dstX[column + 1] - 1, dstY[row + 1] - 1));
            const QRectF source(QPointF(srcX[column], srcY[row]) * dpr,
                                QPointF(srcX[column + 1], srcY[row + 1]) * dpr);
            if (!target.isEmpty())
                painter.drawPixmap(target, tile, source);
        }
    }
}

} // namespace tilva::ui
