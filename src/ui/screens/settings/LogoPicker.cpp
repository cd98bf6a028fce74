/*
 * Holds a logo as encoded text in logo_ and shows a small picture derived from it. A stored logo
 * comes in through setLogo(), which decodes it on a worker; a chosen file goes through the
 * PictureChooser, whose answer lands in takeRead(). setLogo(), pickFile() and the cross raise
 * generation_, so a stored logo still being decoded at that moment is dropped when it arrives.
 * After a change of state render() sets the preview box and the button again from logo_ and the
 * chooser.
 */
#include "ui/screens/settings/LogoPicker.h"

#include "storage/ImageSource.h"
#include "ui/frame/Background.h"
#include "ui/frame/Icons.h"
#include "ui/frame/Palette.h"
#include "ui/frame/Theme.h"
#include "ui/screens/settings/SettingsRules.h"
#include "ui/widgets/PictureChooser.h"
#include "ui/widgets/PictureDecoding.h"

#include <QBuffer>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace tilva::ui {

namespace {

// Twice the preview's size, for screens of double density.
constexpr QSize kDecodeBox(2 * LogoPicker::kPreviewSize, 2 * LogoPicker::kPreviewSize);

// The whole picture scaled down to fit inside the box, decoded at that size. Off the GUI thread.
QImage decodeFitted(const QByteArray &bytes)
{
    // No bytes give a null image, which the preview draws as a placeholder icon.
    if (bytes.isEmpty())
        return {};
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // Turns the picture as its metadata asks. The size read next is the one before that turn,
    // which does no harm because the box is square.
    reader.setAutoTransform(true);
    const QSize source = reader.size();
    // Scales down only: 1600 × 800 is read at 160 × 80, while 100 × 50 keeps its size. Scaling in
    // the reader spares holding the full picture where the format supports it.
    if (source.isValid()
        && (source.width() > kDecodeBox.width() || source.height() > kDecodeBox.height()))
        reader.setScaledSize(source.scaled(kDecodeBox, Qt::KeepAspectRatio));
    QImage image = reader.read();
    if (image.isNull())
        return {};
    // Catches a picture whose size the reader could not tell before decoding, so the result fits
    // the box either way.
    if (image.width() > kDecodeBox.width() || image.height() > kDecodeBox.height())
        image = image.scaled(kDecodeBox, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return image;
}

} // namespace

// The picture fitted, whole, inside a thin rounded border.
class LogoPreview final : public QWidget
{
public:
    explicit LogoPreview(QWidget *parent)
        : QWidget(parent)
    {
        setFixedSize(LogoPicker::kPreviewSize, LogoPicker::kPreviewSize);
        setAccessibleName(QStringLiteral("Logo"));
    }

