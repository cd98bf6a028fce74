/*
 * Replaces the C library's sync calls with versions that fail on demand and otherwise forward to
 * the real ones.
 */
#include "FailingFsync.h"

#include <atomic>
#include <cerrno>
#include <dlfcn.h>

namespace {

std::atomic<int> failing{0};

using SyncFunction = int (*)(int);

bool failNow()
{
    int left = failing.load();
    while (left != 0) {
        // A failed exchange reloads `left`, so concurrent callers each use up one failure; a
        // negative count is never lowered.
        if (left < 0 || failing.compare_exchange_weak(left, left - 1)) {
            errno = EIO;
            return true;
        }
    }
    return false;
}

SyncFunction next(const char *name)
{
    // RTLD_NEXT skips this library's own definitions, which would otherwise call themselves.
    return reinterpret_cast<SyncFunction>(dlsym(RTLD_NEXT, name));
}

} // namespace

extern "C" {

void tilvaFailFsync(int calls)
{
    failing.store(calls);
}

int fsync(int fd)
{
    static const SyncFunction real = next("fsync");
    return failNow() ? -1 : real(fd);
}

int fdatasync(int fd)
{
    static const SyncFunction real = next("fdatasync");
    return failNow() ? -1 : real(fd);
}
}
