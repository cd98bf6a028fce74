#include "ui/frame/Connectivity.h"

#include <QNetworkInformation>
#include <QTimer>

namespace tilva::ui {

Connectivity::Connectivity(QObject *parent)
    : QObject(parent)
{
    // The system's network status comes from a plugin that takes a few milliseconds to load:
    // it is attached once the event loop runs, so that the window's first screen is not kept
    // waiting for it. Until then the workstation counts as online, as it does without plugin.
    if (QNetworkInformation::instance())
        attachBackend();
    else
        QTimer::singleShot(0, this, &Connectivity::attachBackend);
    last_ = isOnline();
}

void Connectivity::attachBackend()
{
    if (!QNetworkInformation::instance())
        QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability);
    if (auto *info = QNetworkInformation::instance()) {
        connect(info, &QNetworkInformation::reachabilityChanged, this, [this] { refresh(); });
    }
    refresh();
}

bool Connectivity::isOnline() const
{
    return forced_ ? *forced_ : systemOnline();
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

bool Connectivity::systemOnline() const
{
    const auto *info = QNetworkInformation::instance();
    if (!info || !info->supports(QNetworkInformation::Feature::Reachability))
        return true;
    // A local network counts: the remote service may well be on this machine or the shop's LAN.
    return info->reachability() != QNetworkInformation::Reachability::Disconnected;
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
