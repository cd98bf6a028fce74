/*
 * Sends a receipt to one of three kinds of printer. A network or device target gets the same
 * ESC/POS byte string, through a TCP socket or a device file; a system printer gets a page drawn
 * with QPainter. The logo is decoded once, before the kind of target is looked at. Failures to
 * reach or write to the printer are raised as PrintError with a French text, and the calls block
 * until the job is handed over or fails.
 */
#include "ui/printing/ReceiptPrinter.h"

#include "documents/EscPos.h"
#include "ui/printing/ReceiptLogo.h"

#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QTcpSocket>

#include <algorithm>

namespace tilva::ui::printing {

namespace {

using documents::PrintError;
using documents::PrinterTarget;
using documents::RollWidth;

// These limits are in milliseconds. The write limit applies to each wait for progress, not to the
// whole job, so a long receipt on a slow printer may take longer than 10 s in total.
constexpr int kConnectTimeoutMs = 5000;
constexpr int kWriteTimeoutMs = 10000;
constexpr int kCloseTimeoutMs = 3000;

std::string text(const QString &s)
{
    return s.toStdString();
}

// Gives the common failures a short French reason; other errors fall back on Qt's own text. Read
// it right after the failing call, as the socket keeps just its last error.
std::string socketReason(const QTcpSocket &socket)
{
    switch (socket.error()) {
    case QAbstractSocket::ConnectionRefusedError:
        return "connexion refusée";
    case QAbstractSocket::HostNotFoundError:
        return "adresse introuvable";
    case QAbstractSocket::SocketTimeoutError:
        return "l'imprimante ne répond pas";
    case QAbstractSocket::RemoteHostClosedError:
        return "l'imprimante a fermé la connexion";
    case QAbstractSocket::NetworkError:
        return "réseau injoignable";
    default:
        return text(socket.errorString());
    }
}

void sendToNetwork(const PrinterTarget &target, const std::string &job)
{
    const std::string where = target.name + ":" + std::to_string(target.port);
    QTcpSocket socket;
    socket.connectToHost(QString::fromStdString(target.name), static_cast<quint16>(target.port));
    if (!socket.waitForConnected(kConnectTimeoutMs)) {
        throw PrintError("Imprimante " + where + " injoignable: " + socketReason(socket));
    }
    // This write only queues the bytes in the socket's buffer; the loop below does the sending.
    if (socket.write(job.data(), static_cast<qint64>(job.size()))
        != static_cast<qint64>(job.size())) {
        throw PrintError("Envoi à l'imprimante " + where + " impossible: " + socketReason(socket));
    }
    // One wait may send just a part of the job, so it is repeated until the buffer is empty.
    while (socket.bytesToWrite() > 0) {
        if (!socket.waitForBytesWritten(kWriteTimeoutMs)) {
            throw PrintError("Envoi à l'imprimante " + where
                             + " impossible: " + socketReason(socket));
        }
    }
    socket.disconnectFromHost();
    // The socket may already be closed at this point, and waiting is then pointless. The result of
    // the wait is ignored: the bytes have left Qt's buffer, so a slow close does not turn the
    // print into a failure.
    if (socket.state() != QAbstractSocket::UnconnectedState) {
        socket.waitForDisconnected(kCloseTimeoutMs);
    }
}

void sendToDevice(const PrinterTarget &target, const std::string &job)
{
    const QString path = QString::fromStdString(target.name);
    // An absent device is reported, never created as an ordinary file.
    if (!QFileInfo::exists(path)) {
        throw PrintError("Périphérique introuvable: " + target.name);
    }
    // ExistingOnly below covers the moment between the check above and the opening: a device
    // unplugged in between gives an error, not a new file.
    QFile device(path);
    // Appended, never truncated: a path that names an ordinary file by mistake loses nothing.
    if (!device.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::ExistingOnly
                     | QIODevice::Unbuffered)) {
        throw PrintError("Impossible d'ouvrir " + target.name + ": " + text(device.errorString()));
    }
    // The device is open without a buffer, so a write error shows up here and not at the closing.
    // A short write counts as a failure too.
    if (device.write(job.data(), static_cast<qint64>(job.size()))
        != static_cast<qint64>(job.size())) {
        throw PrintError("Écriture impossible sur " + target.name + ": "
                         + text(device.errorString()));
    }
    device.close();
}

void printOnSystem(const PrinterTarget &target, RollWidth width,
                   const std::vector<std::string> &lines, const QImage &logo)
{
    // An empty name stands for the system's default printer, which may be missing as well; the
    // message below tells the two cases apart.
    const QPrinterInfo info = target.name.empty()
                                  ? QPrinterInfo::defaultPrinter()
                                  : QPrinterInfo::printerInfo(QString::fromStdString(target.name));
    if (info.isNull()) {
        throw PrintError(target.name.empty() ? "Aucune imprimante n'est installée sur ce poste"
                                             : "Imprimante introuvable: " + target.name);
    }
    QPrinter printer(info, QPrinter::HighResolution);
    printer.setDocName(QStringLiteral("Reçu Tilva"));
    paintLines(printer, width, lines, logo);
}

// The printable width of each roll: the printers leave a few millimetres on each side.
double printableMm(RollWidth width)
{
    return width == RollWidth::Mm58 ? 48.0 : 72.0;
}

// Builds the bytes for network and device printers. A null picture becomes nullopt, so thermalLogo
// is never asked to scale an empty image.
std::string thermalJob(RollWidth width, const std::vector<std::string> &lines, const QImage &logo)
{
    return documents::escPosJob(documents::layoutReceipt(lines, width),
                                logo.isNull() ? std::nullopt
                                              : std::optional(thermalLogo(logo, width)));
}

} // namespace

