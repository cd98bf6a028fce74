/*
 * Paints and runs a button that starts a synchronisation in the background and shows how it went.
 * A click goes to startSync(), whose answer comes back to finishSync() or failSync(), while a
 * timer asks for pending changes through checkPending(). The running, status and pending fields
 * together decide what is seen, and refreshLook() brings the accessible texts, the dot's pulse and
 * the painting in line with them. The button also filters the events of its window, whose width
 * decides whether the label is shown and whose state decides whether the dot pulses.
 */
#include "ui/frame/SyncButton.h"

#include "common/Logger.h"
#include "ui/frame/Background.h"
#include "ui/frame/Icons.h"
#include "ui/frame/Palette.h"
#include "ui/frame/ToastService.h"

#include <QEnterEvent>
#include <QEvent>
#include <QFocusEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QShowEvent>
#include <QTimer>
#include <QWindow>

#include <QVariantAnimation>
#include <cmath>

namespace tilva::ui {

namespace {

// Logical pixels, shared by sizeHint() and paintEvent(): both must add up the same parts, or the
// content no longer fits the button.
constexpr int kHeight = 36;
constexpr int kPadding = 12;
constexpr int kIconSize = 16;
constexpr int kGap = 8;
constexpr int kDotSize = 8;

const QString kIdleLabel = QStringLiteral("Synchroniser");
const QString kBusyLabel = QStringLiteral("Sync...");

// The button holds the service in a QPointer, so the pointer is null once the service is
// destroyed; the message is then dropped.
void showToast(ToastService *toasts, const QString &title, ToastVariant variant)
{
    if (!toasts)
        return;
    ToastProps props;
    props.title = title.toStdString();
    props.variant = variant;
    toasts->toast(std::move(props));
}

} // namespace

SyncButton::SyncButton(Operations operations, ToastService &toasts, QWidget *parent)
    : QAbstractButton(parent)
    , operations_(std::move(operations))
    , toasts_(&toasts)
    , pendingTimer_(new QTimer(this))
    , successTimer_(new QTimer(this))
    , turn_(new QVariantAnimation(this))
    , pulse_(new QTimer(this))
{
    setObjectName(QStringLiteral("SyncButton"));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_Hover);
    setToolTip(kIdleLabel);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);

    pendingTimer_->setInterval(kPendingCheckMs);
    connect(pendingTimer_, &QTimer::timeout, this, &SyncButton::checkPending);

    successTimer_->setSingleShot(true);
    successTimer_->setInterval(kSuccessShownMs);
    connect(successTimer_, &QTimer::timeout, this, [this] { setStatus(Status::Idle); });

    turn_->setStartValue(0.0);
    turn_->setEndValue(360.0);
    turn_->setDuration(1000);
    turn_->setLoopCount(-1);
    connect(turn_, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        angle_ = value.toReal();
        update();
    });

    // The dot breathes between full and half strength, as a quiet reminder. A till waits idle
    // for hours, often on battery: a few frames a second, repainting the dot alone, are enough.
    pulse_->setInterval(kPulseFrameMs);
    connect(pulse_, &QTimer::timeout, this, &SyncButton::pulseFrame);

    connect(this, &QAbstractButton::clicked, this, &SyncButton::startSync);
    refreshLook();
}

IconRequest SyncButton::icon()
{
    return {Icon::RefreshCw, palette::slate700, QSize(kIconSize, kIconSize)};
}

SyncButton::~SyncButton() = default;

bool SyncButton::isLabelShown() const
{
    // Until watchWindow() has run, window() stands in for window_. A width of exactly 640 still
    // shows the label, 639 does not.
    const QWidget *w = window_ ? window_.data() : window();
    return !w || w->width() >= kNarrowWidth;
}

bool SyncButton::isIconSpinning() const
{
    return turn_->state() == QAbstractAnimation::Running;
}

QString SyncButton::label() const
{
    return syncing_ ? kBusyLabel : kIdleLabel;
}

