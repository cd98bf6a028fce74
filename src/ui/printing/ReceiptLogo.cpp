/*
 * Turns the stored logo text into a picture, and that picture into the one-bit raster a thermal
 * printer takes. Decoding treats a missing or damaged logo as a null image, so the caller can go
 * on without it. The raster step expects a picture that is not null.
 */
#include "ui/printing/ReceiptLogo.h"

#include "common/Logger.h"
#include "documents/DataUrl.h"
#include "documents/DocumentError.h"

#include <QByteArray>
#include <QPainter>

namespace tilva::ui::printing {

namespace {

void logUnreadable(const std::string &reason)
{
    common::logger().warn("Logo illisible, reçu imprimé sans logo:", reason);
}

} // namespace

QImage decodeLogo(const std::string &stored)
{
    // No logo is a normal case and is not logged.
    if (stored.empty())
        return {};
    std::string bytes;
    try {
        bytes = documents::dataUrlBytes(stored);
    } catch (const documents::DocumentError &error) {
        logUnreadable(error.what());
        return {};
    }
    // The view does not copy, so `bytes` must live until the decoding is done.
    QImage image
        = QImage::fromData(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
    if (image.isNull())
        logUnreadable("format inconnu ou image endommagée");
    return image;
}

documents::RasterImage thermalLogo(const QImage &logo, documents::RollWidth width)
{
    const int across = documents::rollDots(width);
    // Small logos are enlarged too: with 400 dots across, 100x50 becomes 320x160 and 800x100
    // becomes 400x50. A very flat logo could round to a height of 0, and the canvas would be null;
    // expandedTo keeps at least one dot.
    const QSize fitted
        = logo.size().scaled(across, kThermalLogoMaxDots, Qt::KeepAspectRatio).expandedTo({1, 1});
    QImage canvas(across, fitted.height(), QImage::Format_RGB32);
    // Transparent parts of the logo print as paper.
    canvas.fill(Qt::white);
    {
        // The inner block ends the painter before the canvas is read.
        QPainter painter(&canvas);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(QRect(QPoint((across - fitted.width()) / 2, 0), fitted), logo);
    }
    const QImage mono
        = canvas.convertToFormat(QImage::Format_Mono, Qt::MonoOnly | Qt::DiffuseDither);
    // Which of the two colour indexes is black is Qt's choice: read it from the table.
    const QList<QRgb> colours = mono.colorTable();

    documents::RasterImage raster{across, mono.height(), {}};
    // All bits start at 0, which is paper; the loop sets the black dots.
    raster.bits.assign(static_cast<std::size_t>(raster.rowBytes() * raster.height), 0);
    for (int y = 0; y < mono.height(); ++y) {
        for (int x = 0; x < across; ++x) {
            const int index = mono.pixelIndex(x, y);
            if (index < colours.size() && qGray(colours[index]) < 128) {
                // The leftmost dot is the high bit of its byte: x = 10 falls in byte 1 with mask
                // 0x80 >> 2 = 0x20.
                raster.bits[static_cast<std::size_t>(y * raster.rowBytes() + x / 8)]
                    |= static_cast<std::uint8_t>(0x80 >> (x % 8));
            }
        }
    }
    return raster;
}

} // namespace tilva::ui::printing
