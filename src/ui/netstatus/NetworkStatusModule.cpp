// The network-status module: QNetworkInformation behind the plain entry points of
// ui/frame/NetworkStatusModule.h.
#include "ui/frame/NetworkStatusModule.h"

#include <QNetworkInformation>
#include <QObject>

#include <type_traits>

// Handle for one watch. Its receiver is the context object of the signal connection, so destroying
// the struct also ends that connection.
struct TilvaNetworkWatch
{
    QObject receiver;
};

namespace {

int valueOf(QNetworkInformation::Reachability reachability)
{
    using R = QNetworkInformation::Reachability;
    namespace n = tilva::ui::netstatus;
    switch (reachability) {
    case R::Disconnected:
        return n::kDisconnected;
    case R::Local:
        return n::kLocal;
    case R::Site:
        return n::kSite;
    case R::Online:
        return n::kOnline;
    // Breaks out to the same return that covers a value outside the listed enumerators.
    case R::Unknown:
        break;
    }
    return n::kUnknown;
}

} // namespace

extern "C" {

__attribute__((visibility("default"))) TilvaNetworkWatch *
tilva_network_watch(TilvaNetworkChanged changed, void *context)
{
    if (!QNetworkInformation::instance())
        QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability);
    auto *info = QNetworkInformation::instance();
    // A backend may load without supporting reachability. The caller then gets null and `changed`
    // is not connected.
    if (!info || !info->supports(QNetworkInformation::Feature::Reachability))
        return nullptr;
    auto *watch = new TilvaNetworkWatch;
    // The lambda keeps the raw `context` pointer, so the caller must keep it valid until
    // tilva_network_unwatch.
    QObject::connect(info, &QNetworkInformation::reachabilityChanged, &watch->receiver,
                     [changed, context] { changed(context); });
    return watch;
}

__attribute__((visibility("default"))) void tilva_network_unwatch(TilvaNetworkWatch *watch)
{
    delete watch;
}

// Loads no backend itself: with no QNetworkInformation instance yet, the answer is kUnknown.
__attribute__((visibility("default"))) int tilva_network_reachability()
{
    const auto *info = QNetworkInformation::instance();
    return info ? valueOf(info->reachability()) : tilva::ui::netstatus::kUnknown;
}
}

// These checks stop the build when an entry point's signature drifts from the function pointer
// type of the header.
static_assert(std::is_same_v<decltype(&tilva_network_watch), TilvaNetworkWatchFn>);
static_assert(std::is_same_v<decltype(&tilva_network_unwatch), TilvaNetworkUnwatchFn>);
static_assert(std::is_same_v<decltype(&tilva_network_reachability), TilvaNetworkReachabilityFn>);
