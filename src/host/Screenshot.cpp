#include "host/Screenshot.h"

#include "ui/frame/MainWindow.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QImage>
#include <QImageWriter>
#include <QPixmap>
#include <QTimer>

namespace tilva::host {

bool waitForScreen(ui::MainWindow &window, int timeoutMs)
{
    if (!window.isScreenLoaded()) {
        QEventLoop loop;
        QTimer timer;
        timer.setSingleShot(true);
        QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
        QObject::connect(&window, &ui::MainWindow::screenLoaded, &loop, &QEventLoop::quit);
        timer.start(timeoutMs);
        loop.exec();
    }
    // Let the layouts and any repaint the screen asked for settle before drawing.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    return window.isScreenLoaded();
}

bool saveScreenshot(ui::MainWindow &window, const QString &file, QString &error)
{
    const QImage image = window.grab().toImage();
    QImageWriter writer(file, "png");
    if (!writer.write(image)) {
        error = writer.errorString();
        return false;
    }
    return true;
}

} // namespace tilva::host
