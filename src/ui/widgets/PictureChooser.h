#pragma once

#include <QImage>
#include <QObject>
#include <QString>
#include <QtGlobal>

#include <functional>
#include <string>

class QWidget;

namespace tilva::ui {

// What a chosen picture file gave: refused for its size, or its bytes as a data: URL with the
// picture decoded for the preview; an empty URL when the file could not be read.
struct PictureRead
{
    bool tooLarge = false;
    std::string dataUrl;
    QImage image;
};

// The image chooser of the pictures a user picks (the product's photo, the shop's logo): a
// QFileDialog filtered to images under the picker's title, and the chosen file measured, read
// and decoded off the GUI thread. One read at a time counts: a newer one, or drop(), silences
// the answer of the one before.
class PictureChooser final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PictureChooser)

public:
    // Both run on a worker: the preview decoded from the file's bytes, and whether a file of
    // that many bytes is refused.
    using Decode = std::function<QImage(const QByteArray &bytes)>;
    using TooLarge = std::function<bool(qint64 bytes)>;
    // On the GUI thread, once the read is over.
    using Done = std::function<void(PictureRead read)>;

    PictureChooser(QString title, Decode decode, TooLarge tooLarge, Done done, QWidget *owner);

    // The standard dialog: a file among the image formats, or an empty text for none.
    static QString chooseImageFile(QWidget *parent, const QString &title);

    // Opens the dialog, unless a read is under way, and reads the file chosen in it.
    void choose();
    // Reads a file as if the user had chosen it.
    void read(const QString &path);
    // The read under way, if any, is forgotten: its answer never comes.
    void drop();
    bool isReading() const { return reading_; }

private:
    QWidget *owner_;
    QString title_;
    Decode decode_;
    TooLarge tooLarge_;
    Done done_;
    bool reading_ = false;
    quint64 generation_ = 0;
};

} // namespace tilva::ui
