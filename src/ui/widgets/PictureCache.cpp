/*
 * Answers drawing code at once from a byte-limited cache and decodes what it lacks in the
 * background. A key moves from pending to either a cached entry or the failed set, and
 * pictureReady is emitted in both cases so the view asks again.
 */
#include "ui/widgets/PictureCache.h"

#include "ui/frame/Background.h"
#include "ui/widgets/PictureDecoding.h"

namespace tilva::ui {

PictureCache::PictureCache(QObject *parent, qsizetype maxBytes)
    : QObject(parent)
    , entries_(maxBytes)
{}

QImage PictureCache::picture(std::size_t key, QSize size, const Source &source)
{
    // Key 0 stands for no picture, and a failed key is not tried again: nothing here removes it
    // from the set.
    if (key == 0 || size.isEmpty() || failed_.contains(key))
        return {};
    const Entry *entry = entries_.object(key);
    if (entry && entry->size == size)
        return entry->image;
    // One decode runs per key, whatever the size. A different size asked for meanwhile starts its
    // own decode only when requested again after pictureReady.
    if (!pending_.contains(key) && source) {
        pending_.insert(key);
        Background::run(
            this, [source, size] { return decodeCoverPicture(pictureBytes(source()), size); },
            [this, key, size](QImage image) {
                pending_.remove(key);
                if (image.isNull()) {
                    failed_.insert(key);
                } else {
                    // The cost must be read before the image is moved into the entry. QCache owns
                    // the entry, replaces the key's older size and evicts the least recently used
                    // ones beyond the limit.
                    const qsizetype cost = std::max<qsizetype>(1, image.sizeInBytes());
                    entries_.insert(key, new Entry{std::move(image), size}, cost);
                }
                emit pictureReady(key);
            },
            [this, key](const QString &) {
                pending_.remove(key);
                failed_.insert(key);
                emit pictureReady(key);
            });
    }
    return entry ? entry->image : QImage();
}

} // namespace tilva::ui
