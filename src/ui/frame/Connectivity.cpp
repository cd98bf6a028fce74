#include "ui/frame/Connectivity.h"

#include "common/Logger.h"
#include "common/SharedLibrary.h"
#include "ui/frame/NetworkStatusModule.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <string>

namespace tilva::ui {

namespace {

struct NetworkStatusModule
{
    TilvaNetworkWatchFn watch = nullptr;
    TilvaNetworkUnwatchFn unwatch = nullptr;
    TilvaNetworkReachabilityFn reachability = nullptr;
    std::string error;
};

// Beside the application first, then where the build wrote it.
NetworkStatusModule loadModule()
{
    NetworkStatusModule module;
    const QString besideApplication = QDir(QCoreApplication::applicationDirPath())
                                          .filePath(QStringLiteral(TILVA_NETSTATUS_FILE));
    void *library = nullptr;
    for (const QString &path : {besideApplication, QStringLiteral(TILVA_NETSTATUS_BUILD_PATH)}) {
        std::string reason;
        library = common::openSharedLibrary(QFile::encodeName(path).constData(), reason);
        if (library)
            break;
        module.error += (module.error.empty() ? "" : " ; ") + reason;
    }
    if (!library)
        return module;
    if (!common::resolveSymbol(library, netstatus::kWatchSymbol, module.watch)
        || !common::resolveSymbol(library, netstatus::kUnwatchSymbol, module.unwatch)
        || !common::resolveSymbol(library, netstatus::kReachabilitySymbol, module.reachability)) {
        module = NetworkStatusModule{};
        module.error = std::string("module incomplet : ") + TILVA_NETSTATUS_FILE;
        return module;
    }
    module.error.clear();
    return module;
}

const NetworkStatusModule &networkStatusModule()
{
    return common::loadOnce<NetworkStatusModule>([] { return loadModule(); });
}

} // namespace

Connectivity::Connectivity(QObject *parent)
    : QObject(parent)
{
    last_ = isOnline();
}

Connectivity::~Connectivity()
{
    if (watch_)
        networkStatusModule().unwatch(watch_);
}

QString Connectivity::systemModuleError()
{
    return QString::fromStdString(networkStatusModule().error);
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
    const NetworkStatusModule &module = networkStatusModule();
    if (!module.watch) {
        common::logger().warn("État du réseau du système indisponible", module.error);
        return;
    }
    watch_ = module.watch([](void *self) { static_cast<Connectivity *>(self)->systemChanged(); },
                          this);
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
    // Without a backend that reports reachability, or when it does not know, the workstation
    // counts as online. A local network counts: the remote service may well be on this machine
    // or the shop's LAN.
    if (!watch_)
        return true;
    return networkStatusModule().reachability() != netstatus::kDisconnected;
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
