#include "host/Screenshot.h"

#include "ui/frame/Frame.h"
#include "ui/frame/MainWindow.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QImage>
#include <QPixmap>
#include <QScopeGuard>
#include <QSysInfo>
#include <QTimer>

#include <png.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>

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

namespace {

// libpng's default tries every row filter on every row, which costs three times the whole
// encoding; a picture of flat panels and soft gradients compresses almost as well unfiltered.
bool writePng(const QImage &picture, const QString &file, QString &error)
{
    if (picture.isNull()) {
        error = QStringLiteral("empty picture");
        return false;
    }
    const bool alpha = picture.hasAlphaChannel();
    // A window grab is 0xffRRGGBB words: libpng takes them as they are, reordered and with the
    // padding byte dropped, which spares a copy of the picture.
    const bool direct = !alpha && picture.format() == QImage::Format_RGB32
                        && QSysInfo::ByteOrder == QSysInfo::LittleEndian;
    const QImage rows = direct  ? picture
                        : alpha ? picture.convertToFormat(QImage::Format_RGBA8888)
                                : picture.convertToFormat(QImage::Format_RGB888);
    std::FILE *out = std::fopen(QFile::encodeName(file).constData(), "wb");
    if (!out) {
        error = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info) {
        png_destroy_write_struct(&png, nullptr);
        std::fclose(out);
        error = QStringLiteral("out of memory");
        return false;
    }
    // libpng reports its errors by jumping back here; nothing below owns a destructor.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(out);
        error = QStringLiteral("cannot encode the picture");
        return false;
    }
    png_init_io(png, out);
    png_set_IHDR(png, info, static_cast<png_uint_32>(rows.width()),
                 static_cast<png_uint_32>(rows.height()), 8,
                 alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    png_set_compression_level(png, 1);
    png_write_info(png, info);
    if (direct) {
        png_set_bgr(png);
        png_set_filler(png, 0, PNG_FILLER_AFTER);
    }
    for (int y = 0; y < rows.height(); ++y)
        png_write_row(png, rows.constScanLine(y));
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    const bool written = std::fflush(out) == 0 && !std::ferror(out);
    const int savedErrno = errno;
    if (std::fclose(out) != 0 || !written) {
        error = QString::fromLocal8Bit(std::strerror(written ? errno : savedErrno));
        return false;
    }
    return true;
}

} // namespace

bool saveScreenshot(ui::MainWindow &window, const QString &file, QString &error)
{
    return writePng(window.grab().toImage(), file, error);
}

} // namespace tilva::host
