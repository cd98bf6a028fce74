// The yardstick for the start-up comparison: the least a Qt Widgets program does to show a
// 1200 x 800 window and save a picture of it, with the same PNG writer as Qt's default.
#include <QApplication>
#include <QFile>
#include <QPixmap>
#include <QTimer>
#include <QWidget>

#include <ctime>

namespace {

// The same mark as the application's screenshot mode leaves: the moment the window has been
// painted, in nanoseconds of the monotonic clock, in the file TILVA_PAINTED_MARK names.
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

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (argc < 2)
        return 2;
    QWidget window;
    window.resize(1200, 800);
    window.show();
    int code = 1;
    QTimer::singleShot(0, &window, [&] {
        const QPixmap picture = window.grab();
        notePaintedMark();
        code = picture.save(QString::fromLocal8Bit(argv[1])) ? 0 : 1;
        QApplication::quit();
    });
    QApplication::exec();
    return code;
}
