#pragma once

#include <QImage>
#include <QWidget>

#include <optional>
#include <string>

class QToolButton;

namespace tilva::ui {

class PictureChooser;
class PicturePreview;
struct PictureRead;

// The product picture of the add and edit dialogs. Without a picture, two large buttons,
// "Uploader" and "Prendre photo", open the image chooser (no camera is offered here, so both
// open it). A chosen file is read whole, off the GUI thread, into a data: URL. With a picture
// (a new one, or the product's stored one), a preview 192 px high, cropped to cover the width;
// the red cross discards the new picture, after which the stored one shows again. A press on
// the preview picks another picture.
class ImagePicker final : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kPreviewHeight = 192;

    explicit ImagePicker(QWidget *parent = nullptr);

    // The product's stored picture, shown while nothing new is picked.
    void setStoredPicture(const std::string &value);
    // The newly picked picture, as a data: URL.
    const std::optional<std::string> &picked() const { return picked_; }
    // Reads a file as if the user had chosen it.
    void pickFile(const QString &path);
    void discardPicked();
    // Back to no picture at all (a dialog being closed or opened anew).
    void reset();

    bool isLoading() const;
    bool showsPreview() const;

signals:
    void pickedChanged();
    // The preview came or went.
    void layoutChanged();

private:
    void takeRead(PictureRead read);
    void render();

    PictureChooser *chooser_ = nullptr;
    std::optional<std::string> picked_;
    std::string stored_;
    QImage storedImage_;
    QImage pickedImage_;
    quint64 storedGeneration_ = 0;

    QWidget *buttonsPage_ = nullptr;
    QWidget *previewPage_ = nullptr;
    QToolButton *upload_ = nullptr;
    QToolButton *camera_ = nullptr;
    PicturePreview *preview_ = nullptr;
    QToolButton *discard_ = nullptr;
};

} // namespace tilva::ui
