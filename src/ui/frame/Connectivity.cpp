#include "ui/frame/Connectivity.h"

#include "common/Logger.h"

namespace tilva::ui {

Connectivity::Connectivity(QObject *parent)
    : QObject(parent)
{
    last_ = isOnline();
}

void Connectivity::watchSystem()
{
    if (watching_)
        return;
    // The backend is a process-wide object that stays until the application goes; a second
    // window finds it loaded. Loading it takes a few milliseconds, once, after the first paint.
    if (!QNetworkInformation::instance())
        QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability);
    QNetworkInformation *system = QNetworkInformation::instance();
    if (!system || !system->supports(QNetworkInformation::Feature::Reachability)) {
        cannotTell("aucun module du système ne fournit l'état du réseau");
        startFrom(Reachability::Unknown);
        return;
    }
    connect(system, &QNetworkInformation::reachabilityChanged, this, &Connectivity::systemReported);
    startFrom(system->reachability());
}

void Connectivity::startFrom(Reachability first)
{
    if (watching_)
        return;
    watching_ = true;
    systemReported(first);
}

void Connectivity::systemReported(Reachability reachability)
{
    if (!watching_)
        return; // not followed yet: the workstation counts as online
    if (reachability == Reachability::Unknown)
        cannotTell("le système ne sait pas si le réseau est joignable");
    systemReachable_ = reachability != Reachability::Disconnected;
    refresh();
    started_ = true;
}

// Once: a backend that keeps answering "unknown" says nothing new the second time.
void Connectivity::cannotTell(const char *why)
{
    if (!toldCannotTell_)
        common::logger().warn("État du réseau du système indisponible, poste considéré en ligne",
                              why);
    toldCannotTell_ = true;
}

bool Connectivity::isOnline() const
{
    if (forced_)
        return *forced_;
    return !watching_ || systemReachable_;
}

void Connectivity::forceOnline(bool online)
{
    forced_ = online;
    refresh();
}

void Connectivity::clearForced()
{
    forced_.reset();
    refresh();
}

void Connectivity::refresh()
{
    const bool online = isOnline();
    if (online == last_)
        return;
    last_ = online;
    emit onlineChanged(online);
}

} // namespace tilva::ui
