#pragma once

#include <atomic>
#include <mutex>
#include <string>

namespace tilva::common {

// Opens a shared library by its run-time name for the rest of the process (it is never
// closed, as a linked library would not be). Answers nullptr with the loader's reason in
// `reason` when it cannot be opened.
void *openSharedLibrary(const char *name, std::string &reason);

// The value `load` makes, made once and kept for the process; safe from any thread. Each
// `Load` type has its own value: pass a lambda written at the call site. When `load` throws,
// nothing is kept and the next call tries again.
template<typename Value, typename Load>
const Value &loadOnce(Load load)
{
    // Callers reach for the value at every use: once it is made, no lock is taken.
    static std::mutex mutex;
    static Value value{};
    static std::atomic<bool> loaded{false};
    if (loaded.load(std::memory_order_acquire)) {
        return value;
    }
    std::lock_guard lock(mutex);
    if (!loaded.load(std::memory_order_relaxed)) {
        value = load();
        loaded.store(true, std::memory_order_release);
    }
    return value;
}

// The address of the library's `symbol`, or nullptr.
void *findSharedSymbol(void *library, const char *symbol);

// Sets `entry` to the library's function `symbol`; false when the library has none.
template<typename Function>
bool resolveSymbol(void *library, const char *symbol, Function &entry)
{
    void *address = findSharedSymbol(library, symbol);
    if (!address) {
        return false;
    }
    entry = reinterpret_cast<Function>(address);
    return true;
}

} // namespace tilva::common
