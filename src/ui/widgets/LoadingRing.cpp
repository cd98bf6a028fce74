/*
 * Paints a pale full circle with a darker arc over it, and a repeating timer turns the arc. Each
 * timeout moves one shared angle and requests a repaint, which reads it; showing and hiding the
 * widget start and stop the timer, so a hidden ring schedules no work.
 */
#include "ui/widgets/LoadingRing.h"

#include "ui/frame/Palette.h"

#include <QPainter>
#include <QTimer>

#include <algorithm>

namespace tilva::ui {

LoadingRing::LoadingRing(int diameter, QWidget *parent)
    : QWidget(parent)
    , timer_(new QTimer(this))
    , diameter_(diameter)
{
    setFixedSize(diameter, diameter);
    setAccessibleName(QStringLiteral("Chargement"));
    timer_->setInterval(16);
    connect(timer_, &QTimer::timeout, this, [this] {
        // Eight degrees per 16 ms tick make a full turn in 45 ticks, about 0.7 seconds.
        angle_ = (angle_ + 8) % 360;
        update();
    });
}

QSize LoadingRing::sizeHint() const
{
    return QSize(diameter_, diameter_);
}

void LoadingRing::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal pen = std::max(3.0, diameter_ / 11.0);
    // A stroke straddles its outline, so insetting by half the pen keeps it inside the widget.
    const QRectF ring = QRectF(rect()).adjusted(pen / 2, pen / 2, -pen / 2, -pen / 2);
    painter.setPen(QPen(palette::emerald100, pen));
    painter.drawEllipse(ring);
    QPen arc(palette::emerald600, pen);
    arc.setCapStyle(Qt::RoundCap);
    painter.setPen(arc);
    // drawArc takes sixteenths of a degree, counter-clockwise from three o'clock; the negated
    // angle makes the arc turn clockwise.
    painter.drawArc(ring, -angle_ * 16, 100 * 16);
}

void LoadingRing::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    timer_->start();
}

void LoadingRing::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    timer_->stop();
}

} // namespace tilva::ui
