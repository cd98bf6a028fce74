/*
 * Runs a piece of work on a pthread with a chosen stack size and carries its exception back to the
 * caller. The constructor starts the thread, run stores what the work throws, and join waits
 * before reading it.
 */
#include "host/StackThread.h"

namespace tilva::host {

StackThread::StackThread(std::size_t stackSize, std::function<void()> work)
    : work_(std::move(work))
{
    pthread_attr_t attr;
    if (pthread_attr_init(&attr) != 0) {
        return;
    }
    started_ = pthread_attr_setstacksize(&attr, stackSize) == 0
               && pthread_create(&thread_, &attr, &StackThread::run, this) == 0;
    pthread_attr_destroy(&attr);
}

StackThread::~StackThread()
{
    // Nobody is left to hear of a failure; the thread must not outlive what it uses.
    if (started_ && !joined_) {
        pthread_join(thread_, nullptr);
    }
}

void *StackThread::run(void *self)
{
    auto *thread = static_cast<StackThread *>(self);
    try {
        thread->work_();
    } catch (...) {
        // An exception leaving a thread's start function would end the process.
        thread->error_ = std::current_exception();
    }
    return nullptr;
}

void StackThread::join()
{
    if (joined_) {
        return;
    }
    // Set before rethrowing, so the destructor does not join twice; a second join() returns
    // without throwing again.
    joined_ = true;
    if (started_) {
        pthread_join(thread_, nullptr);
    } else {
        run(this);
    }
    if (error_) {
        std::rethrow_exception(error_);
    }
}

bool runOnThreadWithStack(std::size_t stackSize, const std::function<void()> &work)
{
    StackThread thread(stackSize, work);
    if (!thread.started()) {
        // Leaves before join(), which would run the work here.
        return false;
    }
    thread.join();
    return true;
}

} // namespace tilva::host