QSize SyncButton::sizeHint() const
{
    // Without label and mark this is 12 * 2 + 16 = 40; a status mark adds 8 + 16, giving 64.
    int width = kPadding * 2 + kIconSize;
    if (isLabelShown()) {
        QFont f = font();
        f.setWeight(QFont::Medium);
        // Room for the wider of the two labels, so the button does not jump when it changes.
        const QFontMetrics metrics(f);
        width
            += kGap
               + qMax(metrics.horizontalAdvance(kIdleLabel), metrics.horizontalAdvance(kBusyLabel));
    }
    if (status_ != Status::Idle)
        width += kGap + kIconSize;
    return {width, kHeight};
}

void SyncButton::checkPending()
{
    if (!operations_.hasPendingChanges)
        return;
    Background::runLatest(
        this, QStringLiteral("pending"), operations_.hasPendingChanges,
        [this](bool pending) {
            pending_ = pending;
            refreshLook();
        },
        [](const QString &error) {
            // A failed check leaves pending_ as it was and shows no toast; the timer's next tick
            // asks again.
            common::logger().error("Failed to check pending changes", error.toStdString());
        });
}

void SyncButton::startSync()
{
    // The slot is public, so disabling the button is not enough to keep a second run out.
    if (syncing_ || !operations_.sync)
        return;
    // A timer left from the last success would wipe a newer status: success at 0 s, a click at 1 s
    // and a failure at 2 s would lose its alert at 3 s.
    successTimer_->stop();
    // Comes before the status is reset, because an idle status with pending changes would show the
    // dot for a moment if no run were marked as going.
    setSyncing(true);
    setStatus(Status::Idle);
    showToast(toasts_, QStringLiteral("Synchronisation commencée..."), ToastVariant::Default);
    Background::run(
        this, operations_.sync, [this](SyncOutcome outcome) { finishSync(outcome); },
        [this](const QString &error) { failSync(error); });
}

void SyncButton::finishSync(const SyncOutcome &outcome)
{
    if (outcome.success) {
        // Cleared without asking again; the next check sets it if new changes wait.
        pending_ = false;
        setStatus(Status::Success);
        showToast(toasts_, QStringLiteral("Synchronisation terminée avec succès !"),
                  ToastVariant::Success);
        successTimer_->start();
    } else {
        setStatus(Status::Error);
        showToast(toasts_, QStringLiteral("Erreur de synchro: ") + outcome.message,
                  ToastVariant::Destructive);
    }
    // The run ends only after the status is set. After a failure pending_ may still be true, and
    // the other order would start the dot's pulse just to stop it again.
    setSyncing(false);
}

// Takes the run's error callback, as opposed to a run that answers without success. The details go
// to the log and the toast keeps to a general text.
void SyncButton::failSync(const QString &error)
{
    common::logger().error("Erreur inattendue lors de la synchronisation", error.toStdString());
    setStatus(Status::Error);
    showToast(toasts_, QStringLiteral("Erreur inattendue lors de la synchronisation"),
              ToastVariant::Destructive);
    setSyncing(false);
}

void SyncButton::setSyncing(bool syncing)
{
    syncing_ = syncing;
    setEnabled(!syncing);
    if (syncing) {
        turn_->start();
    } else {
        turn_->stop();
        // Puts the arrows upright again instead of leaving them at the angle where the run ended.
        angle_ = 0;
    }
    refreshLook();
}

void SyncButton::setStatus(Status status)
{
    if (status_ == status)
        return;
    status_ = status;
    // The mark beside the label changes the size hint, so the layout has to ask for it again.
    updateGeometry();
    refreshLook();
}

void SyncButton::refreshLook()
{
    // The button paints its label itself and sets no button text, so assistive tools learn the
    // label and the state from here.
    setAccessibleName(label());
    QString description;
    if (status_ == Status::Success)
        description = QStringLiteral("Synchronisation réussie");
    else if (status_ == Status::Error)
        description = QStringLiteral("Échec de la dernière synchronisation");
    else if (isDotShown())
        description = QStringLiteral("Modifications en attente d'envoi");
    setAccessibleDescription(description);

    refreshPulse();
    update();
}

