#include "ui/screens/home/HomeCards.h"

#include "ui/frame/Palette.h"
#include "ui/frame/Theme.h"
#include "ui/widgets/CardPainting.h"

#include <QEnterEvent>
#include <QFocusEvent>
#include <QFontInfo>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPixmapCache>
#include <QVBoxLayout>

#include <cmath>

namespace tilva::ui {

namespace {

constexpr int kMenuIconSize = 28;
constexpr int kMenuTileSize = 56;
constexpr int kChevronSize = 20;
constexpr int kFigureIconSize = 22;
constexpr int kFigureTileSize = 44;
// The smallest the amount of a figure gets in a narrow card.
constexpr int kSmallestFigure = 15;

// A rounded tile in a pale tint holding the icon in its accent colour.
QLabel *iconTile(Icon icon, const QColor &accent, const QColor &tint, int tileSize, int iconSize,
                 QWidget *parent)
{
    auto *tile = new QLabel(parent);
    tile->setFixedSize(tileSize, tileSize);
    tile->setAlignment(Qt::AlignCenter);
    // The tile lies over its card: without this the label, not the card, would be the target of
    // the mouse there.
    tile->setAttribute(Qt::WA_TransparentForMouseEvents);
    tile->setStyleSheet(
        QStringLiteral("background: %1; border-radius: %2px;").arg(tint.name()).arg(tileSize / 4));
    tile->setPixmap(iconPixmap(icon, accent, QSize(iconSize, iconSize), tile->devicePixelRatioF()));
    return tile;
}

// Six rounded rectangles, each 1.2 px larger than the last and fainter, pile up into a blur that
// leans downwards. With strength 22 the alphas are 11, 7, 5, 4, 3 and 3; the floor of 1 keeps a
// weak layer from vanishing. The caller sets antialiasing; the brush is left changed.
void drawSoftShadow(QPainter &painter, const QRectF &card, qreal radius, int strength)
{
    painter.setPen(Qt::NoPen);
    for (int i = 1; i <= 6; ++i) {
        QColor shade(15, 23, 42, qMax(1, strength / (i + 1)));
        painter.setBrush(shade);
        const qreal grow = i * 1.2;
        painter.drawRoundedRect(card.adjusted(-grow * 0.6, -grow * 0.2, grow * 0.6, grow * 1.2),
                                radius + grow, radius + grow);
    }
}

// Room the menu card's shadow takes around the card, inside the widget; and the small card it
// is pieced from, larger than the outer layer's radius.
constexpr int kFaceLeft = 6;
constexpr int kFaceTop = 3;
constexpr int kFaceRight = 6;
constexpr int kFaceBottom = 9;
// The outermost layer grows by 6 x 1.2 = 7.2 px, which reaches 4.32 px at the sides, 1.44 above
// and 8.64 below, within 6, 3 and 9. Its corner radius is 16 + 7.2 = 23.2, under the 24 here. More
// layers, a larger growth or a larger radius need these numbers raised too.
const NineSlice kFaceSlice(QMargins(kFaceLeft, kFaceTop, kFaceRight, kFaceBottom), 24);

// The card's face: its shadow, then the card filled and edged. The shadow's six layers of
// antialiased, blended corners and the card's rounded fill and edge are the dearest part of
// painting a menu card: at a whole scale they are drawn once per look around a small card,
// and every card's face is pieced from that. At a fractional scale the pieces would land
// rounded to the pixel and move the crisp edge: the shadow is kept per size there, and the
// card is drawn over it.
void paintCardFace(QPainter &painter, QSize area, qreal dpr, const QRect &card, qreal radius,
                   int strength, const QColor &fill, const QColor &edge)
{
    const auto drawCard = [&](QPainter &on, const QRectF &rect) {
        on.setBrush(fill);
        on.setPen(QPen(edge, 1));
        on.drawRoundedRect(rect, radius, radius);
    };
    if (dpr == std::round(dpr) && kFaceSlice.fits(card.size())) {
        // The card's size is left out of the key because one tile serves every size. A new
        // parameter that changes the look must join it, or cards would share the wrong face.
        const QString key = QStringLiteral("tilva-card-face@%1:%2:%3:%4:%5")
                                .arg(dpr)
                                .arg(radius)
                                .arg(strength)
                                .arg(fill.rgba())
                                .arg(edge.rgba());
        const QPixmap tile = kFaceSlice.tile(key, dpr, [&](QPainter &on, const QRectF &small) {
            drawSoftShadow(on, small, radius, strength);
            drawCard(on, small);
        });
        kFaceSlice.paint(painter, tile, card, dpr);
        return;
    }
    // This pixmap covers the whole widget, so its size and the card's place in it are part of the
    // key. Fill and edge are not: the card is drawn afresh over the shadow each time.
    const QString key = QStringLiteral("tilva-card-shadow:%1x%2@%3:%4,%5,%6,%7:%8:%9")
                            .arg(area.width())
                            .arg(area.height())
                            .arg(dpr)
                            .arg(card.x())
                            .arg(card.y())
                            .arg(card.width())
                            .arg(card.height())
                            .arg(radius)
                            .arg(strength);
    QPixmap shadow;
    if (!QPixmapCache::find(key, &shadow)) {
        shadow = QPixmap(area * dpr);
        shadow.setDevicePixelRatio(dpr);
        // A new pixmap's pixels are undefined until filled.
        shadow.fill(Qt::transparent);
        QPainter layer(&shadow);
        layer.setRenderHint(QPainter::Antialiasing);
        drawSoftShadow(layer, card, radius, strength);
        // Painting must end before the pixmap is shared with the cache.
        layer.end();
        QPixmapCache::insert(key, shadow);
    }
    painter.drawPixmap(QPointF(0, 0), shadow);
    drawCard(painter, card);
}

// Where a menu card puts its parts, inside its contents margins.
constexpr int kMenuMarginLeft = 22;
constexpr int kMenuMarginTop = 16;
constexpr int kMenuMarginRight = 20;
constexpr int kMenuMarginBottom = 22;
constexpr int kMenuSpacing = 18;
constexpr int kMenuTextSpacing = 4;

// The height a line of text takes, as a label would measure it.
int lineHeight(const QFont &font, const QString &text)
{
    // The large rectangle is only room to measure in; without a wrap flag the text is not folded
    // to its width.
    return QFontMetrics(font).boundingRect(QRect(0, 0, 2000, 2000), Qt::AlignLeft, text).height();
}

} // namespace

MenuCard::MenuCard(Icon icon, const QColor &accent, const QColor &tint, const QString &title,
                   const QString &subtitle, const QString &route, QWidget *parent)
    : QAbstractButton(parent)
    , route_(route)
    , icon_(icon)
    , accent_(accent)
    , tint_(tint)
    , title_(title)
    , subtitle_(subtitle)
{
    setObjectName(QStringLiteral("MenuCard"));
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    // The card paints its own words and sets no button text, so assistive tools are given them
    // here.
    setAccessibleName(title);
    setAccessibleDescription(subtitle);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

std::vector<IconRequest> MenuCard::iconsOf(Icon icon, const QColor &accent)
{
    // These requests must stay equal to those paintEvent makes: same icon, colour and size.
    return {{icon, accent, QSize(kMenuIconSize, kMenuIconSize)},
            {Icon::ChevronRight, palette::slate300, QSize(kChevronSize, kChevronSize)}};
}

// Starts from the widget's own font, so the family follows the style. Measuring and painting both
// call this; a size set in only one of them would misplace the text.
QFont MenuCard::titleFont() const
{
    QFont f = font();
    f.setPixelSize(18);
    f.setWeight(QFont::DemiBold);
    return f;
}

QFont MenuCard::subtitleFont() const
{
    QFont f = font();
    f.setPixelSize(14);
    return f;
}

QSize MenuCard::sizeHint() const
{
    return {320, 96};
}

const MenuCard::TextMeasures &MenuCard::measures() const
{
    // Filled on first use, also from const callers. The texts are fixed at construction, so only a
    // font change makes the measures stale, and changeEvent drops them then.
    if (!measures_) {
        const QFont title = titleFont();
        const QFont subtitle = subtitleFont();
        measures_ = TextMeasures{QFontMetrics(title).horizontalAdvance(title_),
                                 QFontMetrics(subtitle).horizontalAdvance(subtitle_),
                                 lineHeight(title, title_), lineHeight(subtitle, subtitle_)};
    }
    return *measures_;
}

QSize MenuCard::minimumSizeHint() const
{
    const TextMeasures &m = measures();
    const int texts = std::max(m.titleAdvance, m.subtitleAdvance);
    // Everything but the texts takes 22 + 56 + 18 + 18 + 20 + 20 = 154 px, so a longest line of
    // 200 px asks for 354. paintEvent leaves the texts exactly the widget's width less 154.
    const int width = kMenuMarginLeft + kMenuTileSize + kMenuSpacing + texts + kMenuSpacing
                      + kChevronSize + kMenuMarginRight;
    const int height = std::max(kMenuTileSize, m.titleHeight + kMenuTextSpacing + m.subtitleHeight);
    return {width, height + kMenuMarginTop + kMenuMarginBottom};
}

void MenuCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal radius = 16;
    const QRect card = rect().adjusted(kFaceLeft, kFaceTop, -kFaceRight, -kFaceBottom);
    // A disabled card stays flat even with the pointer over it.
    const bool lifted = (hovered_ || isDown()) && isEnabled();

    paintCardFace(painter, size(), devicePixelRatioF(), card, radius, lifted ? 46 : 22,
                  isDown() ? palette::slate50 : palette::white,
                  lifted ? palette::emerald200 : palette::slate200);

    // keyboardFocus_ keeps its value when focus leaves, so hasFocus() must be tested as well. The
    // ring reaches about 2 px outside the card, within the 3 px left above it.
    if (hasFocus() && keyboardFocus_) {
        QColor ring = palette::emerald500;
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(ring, 2));
        painter.drawRoundedRect(card.adjusted(-1, -1, 1, 1), radius + 1, radius + 1);
    }

