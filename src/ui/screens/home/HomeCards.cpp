#include "ui/screens/home/HomeCards.h"

#include "ui/frame/Palette.h"
#include "ui/frame/Theme.h"

#include <QEnterEvent>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPixmapCache>
#include <QVBoxLayout>

namespace tilva::ui {

namespace {

constexpr int kMenuIconSize = 28;
constexpr int kMenuTileSize = 56;
constexpr int kChevronSize = 20;
constexpr int kFigureIconSize = 22;
constexpr int kFigureTileSize = 44;

// A rounded tile in a pale tint holding the icon in its accent colour.
QLabel *iconTile(Icon icon, const QColor &accent, const QColor &tint, int tileSize, int iconSize,
                 QWidget *parent)
{
    auto *tile = new QLabel(parent);
    tile->setFixedSize(tileSize, tileSize);
    tile->setAlignment(Qt::AlignCenter);
    tile->setAttribute(Qt::WA_TransparentForMouseEvents);
    tile->setStyleSheet(
        QStringLiteral("background: %1; border-radius: %2px;").arg(tint.name()).arg(tileSize / 4));
    tile->setPixmap(iconPixmap(icon, accent, QSize(iconSize, iconSize), tile->devicePixelRatioF()));
    return tile;
}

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

// The shadow under a card of a widget of `area`, drawn once per size and kept: the menu's
// cards share one size, and six layers of antialiased, blended corners are the dearest part
// of painting them.
void paintSoftShadow(QPainter &painter, QSize area, qreal dpr, const QRectF &card, qreal radius,
                     int strength)
{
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
        shadow.fill(Qt::transparent);
        QPainter layer(&shadow);
        layer.setRenderHint(QPainter::Antialiasing);
        drawSoftShadow(layer, card, radius, strength);
        layer.end();
        QPixmapCache::insert(key, shadow);
    }
    painter.drawPixmap(QPointF(0, 0), shadow);
}

} // namespace

MenuCard::MenuCard(Icon icon, const QColor &accent, const QColor &tint, const QString &title,
                   const QString &subtitle, const QString &route, QWidget *parent)
    : QAbstractButton(parent)
    , route_(route)
    , accent_(accent)
    , title_(new QLabel(title, this))
    , subtitle_(new QLabel(subtitle, this))
{
    setObjectName(QStringLiteral("MenuCard"));
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    setAccessibleName(title);
    setAccessibleDescription(subtitle);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(22, 16, 20, 22);
    layout->setSpacing(18);
    layout->addWidget(iconTile(icon, accent, tint, kMenuTileSize, kMenuIconSize, this));

    auto *texts = new QVBoxLayout;
    texts->setSpacing(4);
    texts->addStretch(1);
    QFont titleFont = title_->font();
    titleFont.setPixelSize(18);
    titleFont.setWeight(QFont::DemiBold);
    title_->setFont(titleFont);
    title_->setStyleSheet(QStringLiteral("color: %1;").arg(palette::slate900.name()));
    QFont subFont = subtitle_->font();
    subFont.setPixelSize(14);
    subtitle_->setFont(subFont);
    subtitle_->setStyleSheet(QStringLiteral("color: %1;").arg(palette::slate500.name()));
    for (QLabel *label : {title_, subtitle_}) {
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        texts->addWidget(label);
    }
    texts->addStretch(1);
    layout->addLayout(texts, 1);

    auto *arrow = new QLabel(this);
    arrow->setAttribute(Qt::WA_TransparentForMouseEvents);
    arrow->setPixmap(iconPixmap(Icon::ChevronRight, palette::slate300,
                                QSize(kChevronSize, kChevronSize), devicePixelRatioF()));
    layout->addWidget(arrow);
}

std::vector<IconRequest> MenuCard::iconsOf(Icon icon, const QColor &accent)
{
    return {{icon, accent, QSize(kMenuIconSize, kMenuIconSize)},
            {Icon::ChevronRight, palette::slate300, QSize(kChevronSize, kChevronSize)}};
}

QString MenuCard::title() const
{
    return title_->text();
}

QString MenuCard::subtitle() const
{
    return subtitle_->text();
}

QSize MenuCard::sizeHint() const
{
    return {320, 96};
}

void MenuCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal radius = 16;
    const QRectF card = QRectF(rect()).adjusted(6, 3, -6, -9);
    const bool lifted = (hovered_ || isDown()) && isEnabled();

    paintSoftShadow(painter, size(), devicePixelRatioF(), card, radius, lifted ? 46 : 22);
    painter.setBrush(isDown() ? palette::slate50 : palette::white);
    QColor edge = lifted ? palette::emerald200 : palette::slate200;
    painter.setPen(QPen(edge, 1));
    painter.drawRoundedRect(card, radius, radius);

    if (hasFocus() && keyboardFocus_) {
        QColor ring = palette::emerald500;
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(ring, 2));
        painter.drawRoundedRect(card.adjusted(-1, -1, 1, 1), radius + 1, radius + 1);
    }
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
    texts->addWidget(caption_);
    texts->addWidget(value_);
    layout->addLayout(texts, 1);
    layout->addWidget(iconTile(icon, accent, tint, kFigureTileSize, kFigureIconSize, this), 0,
                      Qt::AlignTop);
    setAccessibleName(caption);
}

IconRequest FigureCard::iconOf(Icon icon, const QColor &accent)
{
    return {icon, accent, QSize(kFigureIconSize, kFigureIconSize)};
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
}

HomeBadge::HomeBadge(int diameter, QWidget *parent)
    : QWidget(parent)
    , diameter_(diameter)
{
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
        painter.setBrush(QColor(5, 150, 105, 14 - 2 * i));
        painter.drawEllipse(circle.adjusted(-i, -i + 2, i, i + 2));
    }
    QLinearGradient fill(circle.topLeft(), circle.bottomRight());
    fill.setColorAt(0, palette::emerald500);
    fill.setColorAt(1, palette::teal600);
    painter.setBrush(fill);
    painter.drawEllipse(circle);
    const IconRequest icon = iconOf(diameter_);
    const QSizeF size(icon.logicalSize);
    painter.drawPixmap(QPointF(circle.center().x() - size.width() / 2.0,
                               circle.center().y() - size.height() / 2.0),
                       iconPixmap(icon.icon, icon.color, icon.logicalSize, devicePixelRatioF()));
}

} // namespace tilva::ui