bool SyncButton::isPulsing() const
{
    return pulse_->isActive();
}

// Must stay in step with the ellipse in paintEvent(): at a width of 100 the dot spans 89 to 97 and
// this square 88 to 98.
QRect SyncButton::dotRect() const
{
    // The dot's square, with a pixel around it for the antialiased edge.
    return QRect(width() - kDotSize - 4, 2, kDotSize + 2, kDotSize + 2);
}

void SyncButton::refreshPulse()
{
    const QWidget *w = window();
    const bool onDisplay = isVisible() && w && !w->isMinimized();
    if (isDotShown() && onDisplay) {
        if (!pulse_->isActive()) {
            // The clock starts only with a stopped pulse, so a refresh in the middle of a breath
            // does not make the dot jump. Elapsed time 0 means full strength.
            pulseClock_.start();
            pulse_->start();
        }
        return;
    }
    if (pulse_->isActive()) {
        pulse_->stop();
        // Back to full strength, so that the next time the dot appears it is not at a half-faded
        // frame.
        dotOpacity_ = 1;
        update(dotRect());
    }
}

void SyncButton::pulseFrame()
{
    const QWidget *w = window();
    if (!w || w->isMinimized()) {
        refreshPulse();
        return;
    }
    // Covered by another window: nothing to draw for now.
    if (w->windowHandle() && !w->windowHandle()->isExposed())
        return;
    // The phase goes from 0 to 1 over 2000 ms. At 500 ms it is 0.25, the cosine 0 and the opacity
    // 0.75; at 1000 ms the cosine is -1 and the opacity 0.5.
    const qreal phase = qreal(pulseClock_.elapsed() % kPulsePeriodMs) / kPulsePeriodMs;
    // Full at the start of a breath, half in its middle; in twentieths, so that a frame that
    // would look the same is not drawn.
    const qreal opacity = std::round((0.75 + 0.25 * std::cos(2 * M_PI * phase)) * 20) / 20;
    // Comparing exactly works because both values are whole twentieths computed in the same way.
    if (opacity == dotOpacity_)
        return;
    dotOpacity_ = opacity;
    update(dotRect());
}

void SyncButton::showEvent(QShowEvent *event)
{
    QAbstractButton::showEvent(event);
    watchWindow();
    // A spontaneous event comes from the window system, as when a minimised window is restored.
    // hideEvent() left the timer running in that case, so nothing has to be started.
    if (event->spontaneous())
        return;
    checkPending();
    pendingTimer_->start();
    refreshLook();
}

void SyncButton::hideEvent(QHideEvent *event)
{
    // The checks go on while the window is merely minimised; they stop when the program itself
    // hides the button or a parent.
    if (!event->spontaneous())
        pendingTimer_->stop();
    QAbstractButton::hideEvent(event);
    refreshPulse();
}

// Moves the event filter from the former window to the present one. A change of the button's own
// parent calls it at once; a move of a widget further up is picked up at the next show event.
void SyncButton::watchWindow()
{
    QWidget *w = window();
    if (w == window_)
        return;
    if (window_)
        window_->removeEventFilter(this);
    window_ = w;
    if (w && w != this)
        w->installEventFilter(this);
    // The new window may lie on the other side of the narrow width, which changes the size hint.
    updateGeometry();
}

bool SyncButton::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == window_) {
        switch (event->type()) {
        case QEvent::Resize:
            // Crossing 640 px shows or hides the label, so the layout needs the new size hint.
            updateGeometry();
            update();
            break;
        case QEvent::WindowStateChange:
        case QEvent::Show:
        case QEvent::Hide:
            // Minimised, hidden or shown again: the pulse follows.
            refreshPulse();
            break;
        default:
            break;
        }
    }
    // The window's events are only watched here, not held back.
    return QAbstractButton::eventFilter(watched, event);
}

void SyncButton::changeEvent(QEvent *event)
{
    QAbstractButton::changeEvent(event);
    if (event->type() == QEvent::ParentChange)
        watchWindow();
}