    const QRect contents
        = rect().adjusted(kMenuMarginLeft, kMenuMarginTop, -kMenuMarginRight, -kMenuMarginBottom);
    const qreal dpr = devicePixelRatioF();

    // The tile with its icon, centred down the left.
    const QRect tile(contents.left(), contents.top() + (contents.height() - kMenuTileSize) / 2,
                     kMenuTileSize, kMenuTileSize);
    // Pen and brush are set anew, since the face and the ring may have left theirs on the painter.
    painter.setPen(Qt::NoPen);
    painter.setBrush(tint_);
    painter.drawRoundedRect(tile, kMenuTileSize / 4, kMenuTileSize / 4);
    // QRect::center() of a 56 px tile falls at 27, not 28; less 14 that gives 13, and the added
    // pixel brings the icon to (56 - 28) / 2 = 14.
    const QPoint iconAt = tile.center() - QPoint(kMenuIconSize, kMenuIconSize) / 2 + QPoint(1, 1);
    painter.drawPixmap(iconAt,
                       iconPixmap(icon_, accent_, QSize(kMenuIconSize, kMenuIconSize), dpr));

    // The chevron on the right, centred down.
    const QRect chevron(contents.right() + 1 - kChevronSize,
                        contents.top() + (contents.height() - kChevronSize) / 2, kChevronSize,
                        kChevronSize);
    painter.drawPixmap(chevron.topLeft(), iconPixmap(Icon::ChevronRight, palette::slate300,
                                                     QSize(kChevronSize, kChevronSize), dpr));

