#include "ui/frame/MainWindow.h"

#include "ui/frame/Router.h"
#include "ui/screens/notfound/NotFoundScreen.h"

#include <QGuiApplication>
#include <QRect>
#include <QScreen>

namespace tilva::ui {

QIcon applicationIcon()
{
    QIcon icon;
    for (int size : {16, 24, 32, 48, 64, 256}) {
        icon.addFile(QStringLiteral(":/appicon/tilva-%1.png").arg(size), QSize(size, size));
    }
    return icon;
}

MainWindow::MainWindow(const WindowSettings &settings, QWidget *parent)
    : QMainWindow(parent)
    , router_(new Router(this))
{
    setObjectName(QStringLiteral("main"));
    setWindowTitle(settings.title);
    if (!settings.icon.isNull()) {
        setWindowIcon(settings.icon);
    }
    setMinimumSize(settings.minimumSize);
    resize(settings.size);
    setCentralWidget(router_);

    router_->setFallback([](QWidget *parent) { return new NotFoundScreen(parent); });
    connect(router_, &Router::routeChanged, this, &MainWindow::routeChanged);
    connect(router_, &Router::currentLoaded, this, &MainWindow::screenLoaded);
}

MainWindow::~MainWindow() = default;

QString MainWindow::currentRoute() const
{
    return router_->currentRoute();
}

bool MainWindow::isScreenLoaded() const
{
    return router_->isCurrentLoaded();
}

void MainWindow::centreOnScreen()
{
    const QScreen *screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    if (!screen) {
        return;
    }
    // The frame counts once the window system has told its size (after the first show).
    QRect frame = frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    move(frame.topLeft());
}

void MainWindow::navigate(const QString &route)
{
    router_->navigate(route);
}

void MainWindow::reloadAt(const QString &route)
{
    router_->reloadAt(route);
}

} // namespace tilva::ui
