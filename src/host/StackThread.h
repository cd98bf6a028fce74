#pragma once

#include <cstddef>
#include <exception>
#include <functional>

#include <pthread.h>

namespace tilva::host {

inline constexpr std::size_t kContextStackSize = 8388608; // 8 MiB

// Work started on a new thread with a stack of the given size. join() waits for it and throws
// again on the calling thread what the work threw. When no such thread can be made, nothing
// runs until join(), which then runs the work on the calling thread.
class StackThread
{
public:
    StackThread(std::size_t stackSize, std::function<void()> work);
    ~StackThread();
    StackThread(const StackThread &) = delete;
    StackThread &operator=(const StackThread &) = delete;

    bool started() const { return started_; }
    void join();

private:
    static void *run(void *self);

    std::function<void()> work_;
    std::exception_ptr error_;
    pthread_t thread_{};
    bool started_ = false;
    bool joined_ = false;
};

// Runs the work on a new thread with a stack of the given size and waits for it. Answers
// false, without running the work, when such a thread cannot be made. An exception thrown
// by the work is thrown again on the calling thread.
bool runOnThreadWithStack(std::size_t stackSize, const std::function<void()> &work);

} // namespace tilva::host