    // Title over subtitle, the pair centred down between them.
    const QFont titleF = titleFont();
    const QFont subtitleF = subtitleFont();
    const int titleHeight = measures().titleHeight;
    const int subtitleHeight = measures().subtitleHeight;
    // QRect::right() is the last pixel inside, hence the 1 added to get the edge.
    const int left = tile.right() + 1 + kMenuSpacing;
    const int width = chevron.left() - kMenuSpacing - left;
    // The odd pixel goes above, as a layout's two stretches would share it.
    const int spare = contents.height() - titleHeight - kMenuTextSpacing - subtitleHeight;
    // With 5 px to spare, 3 go above and 2 below.
    const int top = contents.top() + (spare + 1) / 2;
    painter.setFont(titleF);
    painter.setPen(palette::slate900);
    painter.drawText(QRect(left, top, width, titleHeight), Qt::AlignLeft | Qt::AlignVCenter,
                     title_);
    painter.setFont(subtitleF);
    painter.setPen(palette::slate500);
    painter.drawText(QRect(left, top + titleHeight + kMenuTextSpacing, width, subtitleHeight),
                     Qt::AlignLeft | Qt::AlignVCenter, subtitle_);
}

void MenuCard::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::FontChange) {
        // Dropped before the layout is told, so that its next question measures in the new font.
        measures_.reset();
        updateGeometry();
    }
    QAbstractButton::changeEvent(event);
}

