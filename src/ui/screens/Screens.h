#pragma once

#include "ui/frame/Frame.h"
#include "ui/frame/Router.h"

namespace tilva::ui {

struct ScreenContext;

// Registers every screen of the application on the router, each built on `context`. A new
// screen adds one line here.
void registerScreens(Router &router, ScreenContext &context);

// Every screen of the application and the not-found screen, as the host hands them to the
// frame.
Frame::Screens applicationScreens();

// For the routes only administrators may open: builds the screen for a logged-in
// administrator, and a blank placeholder otherwise (the guard sends others away, and builds
// the screen once a check still running has found an administrator).
Router::ScreenFactory adminOnly(ScreenContext &context, Router::ScreenFactory factory);

// Starts drawing, on a worker thread, the icons of the frame and of the screen at `route`, so
// that the window about to open finds them ready.
void prepareScreenIcons(const QString &route, qreal devicePixelRatio);

} // namespace tilva::ui
