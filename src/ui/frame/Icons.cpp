/*
 * Turns bundled SVG icons into tinted pixmaps, drawn at the exact device size and kept in
 * QPixmapCache. prepareIcons() can have images drawn ahead on a pool thread; iconPixmap() looks in
 * the cache, then among the prepared images, and draws in place only when both fail. The two sides
 * meet in PreparedIcons, whose mutex guards a small state per cache key. themedIcon() wraps the
 * same path in a QIcon engine, so that widgets draw through iconPixmap() too.
 */
#include "ui/frame/Icons.h"

#include "ui/frame/Theme.h"

#include <QFile>
#include <QHash>
#include <QIconEngine>
#include <QImage>
#include <QImageReader>
#include <QMutex>
#include <QPainter>
#include <QPixmapCache>
#include <QSvgRenderer>
#include <QThreadPool>
#include <QWaitCondition>

#include <array>
#include <atomic>
#include <cmath>
#include <optional>

namespace tilva::ui {

namespace {

// Indexed by the numeric value of Icon, so the order here must follow the enum. A list shorter
// than kIconCount would still compile and leave null names at its end.
constexpr std::array<const char *, kIconCount> kNames = {
    "arrow-left",    "arrow-right",
    "refresh-cw",    "check",
    "circle-check",  "circle-alert",
    "circle-x",      "wifi-off",
    "wifi",          "x",
    "store",         "user",
    "user-plus",     "users",
    "log-out",       "log-in",
    "shopping-cart", "package",
    "package-plus",  "package-x",
    "chart-column",  "chart-line",
    "history",       "settings",
    "search",        "plus",
    "minus",         "trash-2",
    "pencil",        "upload",
    "camera",        "image",
    "image-plus",    "download",
    "file-text",     "share-2",
    "copy",          "printer",
    "banknote",      "smartphone",
    "credit-card",   "wallet",
    "coins",         "triangle-alert",
    "info",          "calendar",
    "calendar-days", "clock",
    "trending-up",   "trending-down",
    "dollar-sign",   "receipt",
    "lock",          "eye",
    "eye-off",       "loader-circle",
    "chevron-down",  "chevron-left",
    "chevron-right", "tag",
    "scan-barcode",  "mail",
    "phone",         "map-pin",
    "building-2",    "hash",
    "rotate-ccw",    "save",
    "shield",        "shield-check",
    "filter",        "layout-grid",
};

// The SVG text of an icon, read once from the resources.
QByteArray svgSource(Icon icon)
{
    // The painting side and the pool thread both come here. The lock is held through the file
    // read, so an icon is not read twice; a file that cannot be opened is remembered as empty and
    // not tried again.
    static QMutex mutex;
    static QHash<int, QByteArray> sources;
    QMutexLocker lock(&mutex);
    const int key = static_cast<int>(icon);
    auto it = sources.constFind(key);
    if (it != sources.constEnd())
        return it.value();
    ensureResources();
    QFile file(QStringLiteral(":/icons/%1.svg").arg(iconName(icon)));
    QByteArray data;
    if (file.open(QIODevice::ReadOnly))
        data = file.readAll();
    sources.insert(key, data);
    return data;
}

// Draws into a QImage, which may be used off the GUI thread, unlike a QPixmap. An icon without SVG
// text gives a fully transparent image.
QImage renderTinted(Icon icon, const QColor &color, QSize deviceSize)
{
    QImage image(deviceSize, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QByteArray svg = svgSource(icon);
    if (svg.isEmpty() || deviceSize.isEmpty())
        return image;
    // QtSvg does not know the colour the SVG inherits, so the colour is written into it.
    svg.replace("currentColor", color.name(QColor::HexRgb).toLatin1());
    QSvgRenderer renderer(svg);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // HexRgb leaves the alpha out of the SVG text, so it is applied here as the painter's opacity.
    painter.setOpacity(color.alphaF());
    renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(deviceSize)));
    return image;
}

QSize deviceSizeOf(QSize logicalSize, qreal devicePixelRatio)
{
    // Rounds to the nearest pixel, halves away from zero: 20 at ratio 1.25 gives 25, and 15 at
    // ratio 1.5 gives 22.5, hence 23.
    return {static_cast<int>(std::lround(logicalSize.width() * devicePixelRatio)),
            static_cast<int>(std::lround(logicalSize.height() * devicePixelRatio))};
}

// The key holds device pixels and not the ratio, so 20 at ratio 2 and 40 at ratio 1 share one
// entry. The colour is written as eight hex digits with its alpha: opaque black gives ff000000.
QString cacheKey(Icon icon, const QColor &color, QSize deviceSize)
{
    return QStringLiteral("tilva-icon:%1:%2:%3x%4")
        .arg(static_cast<int>(icon))
        .arg(color.rgba(), 8, 16, QLatin1Char('0'))
        .arg(deviceSize.width())
        .arg(deviceSize.height());
}

std::atomic<int> g_drawnInPlace{0};

// The icons handed to a worker by prepareIcons, until iconPixmap takes them.
class PreparedIcons
{
public:
    struct Job
    {
        QString key;
        Icon icon;
        QColor color;
        QSize deviceSize;
    };

