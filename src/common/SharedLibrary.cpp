/*
 * Loads libraries and looks up their symbols at run time through dlopen and dlsym.
 */
#include "common/SharedLibrary.h"

#include <dlfcn.h>

namespace tilva::common {

void *openSharedLibrary(const char *name, std::string &reason)
{
    // RTLD_NOW makes unresolved functions fail here, not at a later call.
    void *library = dlopen(name, RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        const char *error = dlerror();
        reason = error ? error : name;
    }
    return library;
}

void *findSharedSymbol(void *library, const char *symbol)
{
    return dlsym(library, symbol);
}

} // namespace tilva::common
