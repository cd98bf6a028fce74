#pragma once

#include <QCache>
#include <QImage>
#include <QObject>
#include <QSet>
#include <QSize>

#include <cstddef>
#include <functional>
#include <string>

namespace tilva::ui {

// Pictures decoded and scaled on the worker pool, kept for drawing. A view asks for the picture
// of a key at the size it draws; when that size is not ready it gets the nearest one it has (or
// a null image) and the work starts once; pictureReady tells it to draw again. The key is a hash
// of the picture text, computed once when the list is loaded, so nothing large is hashed while
// drawing.
class PictureCache final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PictureCache)

public:
    // Gives the stored picture value; runs on a worker, so it must only read shared,
    // immutable data.
    using Source = std::function<std::string()>;

    explicit PictureCache(QObject *parent = nullptr, qsizetype maxBytes = 96 * 1024 * 1024);

    // `size` in device pixels.
    QImage picture(std::size_t key, QSize size, const Source &source);
    // True when the key's picture could not be decoded (drawn as an empty picture area).
    bool failed(std::size_t key) const { return failed_.contains(key); }
    bool pending(std::size_t key) const { return pending_.contains(key); }

signals:
    void pictureReady(std::size_t key);

private:
    struct Entry
    {
        QImage image;
        QSize size;
    };

    QCache<std::size_t, Entry> entries_;
    QSet<std::size_t> pending_;
    QSet<std::size_t> failed_;
};

} // namespace tilva::ui