    static PreparedIcons &instance()
    {
        static PreparedIcons prepared;
        return prepared;
    }

    // The jobs not already queued.
    std::vector<Job> queue(std::vector<Job> jobs)
    {
        QMutexLocker lock(&mutex_);
        std::vector<Job> fresh;
        for (Job &job : jobs) {
            if (entries_.contains(job.key))
                continue;
            // Inserting while still in the loop also drops a key that appears twice in the same
            // batch.
            entries_.insert(job.key, Entry{});
            fresh.push_back(std::move(job));
        }
        return fresh;
    }

    // On the worker: draws a job unless iconPixmap has claimed it meanwhile.
    void draw(const Job &job)
    {
        {
            QMutexLocker lock(&mutex_);
            auto it = entries_.find(job.key);
            if (it == entries_.end() || it->state != State::Queued)
                return;
            // Marks the entry as taken before the lock is released; from here take() waits for the
            // image instead of drawing it a second time.
            it->state = State::Drawing;
        }
        // Drawn without the lock, so that take() and queue() for other icons are not held up by
        // the rendering.
        QImage image = renderTinted(job.icon, job.color, job.deviceSize);
        QMutexLocker lock(&mutex_);
        // Looked up again because the hash may have changed while the lock was released, which
        // makes the earlier iterator unusable.
        auto it = entries_.find(job.key);
        if (it != entries_.end()) {
            it->state = State::Ready;
            it->image = std::move(image);
        }
        // One condition serves all keys, so every waiter is woken and checks its own entry.
        drawn_.wakeAll();
    }

    // The prepared image of `key`, waiting while the worker draws it; nullopt when it is not
    // prepared, or still queued (then it is the caller's to draw, and the worker skips it).
    std::optional<QImage> take(const QString &key)
    {
        QMutexLocker lock(&mutex_);
        auto it = entries_.find(key);
        if (it == entries_.end())
            return std::nullopt;
        // The wait releases the mutex and may end because another icon is ready, hence the loop
        // and the fresh lookup after each wake-up.
        while (it->state == State::Drawing) {
            drawn_.wait(&mutex_);
            it = entries_.find(key);
        }
        std::optional<QImage> image;
        if (it->state == State::Ready)
            image = std::move(it->image);
        // Removing a queued entry is what makes draw() skip its job. It also lets the key be
        // prepared again later, once the cache has dropped the pixmap.
        entries_.erase(it);
        return image;
    }

private:
    enum class State { Queued, Drawing, Ready };
    struct Entry
    {
        State state = State::Queued;
        QImage image;
    };

    QMutex mutex_;
    QWaitCondition drawn_;
    QHash<QString, Entry> entries_;
};

// Holds only an icon and two colours; each request is drawn for the size asked, so nothing is
// scaled up from a smaller picture.
class TintedSvgEngine final : public QIconEngine
{
public:
    TintedSvgEngine(Icon icon, QColor color, QColor disabled)
        : icon_(icon)
        , color_(color)
        , disabled_(disabled)
    {
        // Without a valid disabled colour, the normal one is used at half its alpha: 1.0 becomes
        // 0.5, and 0.8 becomes 0.4.
        if (!disabled_.isValid()) {
            disabled_ = color_;
            disabled_.setAlphaF(color_.alphaF() * 0.5f);
        }
    }

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State) override
    {
        // The rectangle is in logical units, so the device's ratio is passed along: a 24-unit icon
        // at ratio 2 is drawn with 48 pixels.
        const qreal dpr = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        painter->drawPixmap(rect, iconPixmap(icon_, colorFor(mode), rect.size(), dpr));
    }

    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State) override
    {
        return iconPixmap(icon_, colorFor(mode), size, 1.0);
    }

    // Asked in device pixels; QIcon sets the ratio on the answer.
    QPixmap scaledPixmap(const QSize &size, QIcon::Mode mode, QIcon::State state, qreal) override
    {
        return pixmap(size, mode, state);
    }

    QSize actualSize(const QSize &size, QIcon::Mode, QIcon::State) override { return size; }
    QIconEngine *clone() const override { return new TintedSvgEngine(*this); }
    QString key() const override { return QStringLiteral("tilva-tinted-svg"); }
    QString iconName() override { return tilva::ui::iconName(icon_); }
    bool isNull() override { return svgSource(icon_).isEmpty(); }

