#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

#include <string>

namespace tilva::ui {

// The bytes of a stored picture value: the content of a data: URL, or of a file when the
// value is a path. Empty for an empty value, a web address (never fetched here) or anything
// unreadable. Reads files: call it off the GUI thread.
QByteArray pictureBytes(const std::string &value);

// The picture scaled and centre-cropped to cover `target` (device pixels), decoded at the
// smallest size that still covers it, with the photo's own orientation applied. A null image
// when the bytes are not a picture. Call it off the GUI thread: a 20-megapixel photo takes a
// while even so.
QImage decodeCoverPicture(const QByteArray &bytes, QSize target);

// A picture file read whole: its bytes, to decode straight away, and the same bytes as a
// data: URL with base64 content and the file's media type, to keep with the product.
struct PictureFile
{
    QByteArray bytes;
    std::string dataUrl;
};

// Both parts empty when the file cannot be read. Reads the file: call it off the GUI thread.
PictureFile readPictureFile(const QString &path);

} // namespace tilva::ui
