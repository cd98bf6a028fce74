#include "host/Screenshot.h"

#include "host/PaintedMark.h"

#include "ui/frame/Frame.h"
#include "ui/frame/MainWindow.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QImage>
#include <QPixmap>
#include <QScopeGuard>
#include <QTimer>

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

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

void putBigEndian(std::string &out, quint32 value)
{
    out.push_back(char(value >> 24));
    out.push_back(char(value >> 16));
    out.push_back(char(value >> 8));
    out.push_back(char(value));
}

void putChunk(std::string &out, const char *type, const char *data, std::size_t size)
{
    putBigEndian(out, static_cast<quint32>(size));
    const std::size_t start = out.size();
    out.append(type, 4);
    out.append(data, size);
    const auto *typed = reinterpret_cast<const Bytef *>(out.data() + start);
    putBigEndian(out, static_cast<quint32>(crc32(0, typed, static_cast<uInt>(size + 4))));
}

// One band of rows, each led by its filter byte (none), deflated on its own. Bands end on a
// byte boundary (Z_SYNC_FLUSH) so that they join into one stream; the last one finishes it.
struct Band
{
    std::string raw;
    std::string packed;
    uLong adler = 0;
    bool ok = false;
};

void packBand(const QImage &rows, int first, int last, bool alpha, bool lastBand, Band &band)
{
    const int width = rows.width();
    const int channels = alpha ? 4 : 3;
    band.raw.resize(std::size_t(last - first) * (1 + std::size_t(width) * channels));
    char *to = band.raw.data();
    for (int y = first; y < last; ++y) {
        *to++ = 0;
        const uchar *line = rows.constScanLine(y);
        if (alpha) {
            std::memcpy(to, line, std::size_t(width) * 4);
            to += std::size_t(width) * 4;
            continue;
        }
        const auto *pixels = reinterpret_cast<const QRgb *>(line);
        for (int x = 0; x < width; ++x) {
            *to++ = char(qRed(pixels[x]));
            *to++ = char(qGreen(pixels[x]));
            *to++ = char(qBlue(pixels[x]));
        }
    }
    const auto *input = reinterpret_cast<const Bytef *>(band.raw.data());
    band.adler = adler32(adler32(0, nullptr, 0), input, static_cast<uInt>(band.raw.size()));

    z_stream stream{};
    if (deflateInit2(&stream, 1, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return;
    band.packed.resize(deflateBound(&stream, static_cast<uLong>(band.raw.size())) + 16);
    stream.next_in = const_cast<Bytef *>(input);
    stream.avail_in = static_cast<uInt>(band.raw.size());
    stream.next_out = reinterpret_cast<Bytef *>(band.packed.data());
    stream.avail_out = static_cast<uInt>(band.packed.size());
    const int rc = deflate(&stream, lastBand ? Z_FINISH : Z_SYNC_FLUSH);
    band.ok = lastBand ? rc == Z_STREAM_END : (rc == Z_OK && stream.avail_in == 0);
    band.packed.resize(stream.total_out);
    deflateEnd(&stream);
}

// A PNG of the picture, unfiltered, deflated at the fastest level in bands on a few threads:
// the encoding is the longest single step between the settled screen and the file.
bool encodePng(const QImage &picture, std::string &png)
{
    const bool alpha = picture.hasAlphaChannel();
    const QImage rows = alpha ? picture.convertToFormat(QImage::Format_RGBA8888)
                              : picture.convertToFormat(QImage::Format_RGB32);
    const int height = rows.height();
    const int bands = std::clamp(height / 64, 1, 4);
    std::vector<Band> packed(static_cast<std::size_t>(bands));
    std::vector<std::thread> workers;
    for (int i = 0; i < bands; ++i) {
        const int first = height * i / bands;
        const int last = height * (i + 1) / bands;
        auto job = [&rows, first, last, alpha, i, bands, &packed] {
            packBand(rows, first, last, alpha, i == bands - 1, packed[std::size_t(i)]);
        };
        if (i == bands - 1)
            job();
        else
            workers.emplace_back(job);
    }
    for (std::thread &worker : workers)
        worker.join();

    std::string stream{char(0x78), char(0x01)};
    uLong adler = adler32(0, nullptr, 0);
    for (const Band &band : packed) {
        if (!band.ok)
            return false;
        stream += band.packed;
        adler = adler32_combine(adler, band.adler, static_cast<z_off_t>(band.raw.size()));
    }
    putBigEndian(stream, static_cast<quint32>(adler));

    png.assign("\x89PNG\r\n\x1a\n", 8);
    std::string header;
    putBigEndian(header, static_cast<quint32>(rows.width()));
    putBigEndian(header, static_cast<quint32>(height));
    header += {char(8), char(alpha ? 6 : 2), char(0), char(0), char(0)};
    putChunk(png, "IHDR", header.data(), header.size());
    constexpr std::size_t kChunk = 1u << 20;
    for (std::size_t at = 0; at < stream.size(); at += kChunk)
        putChunk(png, "IDAT", stream.data() + at, std::min(kChunk, stream.size() - at));
    putChunk(png, "IEND", nullptr, 0);
    return true;
}

bool writePng(const QImage &picture, const QString &file, QString &error)
{
    std::string png;
    if (picture.isNull() || !encodePng(picture, png)) {
        error = QStringLiteral("cannot encode the picture");
        return false;
    }
    QFile out(file);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)
        || out.write(png.data(), qint64(png.size())) != qint64(png.size()) || !out.flush()) {
        error = out.errorString();
        return false;
    }
    return true;
}

} // namespace

bool saveScreenshot(ui::MainWindow &window, const QString &file, QString &error)
{
    const QImage picture = window.grab().toImage();
    notePaintedMark();
    return writePng(picture, file, error);
}

} // namespace tilva::host