private:
    QColor colorFor(QIcon::Mode mode) const { return mode == QIcon::Disabled ? disabled_ : color_; }

    Icon icon_;
    QColor color_;
    QColor disabled_;
};

} // namespace

QString iconName(Icon icon)
{
    const int index = static_cast<int>(icon);
    if (index < 0 || index >= kIconCount)
        return {};
    return QString::fromLatin1(kNames[static_cast<std::size_t>(index)]);
}

bool iconFromName(const QString &name, Icon *out)
{
    static const QHash<QString, QString> aliases = {
        {QStringLiteral("alert-circle"), QStringLiteral("circle-alert")},
        {QStringLiteral("bar-chart-3"), QStringLiteral("chart-column")},
        {QStringLiteral("loader-2"), QStringLiteral("loader-circle")},
        {QStringLiteral("alert-triangle"), QStringLiteral("triangle-alert")},
        {QStringLiteral("check-circle"), QStringLiteral("circle-check")},
    };
    // A name that is not an alias stands for itself. When nothing matches, the answer is false and
    // *out keeps its value.
    const QString canonical = aliases.value(name, name);
    for (int i = 0; i < kIconCount; ++i) {
        if (canonical == QLatin1String(kNames[static_cast<std::size_t>(i)])) {
            if (out)
                *out = static_cast<Icon>(i);
            return true;
        }
    }
    return false;
}

QPixmap iconPixmap(Icon icon, const QColor &color, QSize logicalSize, qreal devicePixelRatio)
{
    if (devicePixelRatio <= 0)
        devicePixelRatio = 1.0;
    const QSize deviceSize = deviceSizeOf(logicalSize, devicePixelRatio);
    const QString key = cacheKey(icon, color, deviceSize);
    QPixmap pixmap;
    if (!QPixmapCache::find(key, &pixmap)) {
        std::optional<QImage> prepared = PreparedIcons::instance().take(key);
        if (!prepared) {
            prepared = renderTinted(icon, color, deviceSize);
            ++g_drawnInPlace;
        }
        pixmap = QPixmap::fromImage(std::move(*prepared));
        QPixmapCache::insert(key, pixmap);
    }
    // Set on the local pixmap after the cache insertion, since one cached entry can serve
    // different ratios.
    pixmap.setDevicePixelRatio(devicePixelRatio);
    return pixmap;
}

// The colour, size and ratio must be those used later for painting; any difference in the
// resulting key leaves the prepared image unused and the icon is drawn in place.
void prepareIcons(const std::vector<IconRequest> &icons, qreal devicePixelRatio)
{
    if (devicePixelRatio <= 0)
        devicePixelRatio = 1.0;
    std::vector<PreparedIcons::Job> jobs;
    jobs.reserve(icons.size());
    for (const IconRequest &request : icons) {
        const QSize deviceSize = deviceSizeOf(request.logicalSize, devicePixelRatio);
        QString key = cacheKey(request.icon, request.color, deviceSize);
        QPixmap cached;
        // An icon already in the cache needs no job, and an empty size has nothing to draw.
        if (deviceSize.isEmpty() || QPixmapCache::find(key, &cached))
            continue;
        jobs.push_back({std::move(key), request.icon, request.color, deviceSize});
    }
    jobs = PreparedIcons::instance().queue(std::move(jobs));
    if (jobs.empty())
        return;
    // One task draws the whole batch in order, so the icons listed first are ready first.
    QThreadPool::globalInstance()->start([jobs = std::move(jobs)] {
        for (const PreparedIcons::Job &job : jobs)
            PreparedIcons::instance().draw(job);
    });
}

int iconsDrawnInPlace()
{
    return g_drawnInPlace.load();
}

QIcon themedIcon(Icon icon, const QColor &color, const QColor &disabledColor)
{
    // QIcon takes ownership of the engine.
    return QIcon(new TintedSvgEngine(icon, color, disabledColor));
}

QImage bundledPng(const QString &resource)
{
    QFile file(resource);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // With the format named and detection off, content that is not PNG gives a null image instead
    // of being tried with other decoders.
    QImageReader reader(&file, "png");
    reader.setAutoDetectImageFormat(false);
    return reader.read();
}

} // namespace tilva::ui
