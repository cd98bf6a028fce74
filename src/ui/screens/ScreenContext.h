#pragma once

// The context lives with the frame that hands it to the screens.
#include "ui/frame/ScreenContext.h"
