#pragma once

#include "common/Time.h"
#include "ui/frame/ToastReducer.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <map>
#include <optional>
#include <string>

class QTimer;

namespace tilva::ui {

// What a caller gives to show a toast.
struct ToastProps
{
    std::optional<std::string> title{};
    std::optional<std::string> description{};
    std::optional<ToastAction> action{};
    ToastVariant variant = ToastVariant::Default;
    // Not given: kToastDefaultDurationMs. With an action, at least kToastActionDurationMs
    // (0 or less still keeps the toast until dismissed).
    std::optional<int> duration{};
};

class ToastService;

// The toast just shown, with the two operations on it. Harmless once the service is gone.
class ToastHandle
{
public:
    ToastHandle() = default;
    ToastHandle(std::string id, ToastService *service);

    const std::string &id() const { return id_; }
    void dismiss() const;
    void update(const ToastPatch &patch) const;

private:
    std::string id_;
    QPointer<ToastService> service_;
};

// The toast list shared by every screen, its id counter, the removal timers and the timers that
// close each toast after its duration. Lives on the GUI thread.
class ToastService final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ToastService)

public:
    explicit ToastService(QObject *parent = nullptr);
    ~ToastService() override;

    // The instance of the running application (owned by the QCoreApplication).
    static ToastService &shared();

    ToastHandle toast(ToastProps props);
    // The toast of `id`, or every toast when none is given: closed now, removed 5000 ms later.
    void dismiss(const std::optional<std::string> &id = std::nullopt);
    void update(const std::string &id, const ToastPatch &patch);

    // Newest first.
    const ToastList &toasts() const { return toasts_; }
    const Toast *find(const std::string &id) const;

    // The display holds the running durations while the user looks at the toasts.
    void setDurationsPaused(bool paused);
    bool durationsPaused() const { return paused_; }

    // The state of the timers, for the display and the tests.
    int pendingRemovalCount() const { return static_cast<int>(removalTimers_.size()); }
    std::optional<int> removalRemainingMs(const std::string &id) const;
    std::optional<int> durationRemainingMs(const std::string &id) const;

signals:
    void toastsChanged();

private:
    struct Countdown
    {
        QTimer *timer = nullptr;
        int remainingMs = 0; // while paused
    };

    void apply(const ToastListAction &action);
    void startRemovalTimer(const std::string &id);
    void startCountdown(const std::string &id, int ms);
    void stopCountdown(const std::string &id);
    void dropOrphanCountdowns();

    ToastList toasts_;
    unsigned long long counter_ = 0;
    std::map<std::string, QTimer *> removalTimers_;
    std::map<std::string, Countdown> countdowns_;
    bool paused_ = false;
};

enum class NotificationType { Success, Error, Warning, Info };

struct Notification
{
    std::string id; // random UUID
    NotificationType type = NotificationType::Info;
    std::string title;
    std::string message;
    int duration = kToastDefaultDurationMs;
    common::Instant timestamp;
    std::string toastId;
};

// The four ways screens report an outcome. An error is drawn "destructive", the others "default";
// a duration that is not given or 0 becomes 5000 ms.
class Notifier
{
public:
    explicit Notifier(ToastService &service = ToastService::shared());

    Notification success(const QString &title, const QString &message = {}, int durationMs = 0);
    Notification error(const QString &title, const QString &message = {}, int durationMs = 0);
    Notification warning(const QString &title, const QString &message = {}, int durationMs = 0);
    Notification info(const QString &title, const QString &message = {}, int durationMs = 0);

    Notification notify(NotificationType type, const QString &title, const QString &message,
                        int durationMs);

private:
    QPointer<ToastService> service_;
};

} // namespace tilva::ui
