#pragma once

#include "ui/frame/Router.h"
#include "ui/frame/ScreenContext.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class QVBoxLayout;

namespace tilva::ui {

class AuthController;
class AuthGuard;
class Connectivity;
class GlobalHeader;
class MainWindow;
class OfflineIndicator;
class Toaster;

// Everything around the screens of the window: the connectivity banner and the header above
// the current screen, the toasts over all of it, and the guard that keeps the screens for
// logged-in users. The screens are handed in: the frame knows none of them. A full reload
// (reloadAt) builds the frame's state afresh: a new auth state that reads the stored session again,
// a new header, and every screen built again.
class Frame final
    : public QWidget
    , public Navigator
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(Frame)

public:
    // The screens of the application: each build registers them on the router over its
    // context; an unknown route shows `notFound`.
    struct Screens
    {
        std::function<void(Router &router, ScreenContext &context)> registerAll;
        Router::ScreenFactory notFound;
    };

    // Wraps the router that the window holds and becomes the window's central widget. The
    // window's own navigate() stays an in-window navigation; Frame::reloadAt is the full one.
    // The frame only borrows the shop: whoever holds it keeps it until the window is gone and
    // the work the screens started on the worker pool is done.
    static Frame *install(MainWindow &window, app::Shop &shop, Screens screens);

    Frame(Router &router, app::Shop &shop, Screens screens, QWidget *parent = nullptr);
    ~Frame() override;

    Router &router() const { return *router_; }
    app::Shop &services() const { return services_; }
    Connectivity &connectivity() const { return *connectivity_; }
    // The state of the current build; replaced by each full reload.
    AuthController &auth() const;
    GlobalHeader *header() const;
    AuthGuard *guard() const;
    ScreenContext &context() const;
    OfflineIndicator *banner() const { return banner_; }
    Toaster *toaster() const { return toaster_; }
    // How many times the frame has been built (1 after construction).
    int buildCount() const { return builds_; }
    // The auth check has ended and the screen it leaves in place has loaded: what a picture
    // of the window should wait for.
    bool isSettled() const;

    void navigate(const QString &route) override;
    void reloadAt(const QString &route) override;

signals:
    // A full reload has built the frame anew.
    void rebuilt();
    // isSettled() may have become true.
    void settleChanged();

private:
    class Session;

    void build(const QString &route);

    QPointer<Router> router_;
    app::Shop &services_;
    Screens screens_;
    Connectivity *connectivity_;
    QWidget *column_;
    QVBoxLayout *columnLayout_;
    QPointer<GlobalHeader> header_;
    OfflineIndicator *banner_;
    Toaster *toaster_;
    QPointer<Session> session_;
    int builds_ = 0;
};

} // namespace tilva::ui