void SyncButton::focusInEvent(QFocusEvent *event)
{
    // The ring is for keyboard users; a click or the window's own focus does not draw it.
    keyboardFocus_ = event->reason() == Qt::TabFocusReason
                     || event->reason() == Qt::BacktabFocusReason
                     || event->reason() == Qt::ShortcutFocusReason;
    QAbstractButton::focusInEvent(event);
}

void SyncButton::enterEvent(QEnterEvent *event)
{
    hovered_ = true;
    update();
    QAbstractButton::enterEvent(event);
}

void SyncButton::leaveEvent(QEvent *event)
{
    hovered_ = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void SyncButton::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A frame of the pulse: the dot alone is drawn again (the window repaints what is under it).
    if (isDotShown() && dotRect().contains(event->rect()) && !hovered_ && !isDown()
        && !(hasFocus() && keyboardFocus_)) {
        // Reached only when the area to repaint lies within dotRect() and there is no hover fill,
        // pressed fill or focus ring; those reach under the dot and need the full painting below.
        painter.setOpacity(dotOpacity_);
        painter.setPen(Qt::NoPen);
        painter.setBrush(palette::red500);
        painter.drawEllipse(QRectF(width() - kDotSize - 3, 3, kDotSize, kDotSize));
        return;
    }
    // Half a pixel in on each side, a pen of width 1 falls within whole pixels and the outline
    // stays sharp.
    const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);

    // Dims all that is painted after it; the button is disabled while a run goes.
    if (!isEnabled())
        painter.setOpacity(0.6);
    if ((hovered_ || isDown()) && isEnabled()) {
        QPainterPath path;
        path.addRoundedRect(frame, 6, 6);
        painter.fillPath(path, isDown() ? palette::slate200 : palette::slate100);
    }
    if (hasFocus() && keyboardFocus_) {
        painter.setPen(QPen(palette::emerald500, 1));
        painter.drawRoundedRect(frame, 6, 6);
    }

    const qreal dpr = devicePixelRatioF();
    int x = kPadding;
    const int iconTop = (height() - kIconSize) / 2;

    const IconRequest rest = icon();
    const QPixmap arrows = iconPixmap(rest.icon, rest.color, rest.logicalSize, dpr);
    // The origin moves to the icon's centre, so the arrows turn in place. Restoring the painter
    // keeps the label and mark from turning with them.
    painter.save();
    painter.translate(x + kIconSize / 2.0, iconTop + kIconSize / 2.0);
    painter.rotate(angle_);
    painter.drawPixmap(QPointF(-kIconSize / 2.0, -kIconSize / 2.0), arrows);
    painter.restore();
    x += kIconSize;

    if (isLabelShown()) {
        x += kGap;
        QFont f = font();
        f.setWeight(QFont::Medium);
        painter.setFont(f);
        painter.setPen(palette::slate700);
        // The mark follows the label now shown, while sizeHint() reserves room for the wider one.
        const int textWidth = QFontMetrics(f).horizontalAdvance(label());
        painter.drawText(QRect(x, 0, textWidth + 2, height()), Qt::AlignVCenter | Qt::AlignLeft,
                         label());
        x += textWidth;
    }

    if (status_ != Status::Idle) {
        x += kGap;
        const bool ok = status_ == Status::Success;
        painter.drawPixmap(x, iconTop,
                           iconPixmap(ok ? Icon::Check : Icon::CircleAlert,
                                      ok ? palette::emerald600 : palette::red600,
                                      QSize(kIconSize, kIconSize), dpr));
    }

    if (isDotShown()) {
        // This replaces the painter's opacity rather than multiplying it, so the dimming of a
        // disabled button does not apply to the dot.
        painter.setOpacity(dotOpacity_);
        painter.setPen(Qt::NoPen);
        painter.setBrush(palette::red500);
        painter.drawEllipse(QRectF(width() - kDotSize - 3, 3, kDotSize, kDotSize));
    }
}

} // namespace tilva::ui
