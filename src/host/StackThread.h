#pragma once

#include <cstddef>
#include <functional>

namespace tilva::host {

inline constexpr std::size_t kContextStackSize = 8388608; // 8 MiB

// Runs the work on a new thread with a stack of the given size and waits for it. Answers
// false, without running the work, when such a thread cannot be made. An exception thrown
// by the work is thrown again on the calling thread.
bool runOnThreadWithStack(std::size_t stackSize, const std::function<void()> &work);

} // namespace tilva::host
