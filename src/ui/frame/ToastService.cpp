/*
 * Keeps the list of toasts and the two kinds of timer that act on it, with a notifier on top that
 * turns typed messages into toasts. Changes to the list go through the reducer in apply(), and
 * toastsChanged is emitted once list and timers agree. An open toast with a positive duration has
 * a countdown; when that ends, or the toast is dismissed, it closes but stays listed until a
 * removal timer takes it out 5 000 ms later. Pausing holds the countdowns and not the removal
 * timers.
 */
#include "ui/frame/ToastService.h"

#include "common/Uuid.h"

#include <QCoreApplication>
#include <QTimer>

#include <algorithm>

namespace tilva::ui {

ToastHandle::ToastHandle(std::string id, ToastService *service)
    : id_(std::move(id))
    , service_(service)
{}

void ToastHandle::dismiss() const
{
    if (service_)
        service_->dismiss(id_);
}

void ToastHandle::update(const ToastPatch &patch) const
{
    if (service_)
        service_->update(id_, patch);
}

ToastService::ToastService(QObject *parent)
    : QObject(parent)
{}

ToastService::~ToastService() = default;

ToastService &ToastService::shared()
{
    // The application owns the instance. The QPointer becomes null when it is destroyed, so a
    // later call makes a new one and never returns a dangling reference.
    static QPointer<ToastService> instance;
    if (!instance)
        instance = new ToastService(QCoreApplication::instance());
    return *instance;
}

ToastHandle ToastService::toast(ToastProps props)
{
    Toast t;
    t.id = std::to_string(++counter_);
    t.title = std::move(props.title);
    t.description = std::move(props.description);
    t.action = std::move(props.action);
    t.variant = props.variant;
    t.duration = props.duration.value_or(kToastDefaultDurationMs);
    // An action raises a short duration, 5 000 to 10 000 ms, while 0 or less is left alone because
    // such a toast does not close by itself.
    if (t.action && t.duration > 0)
        t.duration = std::max(t.duration, kToastActionDurationMs);
    t.open = true;
    // Both are copied out because the toast is moved into the list on the next step.
    const std::string id = t.id;
    const int duration = t.duration;
    apply(AddToast{std::move(t)});
    if (duration > 0)
        startCountdown(id, duration);
    emit toastsChanged();
    return ToastHandle(id, this);
}

void ToastService::dismiss(const std::optional<std::string> &id)
{
    if (id) {
        startRemovalTimer(*id);
        stopCountdown(*id);
    } else {
        // Neither call changes toasts_, so the loop can walk it; the list is replaced only
        // afterwards, by apply().
        for (const Toast &t : toasts_) {
            startRemovalTimer(t.id);
            stopCountdown(t.id);
        }
    }
    apply(DismissToast{id});
    emit toastsChanged();
}

void ToastService::update(const std::string &id, const ToastPatch &patch)
{
    const Toast *before = find(id);
    if (!before)
        return;
    // Saved now because apply() replaces the list and leaves `before` dangling.
    const bool wasOpen = before->open;
    const int oldDuration = before->duration;
    ToastPatch fields = patch;
    const bool closing = patch.open && !*patch.open && wasOpen;
    // Closing is left to dismiss(), which also sets the removal timer and stops the countdown. The
    // other fields are applied first, and dismiss() emits the signal for both steps.
    if (closing)
        fields.open.reset();
    apply(UpdateToast{id, fields});
    if (closing) {
        dismiss(id);
        return;
    }
    const Toast *after = find(id);
    // A new duration, or a toast opened again, counts down afresh.
    if (after->open && (after->duration != oldDuration || !wasOpen)) {
        // A patch of the title alone does not get here and leaves the countdown running. Going
        // from 5 000 to 8 000 ms starts a full 8 000; going to 0 just stops it.
        stopCountdown(id);
        if (after->duration > 0)
            startCountdown(id, after->duration);
    }
    emit toastsChanged();
}

const Toast *ToastService::find(const std::string &id) const
{
    for (const Toast &t : toasts_) {
        if (t.id == id)
            return &t;
    }
    return nullptr;
}

void ToastService::setDurationsPaused(bool paused)
{
    // Pausing twice would read the stopped timers, which answer -1, and overwrite the saved times
    // with 0.
    if (paused == paused_)
        return;
    paused_ = paused;
    for (auto &[id, countdown] : countdowns_) {
        if (paused) {
            // A 5 000 ms toast paused after 1 200 ms keeps 3 800 for the resume.
            countdown.remainingMs = std::max(0, countdown.timer->remainingTime());
            countdown.timer->stop();
        } else {
            countdown.timer->start(countdown.remainingMs);
        }
    }
}

std::optional<int> ToastService::removalRemainingMs(const std::string &id) const
{
    auto it = removalTimers_.find(id);
    if (it == removalTimers_.end())
        return std::nullopt;
    return it->second->remainingTime();
}

std::optional<int> ToastService::durationRemainingMs(const std::string &id) const
{
    auto it = countdowns_.find(id);
    if (it == countdowns_.end())
        return std::nullopt;
    // The saved value is current only during a pause; while running, the timer itself knows the
    // time left.
    return paused_ ? it->second.remainingMs : it->second.timer->remainingTime();
}

void ToastService::apply(const ToastListAction &action)
{
    // Emits nothing: callers signal after their own timer work, so listeners see the finished
    // state.
    toasts_ = reduceToasts(toasts_, action);
    dropOrphanCountdowns();
}

void ToastService::startRemovalTimer(const std::string &id)
{
    // Dismissing a toast again does not prolong its stay.
    if (removalTimers_.count(id))
        return;
    auto *timer = new QTimer(this);
    timer->setSingleShot(true);
    timer->setTimerType(Qt::PreciseTimer);
    connect(timer, &QTimer::timeout, this, [this, id, timer] {
        removalTimers_.erase(id);
        // Deleted later because this runs inside the timer's own signal, and the lambda with its
        // captured id must outlive the call.
        timer->deleteLater();
        apply(RemoveToast{id});
        emit toastsChanged();
    });
    removalTimers_.emplace(id, timer);
    timer->start(kToastRemoveDelayMs);
}

void ToastService::startCountdown(const std::string &id, int ms)
{
    auto *timer = new QTimer(this);
    timer->setSingleShot(true);
    timer->setTimerType(Qt::PreciseTimer);
    connect(timer, &QTimer::timeout, this, [this, id] { dismiss(id); });
    // Overwrites an entry without stopping its timer, so a running countdown must go through
    // stopCountdown() first, as update() does.
    countdowns_[id] = Countdown{timer, ms};
    // A toast added during a pause waits with its full time until setDurationsPaused(false) starts
    // it.
    if (!paused_)
        timer->start(ms);
}

void ToastService::stopCountdown(const std::string &id)
{
    auto it = countdowns_.find(id);
    if (it == countdowns_.end())
        return;
    it->second.timer->stop();
    // dismiss() can be called from this very timer's timeout, so it must not be deleted on the
    // spot.
    it->second.timer->deleteLater();
    countdowns_.erase(it);
}

// A toast pushed out by a newer one no longer counts down.
void ToastService::dropOrphanCountdowns()
{
    for (auto it = countdowns_.begin(); it != countdowns_.end();) {
        if (!find(it->first)) {
            it->second.timer->stop();
            it->second.timer->deleteLater();
            // erase() invalidates the iterator and returns the next one, so only the other branch
            // advances.
            it = countdowns_.erase(it);
        } else {
            ++it;
        }
    }
}

Notifier::Notifier(ToastService &service)
    : service_(&service)
{}

Notification Notifier::success(const QString &title, const QString &message, int durationMs)
{
    return notify(NotificationType::Success, title, message, durationMs);
}

Notification Notifier::error(const QString &title, const QString &message, int durationMs)
{
    return notify(NotificationType::Error, title, message, durationMs);
}

Notification Notifier::warning(const QString &title, const QString &message, int durationMs)
{
    return notify(NotificationType::Warning, title, message, durationMs);
}

Notification Notifier::info(const QString &title, const QString &message, int durationMs)
{
    return notify(NotificationType::Info, title, message, durationMs);
}

Notification Notifier::notify(NotificationType type, const QString &title, const QString &message,
                              int durationMs)
{
    Notification n;
    n.id = common::uuidV4();
    n.type = type;
    n.title = title.toStdString();
    n.message = message.toStdString();
    // Only 0 stands for the default of 5 000 ms; a negative value is kept and gives a toast that
    // stays until dismissed.
    n.duration = durationMs != 0 ? durationMs : kToastDefaultDurationMs;
    n.timestamp = common::now();
    // With no service the notification is still returned complete, except that it has no toast id.
    if (!service_)
        return n;

    ToastProps props;
    // Empty texts stay unset, so the toast has no title or description instead of a blank one.
    if (!n.title.empty())
        props.title = n.title;
    if (!n.message.empty())
        props.description = n.message;
    props.duration = n.duration;
    props.variant
        = type == NotificationType::Error ? ToastVariant::Destructive : ToastVariant::Default;
    // The toast's id comes from the service's counter and is separate from the notification's
    // UUID; this field links the two.
    n.toastId = service_->toast(std::move(props)).id();
    return n;
}

} // namespace tilva::ui
