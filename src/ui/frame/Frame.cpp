#include "ui/frame/Frame.h"

#include "accounts/AuthServiceLocal.h"
#include "accounts/AuthState.h"
#include "app/Shop.h"
#include "domain/SyncRunner.h"
#include "ui/frame/AuthController.h"
#include "ui/frame/AuthGuard.h"
#include "ui/frame/Connectivity.h"
#include "ui/frame/GlobalHeader.h"
#include "ui/frame/MainWindow.h"
#include "ui/frame/OfflineIndicator.h"
#include "ui/frame/Router.h"
#include "ui/frame/ToastService.h"
#include "ui/frame/Toaster.h"

#include <QVBoxLayout>

#include <atomic>
#include <memory>

namespace tilva::ui {

// One build of the frame: its auth state, the context its screens are built on, and its guard.
// Once retired by a reload it passes nothing on, so that a late answer to an old screen cannot
// move the new frame.
class Frame::Session final
    : public QObject
    , public Navigator
{
public:
    Session(Frame &frame, app::Shop &services)
        : QObject(&frame)
        , frame_(&frame)
        , auth(new AuthController(std::make_shared<accounts::AuthState>(services.authService()),
                                  this))
        , context{services, *auth, ToastService::shared(), *this}
    {}

    void navigate(const QString &route) override
    {
        if (active && frame_)
            frame_->navigate(route);
    }

    void reloadAt(const QString &route) override
    {
        if (active && frame_)
            frame_->reloadAt(route);
    }

    void retire()
    {
        active = false;
        QObject::disconnect(auth, nullptr, nullptr, nullptr);
        delete guard;
        guard = nullptr;
    }

    QPointer<Frame> frame_;
    AuthController *auth;
    AuthGuard *guard = nullptr;
    ScreenContext context;
    bool active = true;
};

namespace {

SyncButton::Operations syncOperations(app::Shop &services)
{
    // Shared, so that a run still going on a worker keeps the service alive.
    std::shared_ptr<domain::SyncRunner> runner = services.syncService();
    SyncButton::Operations ops;
    if (!runner)
        return ops;
    ops.hasPendingChanges = [runner] { return runner->hasPendingChanges(); };
    ops.sync = [runner] {
        const domain::SyncResult result = runner->sync();
        return SyncOutcome{result.success, QString::fromStdString(result.message)};
    };
    return ops;
}

} // namespace

namespace {

// The frame takes the window's router out of the window's middle and puts itself there.
// Loading the network-status backend would compete with the first screen: the frame follows
// the system's status once the window has been painted.
template<typename Make>
Frame *installIn(MainWindow &window, Make make)
{
    Router *router = window.router();
    window.takeCentralWidget();
    Frame *frame = make(*router, &window);
    window.setCentralWidget(frame);
    QObject::connect(&window, &MainWindow::firstPainted, &frame->connectivity(),
                     &Connectivity::watchSystem);
    return frame;
}

} // namespace

Frame *Frame::install(MainWindow &window, app::Shop &shop, Screens screens)
{
    return installIn(window, [&shop, &screens](Router &router, QWidget *parent) {
        return new Frame(router, shop, std::move(screens), parent);
    });
}

Frame::Frame(Router &router, app::Shop &shop, Screens screens, QWidget *parent)
    : QWidget(parent)
    , router_(&router)
    , services_(shop)
    , screens_(std::move(screens))
    , connectivity_(new Connectivity(this))
    , column_(new QWidget(this))
    , columnLayout_(new QVBoxLayout(column_))
{
    setObjectName(QStringLiteral("Frame"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addWidget(column_);

    column_->setObjectName(QStringLiteral("FrameColumn"));
    columnLayout_->setContentsMargins(0, 0, 0, 0);
    columnLayout_->setSpacing(0);
    router.setParent(column_);
    columnLayout_->addWidget(&router, 1);
    router.setVisible(true);

    if (screens_.notFound)
        router.setFallback(screens_.notFound);
    connect(&router, &Router::currentLoaded, this, &Frame::settleChanged);

    // The login of a name unknown here looks it up online through the same sync service as the
    // header, when the workstation is online; the answer is read on a worker.
    auto online = std::make_shared<std::atomic<bool>>(connectivity_->isOnline());
    connect(connectivity_, &Connectivity::onlineChanged, this,
            [online](bool isOnline) { online->store(isOnline); });
    services_.authService().setSyncRunner(services_.syncService());
    services_.authService().setOnlineCheck([online] { return online->load(); });

    // Both float over the column; made after it, they stay above it.
    banner_ = new OfflineIndicator(*connectivity_, this);
    toaster_ = new Toaster(ToastService::shared(), this);
    // Another screen may hold an action the toasts keep clear of; placed once it is laid out.
    connect(&router, &Router::routeChanged, toaster_, &Toaster::relayout, Qt::QueuedConnection);

    build(router.currentRoute());
}

Frame::~Frame()
{
    // The screens, the header and the auth state go before the services they were built on.
    delete column_;
    delete session_;
}

AuthController &Frame::auth() const
{
    return *session_->auth;
}

GlobalHeader *Frame::header() const
{
    return header_;
}

AuthGuard *Frame::guard() const
{
    return session_ ? session_->guard : nullptr;
}

ScreenContext &Frame::context() const
{
    return session_->context;
}

bool Frame::isSettled() const
{
    return session_ && !session_->auth->isLoading() && router_ && router_->isCurrentLoaded();
}

void Frame::navigate(const QString &route)
{
    if (router_)
        router_->navigate(route);
}

void Frame::reloadAt(const QString &route)
{
    build(normaliseRoute(route));
    emit rebuilt();
}

void Frame::build(const QString &route)
{
    QPointer<Session> old = session_;
    if (old)
        old->retire();
    if (header_) {
        disconnect(router_, nullptr, header_, nullptr);
        columnLayout_->removeWidget(header_);
        header_->hide();
        header_->deleteLater();
    }

    session_ = new Session(*this, services_);
    if (screens_.registerAll)
        screens_.registerAll(*router_, session_->context);
    header_ = new GlobalHeader(*session_->auth, *router_, syncOperations(services_),
                               ToastService::shared(), column_);
    columnLayout_->insertWidget(0, header_);
    session_->guard = new AuthGuard(*session_->auth, *router_, column_, session_);
    connect(session_->auth, &AuthController::loadingChanged, this, &Frame::settleChanged);
    ++builds_;

    session_->auth->checkAuth();
    if (!route.isEmpty())
        router_->reloadAt(route);
    // Last, so that the screens built on the old context are gone before it.
    if (old)
        old->deleteLater();
    banner_->raise();
    toaster_->raise();
}

} // namespace tilva::ui
