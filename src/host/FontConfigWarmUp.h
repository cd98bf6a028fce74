#pragma once

#include "host/StackThread.h"

namespace tilva::host {

// Reading the system's font configuration (a few dozen files) takes several milliseconds the
// first time any text is measured. This starts it on a thread of its own while the application
// object and its platform are being set up, which need no fonts; wait() is called before the
// theme registers the application's fonts. Where the system has no fontconfig it does nothing.
class FontConfigWarmUp
{
public:
    FontConfigWarmUp();
    void wait() { thread_.join(); }

private:
    StackThread thread_;
};

} // namespace tilva::host
