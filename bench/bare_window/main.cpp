// The yardstick for the start-up comparison: the least a Qt Widgets program does to show a
// 1200 x 800 window. Like the application's normal start under the benchmark, it notes the
// moment its first frame has been painted and ends.
#include <QApplication>
#include <QEvent>
#include <QFile>
#include <QTimer>
#include <QWidget>

#include <ctime>

namespace {

// The same mark as the application leaves: the moment the window has been painted, in
// nanoseconds of the monotonic clock, in the file TILVA_PAINTED_MARK names.
void notePaintedMark()
{
    const QByteArray path = qgetenv("TILVA_PAINTED_MARK");
    if (path.isEmpty())
        return;
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    QFile mark(QString::fromLocal8Bit(path));
    if (mark.open(QIODevice::WriteOnly | QIODevice::Truncate))
        mark.write(QByteArray::number(qint64(now.tv_sec) * 1'000'000'000 + now.tv_nsec));
}

// Once the window's first paint has gone to the screen: the mark, then the end.
class FirstFrame final : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && !painted_) {
            painted_ = true;
            QTimer::singleShot(0, this, [] {
                notePaintedMark();
                QApplication::quit();
            });
        }
        return QObject::eventFilter(watched, event);
    }

private:
    bool painted_ = false;
};

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QWidget window;
    window.resize(1200, 800);
    FirstFrame first;
    window.installEventFilter(&first);
    window.show();
    return QApplication::exec();
}