    void setImage(QImage image)
    {
        image_ = std::move(image);
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        // Half a pixel in on each side centres the one-pixel pen on the pixel grid; from 0 the
        // line would blur and be cut at the edge.
        const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        painter.setPen(QPen(palette::border, 1));
        painter.setBrush(palette::white);
        painter.drawRoundedRect(frame, 8, 8);
        const QRectF inside = frame.adjusted(4, 4, -4, -4);
        // Reached while a stored logo is still being decoded, or when it could not be.
        if (image_.isNull()) {
            painter.drawPixmap(
                QRect(rect().center() - QPoint(12, 12), QSize(24, 24)),
                iconPixmap(Icon::Image, palette::slate300, QSize(24, 24), devicePixelRatioF()));
            return;
        }
        // Enlarges as well as reduces. The 80-pixel widget leaves 79 - 8 = 71 inside, so 160 × 80
        // is drawn at 71 × 35.5 and 16 × 16 at 71 × 71, both centred.
        const QSizeF fitted = QSizeF(image_.size()).scaled(inside.size(), Qt::KeepAspectRatio);
        const QRectF target(inside.center().x() - fitted.width() / 2,
                            inside.center().y() - fitted.height() / 2, fitted.width(),
                            fitted.height());
        painter.drawImage(target, image_);
    }

private:
    QImage image_;
};

LogoPicker::LogoPicker(QWidget *parent)
    : QWidget(parent)
{
    chooser_ = new PictureChooser(
        QStringLiteral("Logo du commerce"), &decodeFitted, &isLogoTooLarge,
        [this](PictureRead read) { takeRead(std::move(read)); }, this);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(16);

    // The cross sits over the preview's top-right corner, half outside it.
    previewBox_ = new QWidget(this);
    // The 10 extra pixels make room for the cross. The preview fills x 0 to 80 and y 10 to 90, and
    // the 22-pixel cross at (68, 0) has its centre at (79, 11), next to the corner at (80, 10).
    previewBox_->setFixedSize(kPreviewSize + 10, kPreviewSize + 10);
    preview_ = new LogoPreview(previewBox_);
    preview_->move(0, 10);
    remove_ = new QToolButton(previewBox_);
    remove_->setIcon(themedIcon(Icon::X, palette::white));
    remove_->setIconSize(QSize(12, 12));
    remove_->setFixedSize(22, 22);
    remove_->move(kPreviewSize - 12, 0);
    remove_->setCursor(Qt::PointingHandCursor);
    remove_->setAccessibleName(QStringLiteral("Retirer le logo"));
    remove_->setToolTip(QStringLiteral("Retirer le logo"));
    setButtonVariant(remove_, ButtonVariant::Destructive);
    remove_->setStyleSheet(QStringLiteral("QToolButton { border-radius: 11px; padding: 0; }"));
    row->addWidget(previewBox_, 0, Qt::AlignVCenter);

    auto *side = new QVBoxLayout;
    side->setSpacing(6);
    // Created without text because render() words it by whether there is a logo.
    choose_ = new QPushButton(themedIcon(Icon::Upload, palette::slate700), QString(), this);
    setButtonVariant(choose_, ButtonVariant::Outline);
    choose_->setCursor(Qt::PointingHandCursor);
    auto *limit = new QLabel(QStringLiteral("Max 2 MB"), this);
    setTextRole(limit, TextRole::Caption);
    side->addStretch(1);
    side->addWidget(choose_, 0, Qt::AlignLeft);
    side->addWidget(limit, 0, Qt::AlignLeft);
    side->addStretch(1);
    row->addLayout(side);
    row->addStretch(1);

    connect(choose_, &QPushButton::clicked, chooser_, &PictureChooser::choose);
    connect(remove_, &QToolButton::clicked, this, [this] {
        // The count goes up first so that a decode still running cannot bring the removed picture
        // back. The signal goes last, when logo() already answers empty text.
        ++generation_;
        chooser_->drop();
        logo_.clear();
        preview_->setImage({});
        render();
        emit logoChanged();
    });
    render();
}

void LogoPicker::setLogo(const std::string &logo)
{
    // The worker's answer carries this number: if a second call makes the count 2 while the first
    // decode runs, the first comes back with 1 and is ignored.
    const quint64 generation = ++generation_;
    chooser_->drop();
    logo_ = logo;
    // Clears the former picture at once, so it does not stand for the new logo while that one is
    // decoded. logoChanged is not sent from here, since the caller already has the value.
    preview_->setImage({});
    if (!logo_.empty()) {
        // The text is copied into the worker, which must not read logo_ while the GUI thread may
        // change it. A failed decode leaves the placeholder and keeps logo_, so an unreadable logo
        // is not lost at the next save.
        Background::run(
            this,
            [logo] {
                return decodeFitted(pictureBytes(storage::convertImageSrc(std::string_view(logo))));
            },
            [this, generation](QImage image) {
                if (generation == generation_)
                    preview_->setImage(std::move(image));
            },
            [](const QString &) {});
    }
    render();
}

void LogoPicker::pickFile(const QString &path)
{
    ++generation_;
    chooser_->read(path);
    render();
}

// Handles the three ends of a read: too large, read, or unreadable. Only the second touches logo_,
// and readFinished follows in all three, after the more specific signal.
void LogoPicker::takeRead(PictureRead read)
{
    if (read.tooLarge) {
        render();
        emit fileTooLarge();
    } else if (!read.dataUrl.empty()) {
        logo_ = std::move(read.dataUrl);
        preview_->setImage(std::move(read.image));
        render();
        emit logoChanged();
    } else {
        // A file that cannot be read changes nothing, like choosing nothing.
        render();
    }
    emit readFinished();
}

bool LogoPicker::isReading() const
{
    return chooser_->isReading();
}

bool LogoPicker::showsPreview() const
{
    // isHidden() looks at the box's own flag, so the answer holds even while the page around it is
    // not on screen; isVisible() would be false there.
    return !previewBox_->isHidden();
}

void LogoPicker::render()
{
    // Goes by the text and not by the decoded image, so a logo that cannot be drawn still shows
    // its box and can be removed.
    const bool has = !logo_.empty();
    previewBox_->setVisible(has);
    const QString text
        = has ? QStringLiteral("Changer le logo") : QStringLiteral("Ajouter un logo");
    choose_->setText(text);
    choose_->setAccessibleName(text);
    choose_->setEnabled(!chooser_->isReading());
}

} // namespace tilva::ui
