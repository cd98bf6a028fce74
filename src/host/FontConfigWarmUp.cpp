#include "host/FontConfigWarmUp.h"

#if defined(TILVA_HAS_FONTCONFIG)
#include <fontconfig/fontconfig.h>
#endif

namespace tilva::host {

namespace {

constexpr std::size_t kWarmUpStackSize = 1024 * 1024;

void loadFontConfiguration()
{
#if defined(TILVA_HAS_FONTCONFIG)
    // Loads the configuration once per process; Qt's own call then finds it loaded.
    FcInit();
#endif
}

} // namespace

// With no thread to spare, the configuration is read where it is waited for, as Qt would read
// it anyway.
FontConfigWarmUp::FontConfigWarmUp()
    : thread_(kWarmUpStackSize, &loadFontConfiguration)
{}

} // namespace tilva::host
