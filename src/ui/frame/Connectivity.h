#pragma once

#include <QObject>

#include <optional>

namespace tilva::ui {

// Whether the workstation is online, from the system's reachability. When no backend can tell
// (none installed, or it answers "unknown"), the workstation counts as online.
class Connectivity final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(Connectivity)

public:
    explicit Connectivity(QObject *parent = nullptr);

    bool isOnline() const;

    // Holds the state regardless of the system (tests, demonstrations); emits onlineChanged when
    // the answer of isOnline() changes. clearForced() follows the system again.
    void forceOnline(bool online);
    void clearForced();

signals:
    void onlineChanged(bool online);

private:
    bool systemOnline() const;
    void attachBackend();
    void refresh();

    std::optional<bool> forced_;
    bool last_ = true;
};

} // namespace tilva::ui
