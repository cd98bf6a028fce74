#pragma once

#include <QNetworkInformation>
#include <QObject>

#include <optional>

namespace tilva::ui {

// Whether the workstation is online, from the system's reachability (Qt's network information).
// Until watchSystem() has been called, and when the system cannot tell (no backend loads, or
// it answers "unknown"), the workstation counts as online; the first time that happens, the log
// says why. One per window, on the GUI thread.
class Connectivity : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(Connectivity)

public:
    using Reachability = QNetworkInformation::Reachability;

    explicit Connectivity(QObject *parent = nullptr);

    bool isOnline() const;

    // Loads the system's network backend, once per process, and follows it from now on. The
    // window calls this once its first screen is on display, so that loading the backend does
    // not compete with it. The system's first answer is the state the workstation starts in:
    // hasStarted() is still false while onlineChanged is emitted for it. Calling it again does
    // nothing.
    void watchSystem();
    bool isWatchingSystem() const { return watching_; }
    bool hasStarted() const { return started_; }

    // Follows the system's answers from `first`, its first one; systemReported() gives the
    // next ones. watchSystem() feeds them from the backend, a test feeds them by hand. Calling it
    // again does nothing.
    void startFrom(Reachability first);
    // A local network counts as online: the remote service may well be on this machine or on
    // the shop's network.
    void systemReported(Reachability reachability);

    // Holds the state regardless of the system (tests, demonstrations); emits onlineChanged when
    // the answer of isOnline() changes. clearForced() follows the system again.
    void forceOnline(bool online);
    void clearForced();

signals:
    void onlineChanged(bool online);

private:
    void cannotTell(const char *why);
    void refresh();

    std::optional<bool> forced_;
    bool last_ = true;
    bool watching_ = false;
    bool started_ = false;
    bool toldCannotTell_ = false;
    bool systemReachable_ = true; // the system's latest answer: online until one says otherwise
};

} // namespace tilva::ui
