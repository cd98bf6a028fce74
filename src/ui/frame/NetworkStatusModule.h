#pragma once

// The entry points of the network-status module, a small library over Qt Network that the
// connectivity loads once the window is on display, so that the start-up does not load Qt
// Network and the libraries it brings. Plain C: the two sides share no C++ type.
extern "C" {

struct TilvaNetworkWatch;
using TilvaNetworkChanged = void (*)(void *context);

// Starts following the system's reachability, calling `changed` on the thread that called
// this at each change; that thread runs an event loop. Answers nullptr when no backend reports
// reachability.
using TilvaNetworkWatchFn = TilvaNetworkWatch *(*)(TilvaNetworkChanged changed, void *context);
// Stops calling back; the watch is gone.
using TilvaNetworkUnwatchFn = void (*)(TilvaNetworkWatch *watch);
// The system's reachability now: one of the values below.
using TilvaNetworkReachabilityFn = int (*)();
}

namespace tilva::ui::netstatus {

inline constexpr const char *kWatchSymbol = "tilva_network_watch";
inline constexpr const char *kUnwatchSymbol = "tilva_network_unwatch";
inline constexpr const char *kReachabilitySymbol = "tilva_network_reachability";

inline constexpr int kUnknown = 0;
inline constexpr int kDisconnected = 1;
inline constexpr int kLocal = 2;
inline constexpr int kSite = 3;
inline constexpr int kOnline = 4;

} // namespace tilva::ui::netstatus
