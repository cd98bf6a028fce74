/*
 * Shows connection changes as a strip over its host widget. A change from Connectivity enters
 * onOnlineChanged, which picks the state and passes it to setState; render then derives the style,
 * text and visibility from the state and from whether the user closed the strip. A single-shot
 * timer ends the restored state. The event filter on the host keeps the strip's width and stacking
 * right as the host is resized or gains children.
 */
#include "ui/frame/OfflineIndicator.h"

#include "ui/frame/Connectivity.h"
#include "ui/frame/Icons.h"
#include "ui/frame/Palette.h"
#include "ui/frame/Theme.h"
#include "ui/frame/Toaster.h"

#include <QEvent>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QTimer>
#include <QToolButton>

namespace tilva::ui {

OfflineIndicator::OfflineIndicator(Connectivity &connectivity, QWidget *host)
    : QWidget(host)
    , connectivity_(connectivity)
    , host_(host)
{
    setObjectName(QStringLiteral("OfflineIndicator"));
    setAttribute(Qt::WA_StyledBackground, true);
    setAccessibleName(QStringLiteral("État de la connexion"));

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(16, 8, 8, 8);
    layout->setSpacing(8);
    icon_ = new QLabel(this);
    icon_->setObjectName(QStringLiteral("OfflineIndicatorIcon"));
    label_ = new QLabel(this);
    label_->setObjectName(QStringLiteral("OfflineIndicatorText"));
    label_->setAccessibleName(QString());
    close_ = new QToolButton(this);
    close_->setObjectName(QStringLiteral("OfflineIndicatorClose"));
    close_->setAccessibleName(QStringLiteral("Fermer"));
    close_->setToolTip(QStringLiteral("Fermer"));
    close_->setAutoRaise(true);
    close_->setCursor(Qt::PointingHandCursor);
    close_->setIcon(themedIcon(Icon::X, palette::white));
    close_->setIconSize(QSize(14, 14));

    // The close button sits on the right; the message stays centred across the whole width.
    layout->addSpacing(close_->sizeHint().width());
    layout->addStretch(1);
    layout->addWidget(icon_);
    layout->addWidget(label_);
    layout->addStretch(1);
    layout->addWidget(close_);

    auto *shadow = new QGraphicsDropShadowEffect(this);
    shadow->setBlurRadius(12);
    shadow->setOffset(0, 2);
    shadow->setColor(QColor(15, 23, 42, 50));
    setGraphicsEffect(shadow);

    restoredTimer_ = new QTimer(this);
    restoredTimer_->setTimerType(Qt::PreciseTimer);
    restoredTimer_->setSingleShot(true);
    connect(restoredTimer_, &QTimer::timeout, this, [this] { setState(State::Hidden); });
    // Closing leaves the state and a running timer alone; only visibility changes, so a closed
    // restored strip still passes to Hidden when the timer fires.
    connect(close_, &QToolButton::clicked, this, [this] {
        closedByUser_ = true;
        render();
    });
    connect(&connectivity, &Connectivity::onlineChanged, this, &OfflineIndicator::onOnlineChanged);

    if (host_)
        host_->installEventFilter(this);
    // The first state is read directly, without onOnlineChanged: no broadcast goes out and
    // wentOffline_ stays false.
    state_ = connectivity.isOnline() ? State::Hidden : State::Offline;
    render();
}

QString OfflineIndicator::text() const
{
    return label_->text();
}

std::optional<int> OfflineIndicator::restoredRemainingMs() const
{
    // An inactive QTimer reports -1 as its remaining time, which nullopt keeps from callers.
    if (!restoredTimer_->isActive())
        return std::nullopt;
    return restoredTimer_->remainingTime();
}

void OfflineIndicator::onOnlineChanged(bool online)
{
    // Each reported change cancels an earlier close, so a strip closed while offline can still
    // announce the return.
    closedByUser_ = false;
    if (!connectivity_.hasStarted()) {
        // Starting offline is not going offline: coming back later only hides the strip.
        setState(online ? State::Hidden : State::Offline);
        return;
    }
    if (!online) {
        wentOffline_ = true;
        // Going offline within the 5 000 ms of a restored strip must stop the timer, or its
        // timeout would hide the offline strip.
        restoredTimer_->stop();
        setState(State::Offline);
        emit appOffline();
        return;
    }
    // Only an outage seen after the start leads to Restored: offline then online gives the green
    // strip, while starting offline then coming online goes straight to Hidden. appOnline is
    // emitted before the state changes, so a directly connected listener still reads Offline from
    // state().
    if (wentOffline_) {
        wentOffline_ = false;
        emit appOnline();
        setState(State::Restored);
        restoredTimer_->start(kRestoredMs);
    } else {
        setState(State::Hidden);
    }
}

void OfflineIndicator::setState(State state)
{
    state_ = state;
    render();
}

void OfflineIndicator::render()
{
    const bool offline = state_ == State::Offline;
    const char *stateName
        = offline ? "offline" : (state_ == State::Restored ? "restored" : "hidden");
    // Style sheet selectors on a dynamic property are not evaluated again when it changes, hence
    // the repolish.
    setProperty("state", QString::fromLatin1(stateName));
    repolish(this);
    label_->setText(state_ == State::Hidden ? QString()
                    : offline               ? QStringLiteral("Mode hors ligne")
                                            : QStringLiteral("Connexion rétablie"));
    const bool shown = state_ != State::Hidden && !closedByUser_;
    // The text is set before this point because place takes its height from the size hint.
    if (shown) {
        updateIcon();
        place();
        stayOnTop();
    }
    setVisible(shown);
}

// Above the screens and the header, below the toasts.
void OfflineIndicator::stayOnTop()
{
    raise();
    if (host_) {
        // Raising the strip puts it above its siblings, toasts included, so the toasters directly
        // under the host are raised after it.
        for (auto *toaster : host_->findChildren<Toaster *>(Qt::FindDirectChildrenOnly))
            toaster->raise();
    }
}

void OfflineIndicator::place()
{
    if (!host_)
        return;
    setGeometry(0, 0, host_->width(), sizeHint().height());
}

bool OfflineIndicator::eventFilter(QObject *watched, QEvent *event)
{
    // Hidden, the strip has no place to keep: it is placed when it shows.
    if (watched == host_ && event->type() == QEvent::Resize && !isHidden())
        place();
    // A new child widget is stacked above its older siblings and would cover the strip. The event
    // is only observed: the base class decides whether it is filtered.
    if (watched == host_ && event->type() == QEvent::ChildAdded
        && static_cast<QChildEvent *>(event)->child()->isWidgetType())
        stayOnTop();
    return QWidget::eventFilter(watched, event);
}

void OfflineIndicator::changeEvent(QEvent *event)
{
    // The pixmap is drawn for one device-pixel ratio, which another screen may not share.
    if (event->type() == QEvent::ScreenChangeInternal || event->type() == QEvent::StyleChange)
        updateIcon();
    QWidget::changeEvent(event);
}

// Drawn when the strip shows: most days it never does.
void OfflineIndicator::updateIcon()
{
    icon_->setPixmap(iconPixmap(state_ == State::Offline ? Icon::WifiOff : Icon::Wifi,
                                palette::white, QSize(16, 16), devicePixelRatioF()));
}

} // namespace tilva::ui
