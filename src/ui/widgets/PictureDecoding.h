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

// A file read whole as a data: URL with base64 content and the file's media type. Empty when
// the file cannot be read.
std::string fileAsDataUrl(const QString &path);

} // namespace tilva::ui
