#include "ui/frame/Connectivity.h"

#include <QNetworkInformation>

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
    watching_ = true;
    attachSystem();
    refresh();
    started_ = true;
}

void Connectivity::attachSystem()
{
    if (!QNetworkInformation::instance())
        QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability);
    if (auto *info = QNetworkInformation::instance()) {
        connect(info, &QNetworkInformation::reachabilityChanged, this, [this] { refresh(); });
    }
}

bool Connectivity::isOnline() const
{
    if (forced_)
        return *forced_;
    return !watching_ || systemOnline();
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
