/*
 * Paints a product as a card and tells the view how high that card wants to be. From top to bottom
 * a card holds an optional picture, the name and category with the two buttons beside them, the
 * amounts, and the stock line. All texts and flags come from the index's roles; the model itself
 * is asked only for the catalogue that holds the picture's source. The rectangles are worked out
 * from the card's own rectangle each time, so painting and mouse handling share the same geometry
 * without storing it.
 */
#include "ui/screens/products/ProductCardDelegate.h"

#include "storage/ImageSource.h"
#include "ui/frame/Icons.h"
#include "ui/frame/Palette.h"
#include "ui/screens/products/ProductFigures.h"
#include "ui/screens/products/ProductListModel.h"
#include "ui/widgets/CardPainting.h"
#include "ui/widgets/PictureCache.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace tilva::ui {

namespace {

constexpr int kPadding = 16;
constexpr int kButton = 32;

// Draws a 16 px icon around the centre of the button, with a rounded fill behind it only while
// hovered. The pixmap is made for the device's pixel ratio so that it stays sharp on dense
// screens.
void paintIconButton(QPainter *painter, const QRect &rect, Icon icon, const QColor &color,
                     const QColor &hoverFill, bool hovered)
{
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    if (hovered) {
        painter->setPen(Qt::NoPen);
        painter->setBrush(hoverFill);
        painter->drawRoundedRect(QRectF(rect), 8, 8);
    }
    const qreal dpr = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    painter->drawPixmap(QRect(rect.center() - QPoint(8, 8), QSize(16, 16)),
                        iconPixmap(icon, color, QSize(16, 16), dpr));
    painter->restore();
}

} // namespace

ProductCardDelegate::ProductCardDelegate(const ProductListModel &model, PictureCache &pictures,
                                         QObject *parent)
    : EditDeleteCardDelegate(parent)
    , model_(model)
    , pictures_(pictures)
{}

// Only stores the choice; no repaint is asked for here.
void ProductCardDelegate::setShownAmounts(bool cost, bool margin)
{
    showCost_ = cost;
    showMargin_ = margin;
}

// These texts are also what paint() compares its lines against, so a label changed here must
// change there too, or its line disappears from the card.
QStringList ProductCardDelegate::amountLabels() const
{
    QStringList labels{QStringLiteral("Prix de vente")};
    if (showCost_)
        labels << QStringLiteral("Prix d'achat");
    if (showMargin_)
        labels << QStringLiteral("Marge");
    return labels;
}

QColor ProductCardDelegate::marginColor(const QModelIndex &index)
{
    return index.data(ProductListModel::LossRole).toBool() ? palette::red600 : palette::emerald700;
}

int ProductCardDelegate::cardHeight(bool withPictures)
{
    return kBodyHeight + (withPictures ? kPictureHeight : 0);
}

// Goes by the height given and not by the product, so a card without an image that is laid out as
// high as its neighbours gets the same picture area and its texts line up with theirs.
bool ProductCardDelegate::hasPictureArea(const QRect &rect)
{
    return rect.height() >= cardHeight(true);
}

QRect ProductCardDelegate::bodyRect(const QRect &rect) const
{
    const int top = hasPictureArea(rect) ? kPictureHeight : 0;
    return rect.adjusted(kPadding, top + kPadding, -kPadding, -kPadding);
}

// Without the right to manage, the rectangle is empty. Otherwise the buttons reach 6 px into the
// right padding and 4 px above the body. For a card 300 px wide starting at x = 0, body.right() is
// 283 and right is 289, so Delete covers 258 to 289 and Edit 223 to 254.
QRect ProductCardDelegate::buttonRect(const QRect &rect, Button button) const
{
    if (!canManage_)
        return {};
    const QRect body = bodyRect(rect);
    const int right = body.right() + 6;
    const int x = button == Button::Delete ? right - kButton + 1 : right - 2 * kButton - 2;
    return QRect(x, body.top() - 4, kButton, kButton);
}

