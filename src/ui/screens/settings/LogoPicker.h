#pragma once

#include <QImage>
#include <QWidget>

#include <string>

class QLabel;
class QPushButton;
class QToolButton;

namespace tilva::ui {

class LogoPreview;
class PictureChooser;
struct PictureRead;

// The shop's logo in the settings: an 80 × 80 preview with the whole picture fitted inside a
// thin border and a red cross that removes it, and the button that opens the image chooser
// ("Changer le logo" or "Ajouter un logo"), with the size limit under it. A chosen file is
// measured and read off the GUI thread; one over the limit is refused and the logo stays.
class LogoPicker final : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kPreviewSize = 80;

    explicit LogoPicker(QWidget *parent = nullptr);

    // The logo as stored or as picked (a data: URL); empty text for none.
    const std::string &logo() const { return logo_; }
    void setLogo(const std::string &logo);
    // Reads a file as if the user had chosen it.
    void pickFile(const QString &path);

    bool isReading() const;
    bool showsPreview() const;
    QPushButton *chooseButton() const { return choose_; }
    QToolButton *removeButton() const { return remove_; }

signals:
    // The logo changed: picked, or removed with the cross.
    void logoChanged();
    // The chosen file is over the limit; the logo did not change.
    void fileTooLarge();
    // A file was read (or refused): the picker is idle again.
    void readFinished();

private:
    void takeRead(PictureRead read);
    void render();

    PictureChooser *chooser_ = nullptr;
    std::string logo_;
    // Counts the logos given and picked: a stored logo decoded late never covers a newer one.
    quint64 generation_ = 0;

    QWidget *previewBox_ = nullptr;
    LogoPreview *preview_ = nullptr;
    QToolButton *remove_ = nullptr;
    QPushButton *choose_ = nullptr;
};

} // namespace tilva::ui
