#pragma once

#include "ui/frame/Icons.h"

#include <QAbstractButton>
#include <QPointer>
#include <QString>

#include <functional>

class QTimer;
class QVariantAnimation;

#include <QElapsedTimer>

namespace tilva::ui {

class ToastService;

// What a synchronisation run answers.
struct SyncOutcome
{
    bool success = false;
    QString message;
};

// The header's synchronisation button: "Synchroniser" with turning arrows while a run goes
// ("Sync..."), a red pulsing dot while local changes wait to be sent, a green check for
// 3 000 ms after a successful run and a red alert after a failed one, until the next click.
// Below 640 px of window width only the icon is shown.
class SyncButton final : public QAbstractButton
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SyncButton)

public:
    enum class Status { Idle, Success, Error };

    // Both run on a worker thread and may throw.
    struct Operations
    {
        std::function<bool()> hasPendingChanges;
        std::function<SyncOutcome()> sync;
    };

    static constexpr int kPendingCheckMs = 30000;
    static constexpr int kSuccessShownMs = 3000;
    static constexpr int kNarrowWidth = 640;
    // The dot's pulse: at most 15 frames a second, over a breath of 2 s.
    static constexpr int kPulseFrameMs = 67;
    static constexpr int kPulsePeriodMs = 2000;

    SyncButton(Operations operations, ToastService &toasts, QWidget *parent = nullptr);
    ~SyncButton() override;

    // The icon it draws at rest.
    static IconRequest icon();

    bool isSyncing() const { return syncing_; }
    Status status() const { return status_; }
    bool hasPending() const { return pending_; }
    bool isDotShown() const { return pending_ && !syncing_ && status_ == Status::Idle; }
    // The dot is shown and pulses: only while its window is on display and not minimised.
    bool isPulsing() const;
    // Where the dot is drawn; a frame of the pulse repaints only this.
    QRect dotRect() const;
    bool isLabelShown() const;
    bool isIconSpinning() const;
    // "Synchroniser", or "Sync..." while a run goes.
    QString label() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

public slots:
    // Asks the sync service whether local changes wait to be sent.
    void checkPending();
    // What a click does.
    void startSync();

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void changeEvent(QEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    void finishSync(const SyncOutcome &outcome);
    void failSync(const QString &error);
    void setSyncing(bool syncing);
    void setStatus(Status status);
    void watchWindow();
    void refreshLook();
    // Starts or stops the pulse as the dot and its window stand.
    void refreshPulse();
    void pulseFrame();

    Operations operations_;
    QPointer<ToastService> toasts_;
    QPointer<QWidget> window_;
    QTimer *pendingTimer_;
    QTimer *successTimer_;
    QVariantAnimation *turn_;
    QTimer *pulse_;
    QElapsedTimer pulseClock_;
    bool syncing_ = false;
    Status status_ = Status::Idle;
    bool pending_ = false;
    bool hovered_ = false;
    bool keyboardFocus_ = false;
    qreal angle_ = 0;
    qreal dotOpacity_ = 1;
};

} // namespace tilva::ui