void printLines(const PrinterTarget &target, RollWidth width, const std::vector<std::string> &lines,
                const std::string &logo)
{
    const QImage picture = decodeLogo(logo);
    // There is no default case, so a compiler that checks enum switches can point out a kind added
    // later.
    switch (target.kind) {
    case PrinterTarget::Kind::Network:
        sendToNetwork(target, thermalJob(width, lines, picture));
        return;
    case PrinterTarget::Kind::Device:
        sendToDevice(target, thermalJob(width, lines, picture));
        return;
    case PrinterTarget::Kind::System:
        printOnSystem(target, width, lines, picture);
        return;
    }
}

void paintLines(QPrinter &printer, RollWidth width, const std::vector<std::string> &lines,
                const QImage &logo)
{
    const std::vector<documents::PrintLine> laidOut = documents::layoutReceipt(lines, width);
    const int columns = documents::rollColumns(width);
    const double rollMm = static_cast<double>(static_cast<int>(width));
    // The unprintable part is split evenly: on the 58 mm roll, (58 - 48) / 2 = 5 mm on each side.
    const double sideMm = (rollMm - printableMm(width)) / 2;
    constexpr double kEndMm = 4;

    // The font is sized so that a full line of the roll's columns fills the printable width.
    QFont font(QStringLiteral("DejaVu Sans Mono"));
    font.setStyleHint(QFont::Monospace);
    font.setFixedPitch(true);
    font.setPointSizeF(10);
    const double dotsPerMm = printer.resolution() / 25.4;
    // Measured at 10 points with the printer's own metrics, then scaled in proportion. If a full
    // line takes 600 dots and 480 are printable, the size becomes 10 * 480 / 600 * 0.98 = 7.84
    // points. The 2 % held back leaves room for rounding at the right edge.
    const double fullLine = QFontMetricsF(font, &printer).horizontalAdvance(QString(columns, 'M'));
    if (fullLine > 0) {
        font.setPointSizeF(10 * printableMm(width) * dotsPerMm / fullLine * 0.98);
    }
    QFont bold = font;
    bold.setBold(true);
    // Taken after the final size is set, as the page length and the line positions both depend on
    // it. Bold lines use the same spacing.
    const QFontMetricsF metrics(font, &printer);
    const double lineDots = metrics.lineSpacing();
    // The logo fits the printable width and at most kLogoMm down, a gap under it.
    constexpr double kLogoMm = 20;
    constexpr double kLogoGapMm = 3;
    // In millimetres, keeping the proportions: with 48 mm printable, a 400x100 logo becomes 48x12
    // and a square one 20x20.
    const QSizeF logoMm
        = logo.isNull()
              ? QSizeF()
              : QSizeF(logo.size()).scaled(printableMm(width), kLogoMm, Qt::KeepAspectRatio);
    const double logoBlockMm = logo.isNull() ? 0 : logoMm.height() + kLogoGapMm;
    // The page is as long as its content, but at least 20 mm. Without a logo, 30 lines of 24 dots
    // at 8 dots per mm take 90 mm, and the two end margins make it 98 mm.
    const double heightMm
        = std::max(20.0, logoBlockMm + lineDots * static_cast<double>(laidOut.size()) / dotsPerMm
                             + 2 * kEndMm);

    // With full page off, the painter's origin is the corner inside the margins, so the drawing
    // below starts at 0 and does not add them again.
    printer.setFullPage(false);
    // ExactMatch keeps the computed size instead of swapping it for a standard page of nearly the
    // same size. The layout must be set before the painter begins.
    const QPageLayout layout(QPageSize(QSizeF(rollMm, heightMm), QPageSize::Millimeter, QString(),
                                       QPageSize::ExactMatch),
                             QPageLayout::Portrait, QMarginsF(sideMm, kEndMm, sideMm, kEndMm),
                             QPageLayout::Millimeter);
    if (!printer.setPageLayout(layout)) {
        throw PrintError("L'imprimante refuse le format du rouleau de "
                         + std::to_string(static_cast<int>(width)) + " mm");
    }

    QPainter painter;
    if (!painter.begin(&printer)) {
        throw PrintError("L'imprimante ne répond pas");
    }
    if (!logo.isNull()) {
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        // From here on, lengths are in printer dots.
        const QSizeF size = logoMm * dotsPerMm;
        painter.drawImage(
            QRectF(QPointF((printableMm(width) * dotsPerMm - size.width()) / 2, 0), size), logo);
    }
    // drawText takes the baseline of the text, so the first line is moved down by the ascent;
    // otherwise its top would be cut off or run into the gap under the logo.
    double y = logoBlockMm * dotsPerMm + metrics.ascent();
    for (const documents::PrintLine &line : laidOut) {
        painter.setFont(line.bold ? bold : font);
        painter.drawText(QPointF(0, y), QString::fromStdString(line.text));
        y += lineDots;
    }
    // Ending the painter finishes the job, so some errors can only be seen now.
    if (!painter.end() || printer.printerState() == QPrinter::Error) {
        throw PrintError("L'imprimante a signalé une erreur");
    }
}

QStringList systemPrinterNames()
{
    QStringList names = QPrinterInfo::availablePrinterNames();
    const QString preferred = QPrinterInfo::defaultPrinterName();
    // The default printer is moved to the front only if the list holds it, so a system without a
    // default keeps its order and gains no empty entry.
    if (names.removeAll(preferred) > 0) {
        names.prepend(preferred);
    }
    return names;
}

} // namespace tilva::ui::printing
