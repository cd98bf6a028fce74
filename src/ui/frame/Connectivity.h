#pragma once

#include <QObject>

#include <optional>

namespace tilva::ui {

class SystemReachability;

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

    // Why the module that reads the system's network status could not be loaded; empty when it
    // was, or before it has been tried.
    static QString systemModuleError();

    bool isOnline() const;

    // Follows the system's network status from now on. The status is read on a thread of its
    // own, where its plugin, the libraries it brings and its calls to the system cannot hold up
    // the window; the window calls this once its first screen is on display, so that loading
    // them does not compete with it either. The system's first answer, which comes later, is
    // the state the workstation starts in: hasStarted() is still false while onlineChanged is
    // emitted for it. Calling it again does nothing.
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
    // The system's side, replaced in tests: attachSystem() starts following the system and has
    // systemChanged() called with its first answer and at each change after it; systemOnline()
    // tells the latest answer.
    virtual void attachSystem();
    virtual bool systemOnline() const;
    void systemChanged();

private:
    friend class SystemReachability;
    void systemReported(int reachability);
    void refresh();

    std::optional<bool> forced_;
    bool last_ = true;
    bool watching_ = false;
    bool started_ = false;
    bool following_ = false;      // the real system's answers are sent to this object
    bool systemReachable_ = true; // the latest of them: online until one says otherwise
};

} // namespace tilva::ui
