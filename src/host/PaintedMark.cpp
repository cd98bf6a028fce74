#include "host/PaintedMark.h"

#include "ui/frame/Frame.h"
#include "ui/frame/MainWindow.h"

#include <QApplication>
#include <QEvent>
#include <QFile>
#include <QTimer>

#include <ctime>

namespace tilva::host {

namespace {

// Follows the window until its settled screen has reached the screen once.
class SettledFrameWatch final : public QObject
{
public:
    SettledFrameWatch(ui::MainWindow &window, QString markFile)
        : QObject(&window)
        , window_(window)
        , markFile_(std::move(markFile))
        , frame_(qobject_cast<ui::Frame *>(window.centralWidget()))
    {
        connect(&window, &ui::MainWindow::screenLoaded, this, &SettledFrameWatch::check);
        if (frame_)
            connect(frame_, &ui::Frame::settleChanged, this, &SettledFrameWatch::check);
        check();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Any widget of the window: the screens cover the window itself, which then has nothing
        // of its own to paint. The widgets of one pass are painted together, then the picture
        // goes to the screen; the mark waits for all of it.
        if (event->type() == QEvent::Paint && !painted_ && watched->isWidgetType()
            && static_cast<QWidget *>(watched)->window() == &window_) {
            painted_ = true;
            qApp->removeEventFilter(this);
            QTimer::singleShot(0, this, [this] {
                notePaintedMark(markFile_);
                QCoreApplication::quit();
            });
        }
        return QObject::eventFilter(watched, event);
    }

private:
    void check()
    {
        if (settled_ || !(frame_ ? frame_->isSettled() : window_.isScreenLoaded()))
            return;
        settled_ = true;
        // The whole window is painted settled, whatever was painted before.
        qApp->installEventFilter(this);
        window_.update();
    }

    ui::MainWindow &window_;
    const QString markFile_;
    ui::Frame *frame_;
    bool settled_ = false;
    bool painted_ = false;
};

} // namespace

QString paintedMarkFile()
{
    return qEnvironmentVariable(kPaintedMarkVariable);
}

void notePaintedMark(const QString &markFile)
{
    if (markFile.isEmpty()) {
        return;
    }
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    QFile mark(markFile);
    if (mark.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        mark.write(QByteArray::number(qint64(now.tv_sec) * 1'000'000'000 + now.tv_nsec));
    }
}

bool endAfterFirstSettledFrame(ui::MainWindow &window, const QString &markFile)
{
    if (markFile.isEmpty()) {
        return false;
    }
    new SettledFrameWatch(window, markFile);
    return true;
}

} // namespace tilva::host
