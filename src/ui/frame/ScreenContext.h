#pragma once

#include <QString>

namespace tilva::app {
class Shop;
}

namespace tilva::ui {

class AuthController;
class ToastService;

// Where a screen can send the window: within it, or by a full reload that rebuilds the frame
// (every screen, the header and the auth state start afresh and the stored session is read
// again).
class Navigator
{
public:
    virtual ~Navigator() = default;
    virtual void navigate(const QString &route) = 0;
    virtual void reloadAt(const QString &route) = 0;
};

// What every screen receives. It lives as long as the frame that made it: a full reload
// makes a new one, after the screens built on the old one are gone.
struct ScreenContext
{
    // The repositories, the sync service and the use cases, shared by every screen.
    app::Shop &services;
    // The logged-in user, shared by the whole window.
    AuthController &auth;
    ToastService &toasts;
    Navigator &navigator;
};

} // namespace tilva::ui
