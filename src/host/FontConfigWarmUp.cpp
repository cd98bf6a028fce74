#include "host/FontConfigWarmUp.h"

#if defined(TILVA_HAS_FONTCONFIG)
#include <fontconfig/fontconfig.h>
#endif

#include <system_error>

namespace tilva::host {

FontConfigWarmUp::FontConfigWarmUp()
{
#if defined(TILVA_HAS_FONTCONFIG)
    try {
        // Loads the configuration once per process; Qt's own call then finds it loaded.
        thread_ = std::thread([] { FcInit(); });
    } catch (const std::system_error &) {
        // No thread to spare: Qt reads the configuration itself, as it would anyway.
    }
#endif
}

FontConfigWarmUp::~FontConfigWarmUp()
{
    wait();
}

void FontConfigWarmUp::wait()
{
    if (thread_.joinable()) {
        thread_.join();
    }
}

} // namespace tilva::host
