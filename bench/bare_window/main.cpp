// The yardstick for the start-up comparison: the least a Qt Widgets program does to show a
// 1200 x 800 window and save a picture of it, with the same PNG writer as Qt's default.
#include <QApplication>
#include <QPixmap>
#include <QTimer>
#include <QWidget>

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
        code = window.grab().save(QString::fromLocal8Bit(argv[1])) ? 0 : 1;
        QApplication::quit();
    });
    QApplication::exec();
    return code;
}
