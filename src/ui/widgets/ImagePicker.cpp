/*
 * Lets the user pick a picture and shows either two buttons or a preview, depending on what there
 * is to show. Files go through the chooser, whose result arrives in takeRead; a stored picture is
 * decoded through Background::run and comes back to a callback. Both paths, like discarding and
 * resetting, change the members first and then call render, which alone decides the visible page
 * from them. A picked picture takes precedence over the stored one without erasing it, so
 * discarding the pick brings the stored one back.
 */
#include "ui/widgets/ImagePicker.h"

#include "storage/ImageSource.h"
#include "ui/frame/Background.h"
#include "ui/frame/Icons.h"
#include "ui/frame/Palette.h"
#include "ui/frame/Theme.h"
#include "ui/widgets/CardPainting.h"
#include "ui/widgets/PictureChooser.h"
#include "ui/widgets/PictureDecoding.h"

#include <QAbstractButton>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>
#include <QVBoxLayout>

#include <utility>

namespace tilva::ui {

namespace {

// Decoded once, wide enough for the dialog at twice the pixel density; drawn cropped to the
// preview's own width.
constexpr QSize kDecodeSize(1200, 2 * ImagePicker::kPreviewHeight);

QToolButton *bigButton(const QString &text, Icon icon, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setText(text);
    button->setAccessibleName(text);
    button->setIcon(themedIcon(icon, palette::slate600));
    button->setIconSize(QSize(24, 24));
    button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    button->setCursor(Qt::PointingHandCursor);
    // The selectors of the style sheet below match on this name.
    button->setObjectName(QStringLiteral("ImagePickerButton"));
    button->setStyleSheet(
        QStringLiteral("QToolButton#ImagePickerButton { min-height: 84px; border: 2px dashed %1; "
                       "border-radius: 10px; background: %2; color: %3; font-weight: 500; "
                       "padding: 8px; }"
                       "QToolButton#ImagePickerButton:hover { border-color: %4; background: %5; }"
                       "QToolButton#ImagePickerButton:focus { border-color: %4; }")
            .arg(palette::slate300.name(), palette::white.name(), palette::slate700.name(),
                 palette::emerald500.name(), palette::emerald50.name()));
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    return button;
}

} // namespace

// The picture drawn to cover its rectangle, with rounded corners; pressing it picks another.
class PicturePreview final : public QAbstractButton
{
public:
    explicit PicturePreview(QWidget *parent)
        : QAbstractButton(parent)
    {
        setFixedHeight(ImagePicker::kPreviewHeight);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        setAccessibleName(QStringLiteral("Photo du produit"));
    }

