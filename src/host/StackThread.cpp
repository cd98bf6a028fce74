#include "host/StackThread.h"

#include <exception>

#include <pthread.h>

namespace tilva::host {

namespace {

struct Job
{
    const std::function<void()> *work;
    std::exception_ptr error;
};

void *runJob(void *arg)
{
    auto *job = static_cast<Job *>(arg);
    try {
        (*job->work)();
    } catch (...) {
        job->error = std::current_exception();
    }
    return nullptr;
}

} // namespace

bool runOnThreadWithStack(std::size_t stackSize, const std::function<void()> &work)
{
    pthread_attr_t attr;
    if (pthread_attr_init(&attr) != 0) {
        return false;
    }
    Job job{&work, nullptr};
    pthread_t thread;
    const bool created = pthread_attr_setstacksize(&attr, stackSize) == 0
                         && pthread_create(&thread, &attr, &runJob, &job) == 0;
    pthread_attr_destroy(&attr);
    if (!created) {
        return false;
    }
    pthread_join(thread, nullptr);
    if (job.error) {
        std::rethrow_exception(job.error);
    }
    return true;
}

} // namespace tilva::host
