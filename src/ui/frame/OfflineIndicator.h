#pragma once

#include <QPointer>
#include <QWidget>

class QLabel;
class QTimer;
class QToolButton;

namespace tilva::ui {

class Connectivity;

// The strip across the top of the window that says the workstation is offline ("Mode hors ligne",
// amber) and, after having been offline, that the connection came back ("Connexion rétablie",
// green, for 5 000 ms). It floats over `host` (the main window's central area) and follows its
// width; its cross hides it until the next change of state. The state reported before the event
// loop first runs is the one it starts in.
class OfflineIndicator final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(OfflineIndicator)

public:
    enum class State { Hidden, Offline, Restored };

    static constexpr int kRestoredMs = 5000;

    OfflineIndicator(Connectivity &connectivity, QWidget *host);

    State state() const { return state_; }
    QString text() const;
    // Time left before the restored strip hides itself; nullopt when it is not counting.
    std::optional<int> restoredRemainingMs() const;

signals:
    // The window-level broadcasts on each change; nothing needs to listen.
    void appOffline();
    void appOnline();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void onOnlineChanged(bool online);
    void setState(State state);
    void render();
    void updateIcon();
    void place();
    void stayOnTop();

    // Only read while it reports a change, so it is alive whenever it is used.
    Connectivity &connectivity_;
    QPointer<QWidget> host_;
    QLabel *icon_ = nullptr;
    QLabel *label_ = nullptr;
    QToolButton *close_ = nullptr;
    QTimer *restoredTimer_ = nullptr;
    State state_ = State::Hidden;
    bool wentOffline_ = false;
    bool closedByUser_ = false;
};

} // namespace tilva::ui
