#pragma once

#include <QObject>

#include <optional>

struct TilvaNetworkWatch;

namespace tilva::ui {

// Whether the workstation is online, from the system's reachability. Until watchSystem() has
// been called, and when no backend can tell (none installed, or it answers "unknown"), the
// workstation counts as online.
class Connectivity : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(Connectivity)

public:
    explicit Connectivity(QObject *parent = nullptr);
    ~Connectivity() override;

    // Why the module that reads the system's network status cannot be loaded; empty once it is.
    static QString systemModuleError();

    bool isOnline() const;

    // Follows the system's network status from now on. Its plugin takes a few milliseconds to
    // load, so the window calls this once its first screen is on display. What the system
    // reports during this call is the state the workstation starts in: hasStarted() is still
    // false while onlineChanged is emitted for it. Calling it again does nothing.
    void watchSystem();
    bool isWatchingSystem() const { return watching_; }
    bool hasStarted() const { return started_; }

    // Holds the state regardless of the system (tests, demonstrations); emits onlineChanged when
    // the answer of isOnline() changes. clearForced() follows the system again.
    void forceOnline(bool online);
    void clearForced();

signals:
    void onlineChanged(bool online);

protected:
    // The system's side, replaced in tests: attachSystem() loads the backend and has
    // systemChanged() called on each change; systemOnline() reads it once attached.
    virtual void attachSystem();
    virtual bool systemOnline() const;
    void systemChanged() { refresh(); }

private:
    void refresh();

    std::optional<bool> forced_;
    bool last_ = true;
    bool watching_ = false;
    bool started_ = false;
    TilvaNetworkWatch *watch_ = nullptr;
};

} // namespace tilva::ui
