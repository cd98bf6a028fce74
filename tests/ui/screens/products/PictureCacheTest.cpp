/*
 * Checks that PictureCache makes pictures away from the caller and remembers the outcome. A first
 * request returns a null image, pictureReady announces the end of the work, and a later request
 * under the same key gets the kept picture or finds the failure mark.
 */
#include "ui/widgets/PictureCache.h"
#include "ui/widgets/PictureDecoding.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>

#include <string>

using namespace tilva::ui;

namespace {

// A photo-sized JPEG (20 megapixels), left half red and right half blue.
std::string bigPhoto()
{
    QImage photo(5472, 3648, QImage::Format_RGB32);
    photo.fill(Qt::red);
    // The painter is a temporary that ends with this statement, so painting is finished before the
    // image is saved.
    QPainter(&photo).fillRect(QRect(2736, 0, 2736, 3648), Qt::blue);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    photo.save(&buffer, "JPG", 60);
    return "data:image/jpeg;base64," + bytes.toBase64().toStdString();
}

} // namespace

class PictureCacheTest : public QObject
{
    Q_OBJECT

private slots:
    void aLargePhotoIsDecodedOnAWorkerAndKeptAtTheDrawnSize()
    {
        const std::string photo = bigPhoto();
        PictureCache cache;
        QSignalSpy ready(&cache, &PictureCache::pictureReady);
        // Wider in shape than the 3:2 photo. Scaled to a width of 400 the photo is about 267 high,
        // so only top and bottom are cut and both colours stay in view.
        const QSize size(400, 192);
        // The first request answers at once, without the picture; the worker makes it.
        QVERIFY(cache.picture(7, size, [photo] { return photo; }).isNull());
        QVERIFY(cache.pending(7));
        QVERIFY(ready.wait(20000));
        // No source is passed this time, so the picture can only come from what the cache kept.
        const QImage image = cache.picture(7, size, {});
        QCOMPARE(image.size(), size);
        // Cropped to cover: both halves still meet in the middle.
        QCOMPARE(QColor(image.pixel(20, 96)).red() > 200, true);
        // JPEG alters colours slightly, so the check asks for a strong channel rather than an
        // exact value.
        QCOMPARE(QColor(image.pixel(380, 96)).blue() > 200, true);
    }

    void somethingThatIsNotAPictureIsMarkedAndNotTriedAgain()
    {
        PictureCache cache;
        QSignalSpy ready(&cache, &PictureCache::pictureReady);
        // Counts how often the cache fetches the source; a failed key must not fetch it again.
        int asked = 0;
        auto source = [&asked] {
            ++asked;
            return std::string("data:image/png;base64,bm90IGFuIGltYWdl");
        };
        QVERIFY(cache.picture(9, QSize(100, 100), source).isNull());
        QVERIFY(ready.wait(5000));
        QVERIFY(cache.failed(9));
        QVERIFY(cache.picture(9, QSize(100, 100), source).isNull());
        // Gives a mistaken second attempt time to run before the count is checked.
        QTest::qWait(50);
        QCOMPARE(asked, 1);
        QVERIFY(pictureBytes("https://example.com/a.jpg").isEmpty());
        QVERIFY(pictureBytes("").isEmpty());
    }
};

QTEST_MAIN(PictureCacheTest)
#include "PictureCacheTest.moc"