    // A null image is allowed: an icon is then painted in its place, and `loading` only chooses
    // which one.
    void setImage(QImage image, bool loading)
    {
        image_ = std::move(image);
        loading_ = loading;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        QPainterPath clip;
        // The half-pixel inset centres the one-pixel border on whole pixels, so it stays sharp and
        // inside the widget.
        clip.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
        painter.fillPath(clip, palette::slate100);
        if (!image_.isNull()) {
            painter.save();
            painter.setClipPath(clip);
            drawImageCovering(&painter, QRectF(rect()), image_);
            // The clip has to be gone before the border is drawn, or the outer half of its stroke
            // would be cut off.
            painter.restore();
        } else {
            const QPixmap icon = iconPixmap(loading_ ? Icon::LoaderCircle : Icon::Image,
                                            palette::slate400, QSize(32, 32), devicePixelRatioF());
            // 16 is half the icon's side of 32, which centres it.
            painter.drawPixmap(QRect(rect().center() - QPoint(16, 16), QSize(32, 32)), icon);
        }
        painter.setPen(
            QPen(hasFocus() ? palette::emerald500 : palette::slate200, hasFocus() ? 2 : 1));
        painter.drawPath(clip);
    }

private:
    QImage image_;
    bool loading_ = false;
};

ImagePicker::ImagePicker(QWidget *parent)
    : QWidget(parent)
{
    // Must exist before the connections and the render call at the end of the constructor, which
    // both use it.
    chooser_ = new PictureChooser(
        QStringLiteral("Photo du produit"),
        [](const QByteArray &bytes) { return decodeCoverPicture(bytes, kDecodeSize); }, {},
        [this](PictureRead read) { takeRead(std::move(read)); }, this);
    // Only the page in use takes room: the buttons are not stretched to the preview's height.
    auto *pages = new QVBoxLayout(this);
    pages->setContentsMargins(0, 0, 0, 0);

    auto *buttons = new QWidget(this);
    buttonsPage_ = buttons;
    auto *row = new QHBoxLayout(buttons);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    upload_ = bigButton(QStringLiteral("Uploader"), Icon::Upload, buttons);
    camera_ = bigButton(QStringLiteral("Prendre photo"), Icon::Camera, buttons);
    row->addWidget(upload_);
    row->addWidget(camera_);
    pages->addWidget(buttons);

    auto *previewPage = new QWidget(this);
    previewPage_ = previewPage;
    auto *previewLayout = new QGridLayout(previewPage);
    previewLayout->setContentsMargins(0, 0, 0, 0);
    preview_ = new PicturePreview(previewPage);
    previewLayout->addWidget(preview_, 0, 0);
    discard_ = new QToolButton(previewPage);
    discard_->setIcon(themedIcon(Icon::X, palette::white));
    discard_->setIconSize(QSize(14, 14));
    discard_->setFixedSize(28, 28);
    discard_->setCursor(Qt::PointingHandCursor);
    discard_->setAccessibleName(QStringLiteral("Retirer la photo"));
    discard_->setToolTip(QStringLiteral("Retirer la photo"));
    setButtonVariant(discard_, ButtonVariant::Destructive);
    // 14 is half the fixed side of 28, which makes the button a circle.
    discard_->setStyleSheet(QStringLiteral("QToolButton { border-radius: 14px; }"));
    // The cross sits over the picture's top-right corner.
    auto *corner = new QHBoxLayout;
    corner->setContentsMargins(0, 8, 8, 0);
    corner->addStretch(1);
    corner->addWidget(discard_, 0, Qt::AlignTop);
    // Uses the same grid cell as the preview, which is what lets the two overlap.
    previewLayout->addLayout(corner, 0, 0, Qt::AlignTop);
    pages->addWidget(previewPage);

    connect(upload_, &QToolButton::clicked, chooser_, &PictureChooser::choose);
    connect(camera_, &QToolButton::clicked, chooser_, &PictureChooser::choose);
    connect(preview_, &QAbstractButton::clicked, chooser_, &PictureChooser::choose);
    connect(discard_, &QToolButton::clicked, this, &ImagePicker::discardPicked);
    render();
}

// Replaces the stored picture and leaves a picked one alone, which stays on show. An empty `value`
// means no stored picture: nothing is decoded, and the buttons return unless a pick or a read
// keeps the preview.
void ImagePicker::setStoredPicture(const std::string &value)
{
    stored_ = value;
    storedImage_ = QImage();
    // Each call takes a new number, even with an empty value, so a decode started by an earlier
    // call can tell that it is out of date.
    const quint64 generation = ++storedGeneration_;
    if (!stored_.empty()) {
        // The work captures its own copy of the string and not the widget; only the callback that
        // receives the image touches members.
        Background::run(
            this,
            [value] {
                return decodeCoverPicture(
                    pictureBytes(storage::convertImageSrc(std::string_view(value))), kDecodeSize);
            },
            [this, generation](QImage image) {
                // With two quick calls numbered 1 and 2, the image of call 1 finds 2 here and is
                // dropped, whichever decode ends first.
                if (generation != storedGeneration_)
                    return;
                storedImage_ = std::move(image);
                render();
            },
            [](const QString &) {});
    }
    // Does not wait for the decode: stored_ is already set, so the preview page shows at once,
    // with the plain picture icon until the image arrives.
    render();
}

// The result comes through takeRead, as for a file chosen with the buttons; the render here shows
// the loading state if the chooser is still reading.
void ImagePicker::pickFile(const QString &path)
{
    chooser_->read(path);
    render();
}

void ImagePicker::takeRead(PictureRead read)
{
    // A file that cannot be read changes nothing, like choosing nothing.
    if (!read.dataUrl.empty()) {
        picked_ = std::move(read.dataUrl);
        pickedImage_ = std::move(read.image);
        emit pickedChanged();
    }
    // Runs after a failed read too, since the page may still be showing the loading state.
    render();
}

bool ImagePicker::isLoading() const
{
    return chooser_->isReading();
}

// Drops the chooser's read as well as the picture already picked. pickedChanged is emitted only if
// there was a picked picture, so cancelling a first read is silent, and it comes after render,
// when the page is already up to date.
void ImagePicker::discardPicked()
{
    chooser_->drop();
    const bool had = picked_.has_value();
    picked_.reset();
    pickedImage_ = QImage();
    render();
    if (had)
        emit pickedChanged();
}

// The stored picture is cleared before discardPicked, whose single render then finds nothing left
// to show and returns to the buttons. Listeners hear pickedChanged only if a picture had been
// picked.
void ImagePicker::reset()
{
    stored_.clear();
    storedImage_ = QImage();
    // A stored picture still decoding must not come back.
    ++storedGeneration_;
    discardPicked();
}

bool ImagePicker::showsPreview() const
{
    // isHidden tells this page's own state; isVisible would also be false whenever a parent is not
    // shown.
    return !previewPage_->isHidden();
}

// Brings the widgets in line with the members, so it must follow any change to them. The preview
// shows as soon as one of three things holds: a picked picture, a read in progress or a stored
// value, even one whose image is not decoded.
void ImagePicker::render()
{
    const bool hasPicked = picked_.has_value();
    const bool loading = chooser_->isReading();
    const bool show = hasPicked || loading || !stored_.empty();
    // Compared before the pages are switched: a hidden page that must show, or a shown one that
    // must hide, gives true. Computed after setVisible it would miss every switch.
    const bool changed = previewPage_->isHidden() == show;
    buttonsPage_->setVisible(!show);
    previewPage_->setVisible(show);
    // A picked picture stays on show while another is read. Without one, a read passes a null
    // image, so the loading icon replaces the stored picture until the read ends.
    preview_->setImage(hasPicked ? pickedImage_ : (loading ? QImage() : storedImage_), loading);
    // The cross only discards a new picture; a stored one is replaced by picking another.
    discard_->setVisible(hasPicked);
    // Keeps the cross above the preview, which fills the same cell and would otherwise be able to
    // cover it.
    discard_->raise();
    // Sent last, and only when the page switched, so a listener that measures the widget finds the
    // new page in place.
    if (changed)
        emit layoutChanged();
}

} // namespace tilva::ui
