#include "host/Screenshot.h"

#include "ui/frame/Frame.h"
#include "ui/frame/MainWindow.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QGuiApplication>
#include <QImage>
#include <QImageWriter>
#include <QPixmap>
#include <QScreen>
#include <QTimer>

namespace tilva::host {

bool waitForScreen(ui::MainWindow &window, int timeoutMs)
{
    // With the frame in place, the picture waits for its auth check too: the guard may still
    // move the window to another screen once the check has ended.
    const auto *frame = qobject_cast<ui::Frame *>(window.centralWidget());
    const auto ready = [&] { return frame ? frame->isSettled() : window.isScreenLoaded(); };
    if (!ready()) {
        QEventLoop loop;
        QTimer timer;
        timer.setSingleShot(true);
        QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
        QObject::connect(&window, &ui::MainWindow::screenLoaded, &loop, [&] {
            if (ready())
                loop.quit();
        });
        if (frame) {
            QObject::connect(frame, &ui::Frame::settleChanged, &loop, [&] {
                if (ready())
                    loop.quit();
            });
        }
        timer.start(timeoutMs);
        loop.exec();
    }
    // Let the layouts and any repaint the screen asked for settle before drawing.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    return ready();
}

namespace {

// The offscreen platform keeps what was last painted in memory: reading it back spares a second
// rendering of every widget. Elsewhere the window system's copy may include other windows.
QImage windowPicture(ui::MainWindow &window)
{
    if (QGuiApplication::platformName() == QLatin1String("offscreen")) {
        if (QScreen *screen = window.screen()) {
            const QPixmap painted = screen->grabWindow(window.winId());
            if (painted.size() == window.size() * window.devicePixelRatio())
                return painted.toImage();
        }
    }
    return window.grab().toImage();
}

} // namespace

bool saveScreenshot(ui::MainWindow &window, const QString &file, QString &error)
{
    const QImage image = windowPicture(window);
    QImageWriter writer(file, "png");
    if (!writer.write(image)) {
        error = writer.errorString();
        return false;
    }
    return true;
}

} // namespace tilva::host
