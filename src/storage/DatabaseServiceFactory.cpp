#include "storage/DatabaseServiceFactory.h"

#include <cstdint>
#include <future>
#include <mutex>

namespace tilva::storage {

namespace {

struct FactoryState
{
    std::mutex mutex;
    std::shared_ptr<DatabaseService> instance;
    std::shared_future<std::shared_ptr<DatabaseService>> pending;
    // Bumped by reset(), so an initialisation it forgot does not install its result.
    std::uint64_t generation = 0;
};

FactoryState &state()
{
    static FactoryState s;
    return s;
}

} // namespace

std::shared_ptr<DatabaseService> DatabaseServiceFactory::getInstance()
{
    auto &s = state();
    std::unique_lock lock(s.mutex);
    if (s.instance) {
        return s.instance;
    }
    if (s.pending.valid()) {
        auto pending = s.pending;
        lock.unlock();
        return pending.get();
    }
    std::promise<std::shared_ptr<DatabaseService>> promise;
    s.pending = promise.get_future().share();
    const auto generation = s.generation;
    lock.unlock();

    // Initialised outside the lock, so reset() and the waiters are never blocked behind it.
    try {
        auto service = std::make_shared<DatabaseService>();
        service->initialize();
        lock.lock();
        if (s.generation == generation) {
            s.instance = service;
            s.pending = {};
        }
        lock.unlock();
        promise.set_value(service);
        return service;
    } catch (...) {
        if (!lock.owns_lock()) {
            lock.lock();
        }
        if (s.generation == generation) {
            s.pending = {};
        }
        lock.unlock();
        promise.set_exception(std::current_exception());
        throw;
    }
}

void DatabaseServiceFactory::reset()
{
    auto &s = state();
    std::shared_ptr<DatabaseService> service;
    {
        std::lock_guard lock(s.mutex);
        service = std::move(s.instance);
        s.instance.reset();
        s.pending = {};
        ++s.generation;
    }
    if (service) {
        service->close();
    }
}

} // namespace tilva::storage
