#pragma once

#include <string>

namespace tilva::common {

// Opens a shared library by its run-time name for the rest of the process (it is never
// closed, as a linked library would not be). Answers nullptr with the loader's reason in
// `reason` when it cannot be opened.
void *openSharedLibrary(const char *name, std::string &reason);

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
