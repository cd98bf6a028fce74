#pragma once

#include "common/Logger.h"

#include <exception>
#include <string_view>
#include <utility>

// The two ways a repository operation ends on failure. Each operation asks its service to be
// ready inside the call, so a failed initialisation is that operation's own failure.
namespace tilva::storage::calls {

// A read: a failure is logged with `message` and answers `fallback`.
template<class Result, class Work>
Result readOr(std::string_view message, Result fallback, Work &&work)
{
    try {
        return std::forward<Work>(work)();
    } catch (const std::exception &error) {
        common::logger().error(message, error);
    } catch (...) {
        common::logger().error(message, "erreur inconnue");
    }
    return fallback;
}

// A write: a failure is logged with `message` and raised again.
template<class Work>
decltype(auto) writeOrRaise(std::string_view message, Work &&work)
{
    try {
        return std::forward<Work>(work)();
    } catch (const std::exception &error) {
        common::logger().error(message, error);
        throw;
    } catch (...) {
        common::logger().error(message, "erreur inconnue");
        throw;
    }
}

} // namespace tilva::storage::calls