void MenuCard::focusInEvent(QFocusEvent *event)
{
    // The ring is for keyboard users; a click or the window's own focus does not draw it.
    keyboardFocus_ = event->reason() == Qt::TabFocusReason
                     || event->reason() == Qt::BacktabFocusReason
                     || event->reason() == Qt::ShortcutFocusReason;
    QAbstractButton::focusInEvent(event);
}

void MenuCard::keyPressEvent(QKeyEvent *event)
{
    // The base button handles Space; Enter is added here. Repeats are left out so that holding the
    // key opens the screen once. animateClick() shows the card pressed and emits clicked a moment
    // later, not inside this call.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        && !event->isAutoRepeat()) {
        animateClick();
        event->accept();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

void MenuCard::enterEvent(QEnterEvent *event)
{
    hovered_ = true;
    update();
    QAbstractButton::enterEvent(event);
}

void MenuCard::leaveEvent(QEvent *event)
{
    hovered_ = false;
    update();
    QAbstractButton::leaveEvent(event);
}

FigureCard::FigureCard(Icon icon, const QColor &accent, const QColor &tint, const QString &caption,
                       QWidget *parent)
    : QFrame(parent)
    , caption_(new QLabel(caption, this))
    , value_(new QLabel(this))
    , tile_(nullptr)
{
    setObjectName(QStringLiteral("FigureCard"));
    makeCard(this);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(20, 18, 20, 18);
    layout->setSpacing(14);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(6);
    setTextRole(caption_, TextRole::Caption);
    QFont captionFont = caption_->font();
    captionFont.setLetterSpacing(QFont::AbsoluteSpacing, 0.6);
    caption_->setFont(captionFont);
    setTextRole(value_, TextRole::Figure);
    value_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // The card fits its texts to its width itself: they never widen the row.
    caption_->setMinimumWidth(1);
    value_->setMinimumWidth(1);
    texts->addWidget(caption_);
    texts->addWidget(value_);
    layout->addLayout(texts, 1);
    tile_ = iconTile(icon, accent, tint, kFigureTileSize, kFigureIconSize, this);
    layout->addWidget(tile_, 0, Qt::AlignTop);
    setAccessibleName(caption);
}

IconRequest FigureCard::iconOf(Icon icon, const QColor &accent)
{
    return {icon, accent, QSize(kFigureIconSize, kFigureIconSize)};
}

int FigureCard::neededWidth() const
{
    return widthFor(!tile_->isHidden(), valuePixelSize());
}

int FigureCard::widthFor(bool tile, int px) const
{
    // The amount is one word: its whole width, however narrow a label could wrap it, and
    // measured now, whatever the layouts of a card not yet shown still remember.
    caption_->ensurePolished();
    QFont font = value_->font();
    font.setPixelSize(px);
    const QMargins margins = layout()->contentsMargins();
    const int amount = QFontMetrics(font).horizontalAdvance(value_->text()) + 2 * value_->margin()
                       + value_->contentsMargins().left() + value_->contentsMargins().right();
    const int texts = std::max(caption_->sizeHint().width(), amount);
    return margins.left() + texts + (tile ? layout()->spacing() + kFigureTileSize : 0)
           + margins.right();
}

int FigureCard::stylePixelSize() const
{
    // Read before the card sets a size of its own.
    if (stylePx_ == 0) {
        value_->ensurePolished();
        stylePx_ = QFontInfo(value_->font()).pixelSize();
        // A smaller amount keeps the card as tall as the others of its row.
        value_->setMinimumHeight(QFontMetrics(value_->font()).height());
    }
    return stylePx_;
}

int FigureCard::valuePixelSize() const
{
    return valuePx_ > 0 ? valuePx_ : stylePixelSize();
}

void FigureCard::fitWidth()
{
    const int full = stylePixelSize();
    const bool tile = widthFor(true, full) <= width();
    int px = full;
    while (!tile && px > kSmallestFigure && widthFor(false, px) > width())
        --px;
    tile_->setVisible(tile);
    const int wanted = px == full ? 0 : px;
    if (wanted != valuePx_) {
        valuePx_ = wanted;
        value_->setStyleSheet(wanted ? QStringLiteral("font-size: %1px;").arg(wanted) : QString());
    }
}

void FigureCard::resizeEvent(QResizeEvent *event)
{
    QFrame::resizeEvent(event);
    fitWidth();
}

QString FigureCard::caption() const
{
    return caption_->text();
}

QString FigureCard::value() const
{
    return value_->text();
}

void FigureCard::setValue(const QString &value)
{
    value_->setText(value);
    value_->setAccessibleName(caption_->text() + QStringLiteral(" : ") + value);
    fitWidth();
}

HomeBadge::HomeBadge(int diameter, QWidget *parent)
    : QWidget(parent)
    , diameter_(diameter)
{
    // The 16 px are room for the glow. At diameter 72 the widget is 88 wide and the outermost ring
    // spans 3 to 85 across and 1 to 83 down.
    setFixedSize(diameter + 16, diameter + 16);
    setAccessibleName(QStringLiteral("Tilva"));
}

IconRequest HomeBadge::iconOf(int diameter)
{
    return {Icon::Store, palette::white, QSize(diameter / 2, diameter / 2)};
}

void HomeBadge::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF circle(8, 4, diameter_, diameter_);
    painter.setPen(Qt::NoPen);
    for (int i = 1; i <= 5; ++i) {
        // Alphas run 12, 10, 8, 6, 4 outwards. An eighth ring would make the alpha negative, which
        // is no valid colour.
        painter.setBrush(QColor(5, 150, 105, 14 - 2 * i));
        painter.drawEllipse(circle.adjusted(-i, -i + 2, i, i + 2));
    }
    QLinearGradient fill(circle.topLeft(), circle.bottomRight());
    fill.setColorAt(0, palette::emerald500);
    fill.setColorAt(1, palette::teal600);
    painter.setBrush(fill);
    painter.drawEllipse(circle);
    // Taken from iconOf so that the icon drawn is the one announced.
    const IconRequest icon = iconOf(diameter_);
    const QSizeF size(icon.logicalSize);
    painter.drawPixmap(QPointF(circle.center().x() - size.width() / 2.0,
                               circle.center().y() - size.height() / 2.0),
                       iconPixmap(icon.icon, icon.color, icon.logicalSize, devicePixelRatioF()));
}

} // namespace tilva::ui
