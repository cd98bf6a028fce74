/*
 * Turns a stored picture value into bytes, and bytes into an image of exactly the requested size;
 * the reverse path reads a picked file and encodes it as a data: URL that pictureBytes can read
 * back. The functions share no state, and they report failure through empty results, so callers
 * have to test for those.
 */
#include "ui/widgets/PictureDecoding.h"

#include "common/Logger.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QMimeDatabase>

#include <algorithm>
#include <cmath>

namespace tilva::ui {

namespace {

bool startsWith(const std::string &text, const char *prefix)
{
    // Searching backwards from position 0 can match only at the start, so the rest of a long data:
    // URL is not scanned.
    return text.rfind(prefix, 0) == 0;
}

} // namespace

QByteArray pictureBytes(const std::string &value)
{
    // The "http" prefix covers https as well; a relative path beginning with those letters is also
    // taken for a web address.
    if (value.empty() || startsWith(value, "http") || startsWith(value, "blob:"))
        return {};
    if (startsWith(value, "data:")) {
        const std::size_t comma = value.find(',');
        if (comma == std::string::npos)
            return {};
        // Both views point into value without copying it; the header ends before the comma, as in
        // "data:image/png;base64".
        const QByteArrayView header(value.data(), static_cast<qsizetype>(comma));
        const QByteArrayView payload(value.data() + comma + 1,
                                     static_cast<qsizetype>(value.size() - comma - 1));
        if (header.endsWith(";base64"))
            return QByteArray::fromBase64(payload.toByteArray());
        return QByteArray::fromPercentEncoding(payload.toByteArray());
    }
    QFile file(QString::fromStdString(value));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

QImage decodeCoverPicture(const QByteArray &bytes, QSize target)
{
    if (bytes.isEmpty() || target.isEmpty())
        return {};
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // With this, read() returns the picture already turned, while size() and setScaledSize() still
    // work in the stored orientation.
    reader.setAutoTransform(true);
    QSize source = reader.size();
    // The stored size is before the photo's own rotation; the target is after it.
    const bool turned = reader.transformation().testFlag(QImageIOHandler::TransformationRotate90);
    // For a quarter-turned photo, a 300x200 target becomes 200x300 here, to compare like with
    // like.
    QSize want = turned ? target.transposed() : target;
    if (source.isValid() && source.width() > 0 && source.height() > 0) {
        // The smallest size of the source's shape that covers the target; the codec then
        // decodes at that size (JPEG scales while decoding), instead of the full photo.
        const double scale = std::max(double(want.width()) / source.width(),
                                      double(want.height()) / source.height());
        // Only shrinking is left to the codec; a smaller picture is read whole and enlarged below.
        // A 4000x2000 photo for a 500x500 target gets scale 0.25 and is decoded at 1000x500.
        if (scale < 1.0) {
            // Rounding up keeps the decoded size from falling short of the target by a pixel.
            reader.setScaledSize(QSize(std::max(1, int(std::ceil(source.width() * scale))),
                                       std::max(1, int(std::ceil(source.height() * scale)))));
        }
    }
    QImage image = reader.read();
    if (image.isNull())
        return {};
    // Brings the picture to the covering size even if the decoded size was not exact; after this
    // one side matches the target and the other is equal or larger.
    const QImage covered
        = image.scaled(target, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    // The excess is cut equally from both sides: 1000x500 for 500x500 gives x = 250 and y = 0.
    const int x = (covered.width() - target.width()) / 2;
    const int y = (covered.height() - target.height()) / 2;
    // Premultiplied ARGB is the format QPainter blends quickly, so the conversion is paid once
    // here and not at each draw.
    return covered.copy(x, y, target.width(), target.height())
        .convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

PictureFile readPictureFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        common::logger().error("Lecture de l'image impossible", file.errorString().toStdString(),
                               path.toStdString());
        return {};
    }
    PictureFile read;
    read.bytes = file.readAll();
    // The type is judged from both the file name and the content; anything that is not an image
    // type gets the generic one below, but its bytes are still returned.
    QString type = QMimeDatabase().mimeTypeForFileNameAndData(path, read.bytes).name();
    if (!type.startsWith(QStringLiteral("image/")))
        type = QStringLiteral("application/octet-stream");
    const QByteArray header = "data:" + type.toLatin1() + ";base64,";
    const QByteArray content = read.bytes.toBase64();
    // The encoded text is a third larger than the file, so reserving the full length avoids
    // repeated copies while appending.
    read.dataUrl.reserve(static_cast<std::size_t>(header.size() + content.size()));
    read.dataUrl.append(header.constData(), static_cast<std::size_t>(header.size()));
    read.dataUrl.append(content.constData(), static_cast<std::size_t>(content.size()));
    return read;
}

} // namespace tilva::ui