// Works down the card with a running y for the amounts and the stock. The outer save and restore
// keep this card's fonts, pens and hints from reaching whatever the painter draws next.
void ProductCardDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                const QModelIndex &index) const
{
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const bool focused = option.state.testFlag(QStyle::State_HasFocus);
    paintCardFrame(painter, option.rect, false, focused);

    if (hasPictureArea(option.rect)) {
        // The picture fills the top of the card; the card's corners clip it. A card without
        // one, in a row with pictures, shows an empty picture area.
        const QRect area(option.rect.left() + 1, option.rect.top() + 1, option.rect.width() - 2,
                         kPictureHeight - 1);
        QPainterPath clip;
        // The rounded rectangle rounds the top corners, and the plain one added below squares off
        // the bottom ones, where the body follows. The winding rule makes the two a union; with
        // the default odd-even rule their overlap would be cut out.
        clip.addRoundedRect(QRectF(area), kCardRadius - 1, kCardRadius - 1);
        clip.addRect(QRectF(area.left(), area.top() + kCardRadius, area.width(),
                            area.height() - kCardRadius));
        clip.setFillRule(Qt::WindingFill);
        // This inner state holds the clip, which has to be gone before the dividing line and the
        // body are drawn.
        painter->save();
        painter->setClipPath(clip);
        const auto key
            = static_cast<std::size_t>(index.data(ProductListModel::ImageKeyRole).toULongLong());
        const qreal dpr = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        QImage image;
        // A key of 0 means no picture: nothing is loaded and the package icon stands in. A key
        // whose picture comes back null shows the image icon instead.
        if (key != 0) {
            const CataloguePtr catalogue = model_.catalogue();
            const int row = index.data(ProductListModel::CatalogueRowRole).toInt();
            // Buckets of 64 px, so that resizing the window does not decode at every pixel.
            const int width = (int(std::ceil(area.width() * dpr)) + 63) / 64 * 64;
            // An area 298 px wide at a ratio of 1 asks for 320: 298 + 63 is 361, which holds 64
            // five times. The loader captures the catalogue and the row by value, so it depends
            // neither on the index nor on this call's locals.
            image = pictures_.picture(
                key, QSize(width, int(std::ceil(area.height() * dpr))),
                [catalogue, row] { return storage::convertImageSrc(catalogue->at(row).image()); });
        }
        if (!image.isNull()) {
            painter->setRenderHint(QPainter::SmoothPixmapTransform);
            drawImageCovering(painter, QRectF(area), image);
        } else {
            painter->fillRect(area, palette::slate100);
            painter->drawPixmap(QRect(area.center() - QPoint(16, 16), QSize(32, 32)),
                                iconPixmap(key != 0 ? Icon::Image : Icon::Package,
                                           palette::slate300, QSize(32, 32), dpr));
        }
        painter->restore();
        painter->setPen(QPen(palette::border, 1));
        painter->drawLine(QPointF(area.left(), area.bottom() + 0.5),
                          QPointF(area.right(), area.bottom() + 0.5));
    }

    const QRect body = bodyRect(option.rect);
    const QFont nameFont = fontAt(option.font, 16, QFont::DemiBold);
    const QFont categoryFont = fontAt(option.font, 13);
    const QFont lineFont = fontAt(option.font, 14);
    const QFont amountFont = fontAt(option.font, 14, QFont::Medium);
    const QFont stockFont = fontAt(option.font, 16, QFont::Bold);

    // The name stops 8 px before the Edit button, or uses the whole body when there are no
    // buttons.
    const int textRight
        = canManage_ ? buttonRect(option.rect, Button::Edit).left() - 8 : body.right();
    const QRect nameRect(body.left(), body.top(), textRight - body.left() + 1,
                         linesHeight(nameFont, 2));
    const int nameUsed = paintWrappedText(painter, nameRect, index.data(Qt::DisplayRole).toString(),
                                          nameFont, palette::foreground, 2);
    const QString category = index.data(ProductListModel::CategoryRole).toString();
    if (!category.isEmpty()) {
        painter->setFont(categoryFont);
        painter->setPen(palette::mutedForeground);
        // Placed under the lines the name really used, so the category moves up beneath a short
        // name while the amounts stay put.
        const QRect categoryRect(body.left(), body.top() + nameUsed + 2, nameRect.width(),
                                 linesHeight(categoryFont, 1));
        painter->drawText(
            categoryRect, Qt::AlignLeft | Qt::AlignVCenter,
            QFontMetrics(categoryFont).elidedText(category, Qt::ElideRight, categoryRect.width()));
    }

    // The hover test uses the same rectangles as editorEvent(), so the button that lights up is
    // the one a click would hit.
    if (canManage_) {
        const QPoint pointer = pointerOverCard(option);
        const QRect edit = buttonRect(option.rect, Button::Edit);
        const QRect remove = buttonRect(option.rect, Button::Delete);
        paintIconButton(painter, edit, Icon::Pencil, palette::slate600, palette::slate100,
                        edit.contains(pointer));
        paintIconButton(painter, remove, Icon::Trash2, palette::red600, palette::red50,
                        remove.contains(pointer));
    }

    // Prices from a fixed line down, so every card of a row lines up.
    const int lineHeight = 24;
    // Room for two name lines and one category line is counted even when the name is shorter or
    // the category is empty.
    int y = body.top() + linesHeight(nameFont, 2) + linesHeight(categoryFont, 1) + 14;
    const struct
    {
        const char *label;
        int role;
        QColor color;
    } lines[] = {
        {"Prix de vente", ProductListModel::PriceTextRole, palette::foreground},
        {"Prix d'achat", ProductListModel::CostTextRole, palette::slate600},
        {"Marge", ProductListModel::MarginTextRole, marginColor(index)},
    };
    // The lines the user may see, as amountLabels() tells them.
    const QStringList shown = amountLabels();
    for (const auto &line : lines) {
        // A hidden amount does not advance y, so the lines after it, and the stock below, move up
        // by 24 px each.
        if (!shown.contains(QString::fromUtf8(line.label)))
            continue;
        const QRect rect(body.left(), y, body.width(), lineHeight);
        painter->setFont(lineFont);
        painter->setPen(palette::mutedForeground);
        painter->drawText(rect, Qt::AlignLeft | Qt::AlignVCenter, QString::fromUtf8(line.label));
        painter->setFont(amountFont);
        painter->setPen(line.color);
        painter->drawText(rect, Qt::AlignRight | Qt::AlignVCenter,
                          index.data(line.role).toString());
        y += lineHeight;
    }

    y += 10;
    painter->setPen(QPen(palette::border, 1));
    painter->drawLine(QPointF(body.left(), y + 0.5), QPointF(body.right(), y + 0.5));
    y += 11;
    const QRect stockRect(body.left(), y, body.width(), 26);
    painter->setFont(lineFont);
    painter->setPen(palette::mutedForeground);
    const bool negative = index.data(ProductListModel::NegativeStockRole).toBool();
    const bool low = index.data(ProductListModel::LowStockRole).toBool();
    // Negative stock wins over low stock when both flags are set.
    const QColor stockColor
        = negative ? palette::red600 : (low ? palette::amber600 : palette::foreground);
    const QString stock = index.data(ProductListModel::StockTextRole).toString();
    // The stock figure is right-aligned, so the icon's place follows from the figure's width: 22
    // px more leaves room for the 16 px icon and a small gap. The place is worked out before the
    // label, because the negative warning must end 6 px short of it.
    const int iconLeft = stockRect.right() - QFontMetrics(stockFont).horizontalAdvance(stock) - 22;
    if (negative) {
        // The request for a count takes the label's place: the card has no room for a line.
        const QFont warningFont = fontAt(option.font, 11, QFont::DemiBold);
        painter->setFont(warningFont);
        painter->setPen(palette::red600);
        const QRect warningRect(stockRect.left(), stockRect.top(), iconLeft - 6 - stockRect.left(),
                                stockRect.height());
        painter->drawText(warningRect, Qt::AlignLeft | Qt::AlignVCenter,
                          QFontMetrics(warningFont)
                              .elidedText(QString::fromUtf8(kNegativeStockWarning), Qt::ElideRight,
                                          warningRect.width()));
    } else {
        painter->drawText(stockRect, Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Stock"));
    }
    painter->setFont(stockFont);
    painter->setPen(stockColor);
    painter->drawText(stockRect, Qt::AlignRight | Qt::AlignVCenter, stock);
    // The icon takes the figure's colour, red for negative and amber for low.
    if (low || negative) {
        const QRect icon(iconLeft, stockRect.center().y() - 8, 16, 16);
        const qreal dpr = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        painter->drawPixmap(icon, iconPixmap(Icon::TriangleAlert, stockColor, QSize(16, 16), dpr));
    }
    painter->restore();
}

// The height depends on this product's own image, while paint() follows the height the view
// finally gives the card.
QSize ProductCardDelegate::sizeHint(const QStyleOptionViewItem &, const QModelIndex &index) const
{
    return QSize(300, cardHeight(index.data(ProductListModel::HasImageRole).toBool()));
}

// Without the right to manage, events are left unhandled here. Otherwise the base class receives
// both button rectangles and the row they belong to.
bool ProductCardDelegate::editorEvent(QEvent *event, QAbstractItemModel *,
                                      const QStyleOptionViewItem &option, const QModelIndex &index)
{
    if (!canManage_)
        return false;
    return takeButtonEvent(event, buttonRect(option.rect, Button::Edit),
                           buttonRect(option.rect, Button::Delete), index.row());
}

} // namespace tilva::ui
