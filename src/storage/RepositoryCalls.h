#pragma once

#include "common/Logger.h"
#include "storage/ReadError.h"

#include <exception>
#include <string>
#include <string_view>
#include <utility>

// The two ways a repository operation ends on failure, both logged once and raised: a failed
// read never passes for "not found". Each operation asks its service to be ready inside the
// call, so a failed initialisation is that operation's own failure.
namespace tilva::storage::calls {

// A read: a failure is logged with `message` and raised as a ReadError carrying it. A read
// that failed inside this one has logged already and goes on as it is.
template<class Work>
decltype(auto) readOrRaise(std::string_view message, Work &&work)
{
    try {
        return std::forward<Work>(work)();
    } catch (const ReadError &) {
        throw;
    } catch (const std::exception &error) {
        common::logger().error(message, error);
        throw ReadError(std::string(message));
    } catch (...) {
        common::logger().error(message, "erreur inconnue");
        throw ReadError(std::string(message));
    }
}

// A write: a failure is logged with `message` and raised again, unless it is a read inside
// the write that failed, which has logged already.
template<class Work>
decltype(auto) writeOrRaise(std::string_view message, Work &&work)
{
    try {
        return std::forward<Work>(work)();
    } catch (const ReadError &) {
        throw;
    } catch (const std::exception &error) {
        common::logger().error(message, error);
        throw;
    } catch (...) {
        common::logger().error(message, "erreur inconnue");
        throw;
    }
}

} // namespace tilva::storage::calls
