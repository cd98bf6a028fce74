/*
 * Draws a ring with a turning arc and animates it in two widgets, a bare spinner and a push button
 * that can stand busy. Both take their angle from an endless animation made by makeTurn(): each
 * tick stores the angle, then schedules a repaint or builds a new icon from spinnerPixmap(). The
 * spinner's animation follows its show and hide events, the button's follows setBusy().
 */
#include "ui/frame/Spinner.h"

#include "ui/frame/Palette.h"
#include "ui/frame/Theme.h"

#include <QEvent>
#include <QIcon>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace tilva::ui {

namespace {

constexpr int kTurnMs = 900;

QVariantAnimation *makeTurn(QObject *owner)
{
    auto *turn = new QVariantAnimation(owner);
    // The doubles make the animation deliver qreal values, which the slots read with toReal(). 0
    // and 360 are the same position, so the loop has no visible jump.
    turn->setStartValue(0.0);
    turn->setEndValue(360.0);
    turn->setDuration(kTurnMs);
    turn->setLoopCount(-1);
    return turn;
}

} // namespace

QPixmap spinnerPixmap(const QColor &color, int logicalSize, qreal devicePixelRatio, qreal angle)
{
    // A ratio of zero or less would leave no pixels to paint on.
    const qreal dpr = devicePixelRatio > 0 ? devicePixelRatio : 1.0;
    // The size is in device pixels: 44 at a ratio of 1.5 gives 66. Once the ratio is set on the
    // pixmap, all drawing below is in logical units.
    QPixmap pixmap(QSize(logicalSize, logicalSize) * dpr);
    pixmap.setDevicePixelRatio(dpr);
    pixmap.fill(Qt::transparent);

    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // A tenth of the size but at least 2: 44 gives 4.4, 16 gives 2.
    const qreal stroke = qMax<qreal>(2.0, logicalSize / 10.0);
    // A pen is centred on its outline, so the ring is inset by half the stroke to stay inside the
    // pixmap.
    const QRectF ring = QRectF(0, 0, logicalSize, logicalSize)
                            .adjusted(stroke / 2, stroke / 2, -stroke / 2, -stroke / 2);

    QColor track = color;
    track.setAlphaF(color.alphaF() * 0.22);
    painter.setPen(QPen(track, stroke));
    painter.drawEllipse(ring);

    // The arc spans 100 degrees. It starts at twelve o'clock for angle 0 and at three o'clock for
    // angle 90.
    QPen arc(color, stroke);
    arc.setCapStyle(Qt::RoundCap);
    painter.setPen(arc);
    // Qt counts angles anticlockwise in sixteenths of a degree; the arc turns clockwise.
    painter.drawArc(ring, int((90.0 - angle) * 16), -100 * 16);
    return pixmap;
}

Spinner::Spinner(int diameter, const QColor &color, QWidget *parent)
    : QWidget(parent)
    , diameter_(diameter)
    , color_(color)
    , turn_(makeTurn(this))
{
    setFixedSize(diameter, diameter);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    connect(turn_, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        angle_ = value.toReal();
        update();
    });
}

void Spinner::setColor(const QColor &color)
{
    color_ = color;
    update();
}

bool Spinner::isSpinning() const
{
    return turn_->state() == QAbstractAnimation::Running;
}

QSize Spinner::sizeHint() const
{
    return {diameter_, diameter_};
}

void Spinner::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.drawPixmap(0, 0, spinnerPixmap(color_, diameter_, devicePixelRatioF(), angle_));
}

void Spinner::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    turn_->start();
}

void Spinner::hideEvent(QHideEvent *event)
{
    turn_->stop();
    QWidget::hideEvent(event);
}

BusyButton::BusyButton(const QString &text, QWidget *parent)
    : QPushButton(text, parent)
    , idleText_(text)
    , turn_(makeTurn(this))
{
    connect(turn_, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        angle_ = value.toReal();
        renderFrame();
    });
}

void BusyButton::setIdleText(const QString &text)
{
    idleText_ = text;
    // While busy the new text is only stored; setBusy(false) puts it on the button.
    if (!busy_)
        setText(text);
}

void BusyButton::setBusy(bool busy, const QString &busyText)
{
    // Set before setEnabled(), whose change event reaches changeEvent() and must find the new
    // state there.
    busy_ = busy;
    setEnabled(!busy);
    if (busy) {
        setText(busyText.isEmpty() ? idleText_ : busyText);
        setIconSize(QSize(16, 16));
        renderFrame();
        turn_->start();
    } else {
        turn_->stop();
        // Cleared after the animation has stopped, so that no later frame puts the ring back.
        setIcon(QIcon());
        setText(idleText_);
    }
}

void BusyButton::changeEvent(QEvent *event)
{
    QPushButton::changeEvent(event);
    if (event->type() == QEvent::EnabledChange && busy_)
        renderFrame();
}

void BusyButton::renderFrame()
{
    // A disabled button draws its icon greyed; the ring is painted for that mode too so that it
    // keeps the text's colour.
    const QColor color = palette().color(QPalette::Disabled, QPalette::ButtonText);
    // This is the property that setButtonVariant() sets.
    const QColor ring
        = property("variant").toString() == QLatin1String("primary") ? QColor(Qt::white) : color;
    const QPixmap frame = spinnerPixmap(ring, 16, devicePixelRatioF(), angle_);
    QIcon icon;
    icon.addPixmap(frame, QIcon::Normal);
    icon.addPixmap(frame, QIcon::Disabled);
    setIcon(icon);
}

QWidget *makeLoadingView(const QString &text, QWidget *parent)
{
    auto *page = new QWidget(parent);
    auto *layout = new QVBoxLayout(page);
    // Equal stretches above and below keep the ring and its text centred vertically.
    layout->addStretch(1);
    layout->addWidget(new Spinner(44, palette::emerald600, page), 0, Qt::AlignHCenter);
    auto *label = new QLabel(text, page);
    setTextRole(label, TextRole::Muted);
    layout->addSpacing(12);
    layout->addWidget(label, 0, Qt::AlignHCenter);
    layout->addStretch(1);
    return page;
}

} // namespace tilva::ui
