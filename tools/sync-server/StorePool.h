#pragma once

#include <boost/asio/post.hpp>
#include <boost/asio/thread_pool.hpp>

#include <atomic>
#include <cstddef>
#include <utility>

namespace tilva::syncserver {

// The threads that wait on the store for the HTTP front, with a bounded queue: when every
// worker is busy and the queue is full, a job is refused at once instead of waiting without
// end, and the front answers 503.
class StorePool
{
public:
    StorePool(std::size_t workers, std::size_t queued)
        : pool_(workers)
        , capacity_(workers + queued)
    {}
    StorePool(const StorePool &) = delete;
    StorePool &operator=(const StorePool &) = delete;
    ~StorePool() { stop(); }

    // Runs `job` on a worker; false, with the job dropped, when the pool is full.
    template<typename Job>
    bool tryRun(Job &&job)
    {
        if (pending_.fetch_add(1) >= capacity_) {
            --pending_;
            return false;
        }
        boost::asio::post(pool_, [this, job = std::forward<Job>(job)]() mutable {
            job();
            --pending_;
        });
        return true;
    }

    // Lets the running jobs end and drops the queued ones.
    void stop()
    {
        pool_.stop();
        pool_.join();
    }

private:
    boost::asio::thread_pool pool_;
    std::size_t capacity_;
    std::atomic<std::size_t> pending_ = 0;
};

} // namespace tilva::syncserver
