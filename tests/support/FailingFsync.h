#pragma once

// A shared library that takes the place of the C library's fsync() and fdatasync() in every
// program linked with it (or started with it in LD_PRELOAD), to make the disk refuse to
// make writes durable, as a failing disk does, while the writes themselves still land.
extern "C" {
// The next `calls` calls fail with EIO; -1 makes every call fail, 0 none (the default).
void tilvaFailFsync(int calls);
}
