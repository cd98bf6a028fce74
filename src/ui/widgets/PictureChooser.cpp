#include "ui/widgets/PictureChooser.h"

#include "ui/frame/Background.h"
#include "ui/widgets/PictureDecoding.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QWidget>

#include <utility>

namespace tilva::ui {

PictureChooser::PictureChooser(QString title, Decode decode, TooLarge tooLarge, Done done,
                               QWidget *owner)
    : QObject(owner)
    , owner_(owner)
    , title_(std::move(title))
    , decode_(std::move(decode))
    , tooLarge_(std::move(tooLarge))
    , done_(std::move(done))
{}

QString PictureChooser::chooseImageFile(QWidget *parent, const QString &title)
{
    return QFileDialog::getOpenFileName(
        parent, title, QString(),
        QStringLiteral("Images (*.png *.jpg *.jpeg *.webp *.gif *.bmp *.svg *.avif *.heic)"));
}

void PictureChooser::choose()
{
    if (reading_)
        return;
    const QString path = chooseImageFile(owner_, title_);
    if (!path.isEmpty())
        read(path);
}

void PictureChooser::read(const QString &path)
{
    const quint64 generation = ++generation_;
    reading_ = true;
    Background::run(
        this,
        [path, decode = decode_, tooLarge = tooLarge_] {
            PictureRead read;
            // Measured before it is read: an oversized file is never loaded whole.
            if (tooLarge && tooLarge(QFileInfo(path).size())) {
                read.tooLarge = true;
                return read;
            }
            // The preview comes from the bytes just read, not from the URL made of them.
            PictureFile file = readPictureFile(path);
            // Grown while being measured: the bytes read are what counts.
            if (tooLarge && tooLarge(file.bytes.size())) {
                read.tooLarge = true;
                return read;
            }
            read.dataUrl = std::move(file.dataUrl);
            if (!read.dataUrl.empty())
                read.image = decode(file.bytes);
            return read;
        },
        [this, generation](PictureRead read) {
            if (generation != generation_)
                return;
            reading_ = false;
            done_(std::move(read));
        },
        [this, generation](const QString &) {
            if (generation != generation_)
                return;
            // A read that failed changes nothing, like a file that cannot be read.
            reading_ = false;
            done_(PictureRead{});
        });
}

void PictureChooser::drop()
{
    ++generation_;
    reading_ = false;
}

} // namespace tilva::ui
