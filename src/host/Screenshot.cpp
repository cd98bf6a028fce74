#include "host/Screenshot.h"

#include "host/PaintedMark.h"

#include "ui/frame/Frame.h"
#include "ui/frame/MainWindow.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QImage>
#include <QImageWriter>
#include <QPixmap>
#include <QScopeGuard>
#include <QTimer>

namespace tilva::host {

bool waitForScreen(ui::MainWindow &window, int timeoutMs)
{
    // With the frame in place, the picture waits for its auth check too: the guard may still
    // move the window to another screen once the check has ended.
    const auto *frame = qobject_cast<ui::Frame *>(window.centralWidget());
    const auto ready = [&] { return frame ? frame->isSettled() : window.isScreenLoaded(); };
    if (!ready()) {
        // Nobody looks at the window before the picture: painting the screens it passes through
        // on the way (loading states, animation frames) is wasted. The grab paints it once,
        // settled.
        const bool updates = window.updatesEnabled();
        window.setUpdatesEnabled(false);
        const auto restore = qScopeGuard([&] { window.setUpdatesEnabled(updates); });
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

bool saveScreenshot(ui::MainWindow &window, const QString &file, const QString &markFile,
                    QString &error)
{
    const QImage picture = window.grab().toImage();
    notePaintedMark(markFile);
    QImageWriter writer(file, "png");
    if (picture.isNull() || !writer.write(picture)) {
        error = picture.isNull() ? QStringLiteral("cannot draw the window") : writer.errorString();
        return false;
    }
    return true;
}

} // namespace tilva::host
