#include "ui/frame/MainWindow.h"

#include "ui/frame/Icons.h"
#include "ui/frame/Router.h"

#include <QGuiApplication>
#include <QIconEngine>
#include <QPixmap>
#include <QRect>
#include <QScreen>
#include <QTimer>

#include <memory>
#include <optional>

namespace tilva::ui {

namespace {

// From pictures: an icon given the files would read them through every image-format plugin.
QIcon loadApplicationIcon()
{
    QIcon icon;
    for (int size : {16, 24, 32, 48, 64, 256}) {
        const QImage image = bundledPng(QStringLiteral(":/appicon/tilva-%1.png").arg(size));
        if (!image.isNull())
            icon.addPixmap(QPixmap::fromImage(image));
    }
    return icon;
}

// Adding a file to an icon decodes it: all six sizes cost milliseconds at start, before
// anything is shown. The files are read when the icon is first drawn or asked about.
class DeferredIconEngine final : public QIconEngine
{
public:
    DeferredIconEngine()
        : icon_(std::make_shared<std::optional<QIcon>>())
    {}

    QIconEngine *clone() const override { return new DeferredIconEngine(*this); }
    QString key() const override { return QStringLiteral("TilvaApplicationIcon"); }
    bool isNull() override { return false; }

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override
    {
        icon().paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        return icon().pixmap(size, mode, state);
    }
    QPixmap scaledPixmap(const QSize &size, QIcon::Mode mode, QIcon::State state,
                         qreal scale) override
    {
        return icon().pixmap(size, scale, mode, state);
    }
    QSize actualSize(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        return icon().actualSize(size, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override
    {
        return icon().availableSizes(mode, state);
    }

private:
    const QIcon &icon()
    {
        if (!*icon_)
            *icon_ = loadApplicationIcon();
        return **icon_;
    }

    // Shared by the copies the icon makes of its engine, so the files are read once.
    std::shared_ptr<std::optional<QIcon>> icon_;
};

} // namespace

QRect fittedGeometry(QSize wanted, QSize minimum, const QRect &available, const QMargins &frame)
{
    const QSize room = available.marginsRemoved(frame).size().expandedTo(QSize(1, 1));
    const QSize size = wanted.boundedTo(room).expandedTo(minimum.boundedTo(room));
    QRect client(QPoint(0, 0), size);
    client.moveCenter(available.marginsRemoved(frame).center());
    return client;
}

QIcon applicationIcon()
{
    return QIcon(new DeferredIconEngine);
}

MainWindow::MainWindow(const WindowSettings &settings, QWidget *parent)
    : QMainWindow(parent)
    , router_(new Router(this))
{
    setObjectName(QStringLiteral("main"));
    setWindowTitle(settings.title);
    icon_ = settings.icon;
    setMinimumSize(settings.minimumSize);
    resize(settings.size);
    wantedSize_ = settings.size;
    minimumSize_ = settings.minimumSize;
    setCentralWidget(router_);

    connect(router_, &Router::routeChanged, this, &MainWindow::routeChanged);
    connect(router_, &Router::currentLoaded, this, &MainWindow::screenLoaded);
    QTimer::singleShot(kFirstPaintFallbackMs, this, &MainWindow::afterFirstPaint);
}

MainWindow::~MainWindow() = default;

bool MainWindow::event(QEvent *event)
{
    const bool handled = QMainWindow::event(event);
    // After this paint has reached the screen; every call past the first does nothing.
    if (event->type() == QEvent::Paint && !firstPaintDone_)
        QTimer::singleShot(0, this, &MainWindow::afterFirstPaint);
    return handled;
}

void MainWindow::afterFirstPaint()
{
    if (firstPaintDone_)
        return;
    firstPaintDone_ = true;
    if (!icon_.isNull())
        setWindowIcon(icon_);
    emit firstPainted();
}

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

void MainWindow::fitToScreen()
{
    const QScreen *screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    if (!screen) {
        return;
    }
    const QRect frame = frameGeometry();
    const QRect client = geometry();
    const QMargins margins(client.left() - frame.left(), client.top() - frame.top(),
                           frame.right() - client.right(), frame.bottom() - client.bottom());
    const QRect fitted
        = fittedGeometry(wantedSize_, minimumSize_, screen->availableGeometry(), margins);
    // A screen smaller than the usual minimum still shows the whole window.
    setMinimumSize(minimumSize_.boundedTo(fitted.size()));
    setGeometry(fitted);
}

bool MainWindow::restorePlacement(const QByteArray &saved)
{
    return !saved.isEmpty() && restoreGeometry(saved);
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
