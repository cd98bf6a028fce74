/*
 * Prints the same receipt lines to each kind of target and compares what arrives: bytes at a TCP
 * listener or in a device file, text and images read back from a PDF. The expected bytes come from
 * layoutReceipt() and escPosJob(), so the transport tests check delivery and not the encoding
 * itself. Logos are checked on their own as dots, then as part of a job. Network printing runs on
 * a worker while this thread processes events, because the listener lives here. The last test goes
 * through PrintJob, with its stored printer choice, callback and toasts. The PDF tests need
 * pdftotext, pdfimages and pdfinfo installed.
 */
#include "ui/printing/ReceiptPrinter.h"
#include "common/Logger.h"
#include "documents/EscPos.h"
#include "storage/LocalStorage.h"
#include "ui/frame/ToastService.h"
#include "ui/printing/PrintJob.h"
#include "ui/printing/ReceiptLogo.h"
#include "ui/widgets/PictureDecoding.h"

#include <QFile>
#include <QPainter>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <memory>
#include <optional>

using namespace tilva;
using documents::PrinterChoice;
using documents::PrintError;
using documents::PrinterTarget;
using documents::RollWidth;

namespace {

// Accents, a line of 50 characters and the two kinds of non-breaking space in the amounts: U+202F
// between thousands and before CFA, U+00A0 before F. The PDF test turns both into plain spaces
// before it compares.
const std::vector<std::string> kLines = {
    "Boutique Ablé",
    "========== REÇU ==========",
    "Savon de Marseille parfumé à la lavande extra doux",
    "  2 x 1\u202F250\u00A0F\u202FCFA = 2\u202F500\u00A0F\u202FCFA",
    "TOTAL: 2\u202F500\u00A0F\u202FCFA",
    "Merci de votre visite!",
};

// Accepts one connection and keeps every byte it sends.
struct Listener
{
    QTcpServer server;
    QByteArray received;
    // Set once the sender has hung up. Tests wait for it before comparing, since until then
    // received may hold just part of the job.
    bool closed = false;

    Listener()
    {
        // The handlers keep this, so a Listener must stay where it was built.
        QObject::connect(&server, &QTcpServer::newConnection, &server, [this] {
            QTcpSocket *peer = server.nextPendingConnection();
            QObject::connect(peer, &QTcpSocket::readyRead, peer,
                             [this, peer] { received += peer->readAll(); });
            QObject::connect(peer, &QTcpSocket::disconnected, peer, [this, peer] {
                // Bytes may have arrived together with the hang-up, so what is left is read before
                // closed is set.
                received += peer->readAll();
                closed = true;
            });
        });
    }
};

// The print run on a worker, as the screens do; the error message, if any.
std::optional<std::string> printOnWorker(const PrinterTarget &target, RollWidth width,
                                         const std::string &logo = {})
{
    // The arguments are captured by value, so the worker has its own copies. An empty optional
    // means the print succeeded; a PrintError is turned into its message here.
    auto future = QtConcurrent::run([target, width, logo]() -> std::optional<std::string> {
        try {
            ui::printing::printLines(target, width, kLines, logo);
            return std::nullopt;
        } catch (const PrintError &error) {
            return std::string(error.what());
        }
    });
    // Waiting on the future directly would block this thread, and the Listener, whose sockets
    // belong to it, could not accept or read anything.
    while (!future.isFinished()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return future.result();
}

// A picture as the settings keep a chosen file: saved as PNG, read back as a data: URL.
std::string storedLogo(const QImage &image, const QTemporaryDir &dir)
{
    // The file name is fixed, so a second logo in the same folder replaces the first. The returned
    // text holds the picture itself and no longer needs the file.
    const QString path = dir.filePath("logo.png");
    image.save(path, "PNG");
    return ui::readPictureFile(path).dataUrl;
}

QImage filled(QSize size, const QColor &colour)
{
    // A format with an alpha channel, needed by the test that fills with transparency.
    QImage image(size, QImage::Format_ARGB32);
    image.fill(colour);
    return image;
}

bool isBlack(const documents::RasterImage &raster, int x, int y)
{
    // Eight dots to a byte, the leftmost in the highest bit, rows one after the other. With 72
    // bytes a row, the dot at x 10, y 2 is in byte 2 * 72 + 1 = 145 under the mask 0x80 >> 2 =
    // 0x20. The indices must lie inside the picture.
    const auto byte = raster.bits[static_cast<std::size_t>(y * raster.rowBytes() + x / 8)];
    return (byte & (0x80 >> (x % 8))) != 0;
}

// Counts from `from` up to but not including `to`; an empty range gives 0, which the logo test
// uses when there is no paper beside the black.
int blackDots(const documents::RasterImage &raster, int y, int from, int to)
{
    int count = 0;
    for (int x = from; x < to; ++x)
        count += isBlack(raster, x, y) ? 1 : 0;
    return count;
}

// The lines the logger writes for the length of the scope.
struct LogCapture
{
    QStringList lines;
    LogCapture()
    {
        // The sink holds this, so it has to be taken out again before the lines go; the destructor
        // body does so before the members are destroyed.
        common::logger().setSink([this](common::LogLevel, const std::string &line) {
            lines << QString::fromStdString(line);
        });
    }
    ~LogCapture() { common::logger().setSink({}); }
};

struct ListedImage
{
    QString type;
    int width = 0;
    int height = 0;
};

// The images of a PDF as poppler's pdfimages lists them.
QList<ListedImage> pdfImages(const QString &pdf)
{
    // The first two rows are the header and its rule. In a row such as "1 0 image 40 20" the type,
    // width and height are fields 2, 3 and 4. simplified() folds the column padding, so the split
    // gives no empty fields.
    QProcess reader;
    reader.start("pdfimages", {"-list", pdf});
    reader.waitForFinished(20000);
    QList<ListedImage> images;
    const QStringList rows = QString::fromUtf8(reader.readAllStandardOutput()).split('\n');
    for (const QString &row : rows.mid(2)) {
        const QStringList fields = row.simplified().split(' ');
        // Drops the empty text after the last line break, which splits into a single field.
        if (fields.size() > 4)
            images.append({fields[2], fields[3].toInt(), fields[4].toInt()});
    }
    return images;
}

int freePort()
{
    QTcpServer probe;
    // Port 0 lets the system choose a free port. The probe closes when the function returns, so
    // nothing listens there and a connection is refused.
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

} // namespace

class ReceiptPrinterTest : public QObject
{
    Q_OBJECT

private slots:
    void networkPrinterReceivesTheEscPosJob_data()
    {
        QTest::addColumn<int>("width");
        QTest::newRow("58 mm") << 58;
        QTest::newRow("80 mm") << 80;
    }

    void networkPrinterReceivesTheEscPosJob()
    {
        QFETCH(int, width);
        // The enum's values are the widths in millimetres, so the number of the row can be cast.
        const auto roll = static_cast<RollWidth>(width);
        Listener listener;
        // Must listen before the job starts; the port chosen by the system then goes into the
        // target's address.
        QVERIFY(listener.server.listen(QHostAddress::LocalHost, 0));
        const PrinterTarget target = PrinterTarget::parse(
            "tcp://127.0.0.1:" + std::to_string(listener.server.serverPort()));

        const auto error = printOnWorker(target, roll);
        QVERIFY2(!error, error ? error->c_str() : "");
        const std::string expected = documents::escPosJob(documents::layoutReceipt(kLines, roll));
        // The print may return before this side has seen the connection close.
        QTRY_VERIFY(listener.closed);
        QCOMPARE(listener.received, QByteArray::fromStdString(expected));
    }

    void unreachablePrintersGiveTheirReason_data()
    {
        QTest::addColumn<QString>("uri");
        QTest::addColumn<QString>("reason");
        // One row for each kind of target: network, device file, system printer.
        QTest::newRow("refused") << QString("tcp://127.0.0.1:%1").arg(freePort())
                                 << "connexion refusée";
        QTest::newRow("no device") << "file:/nonexistent/usb/lp0"
                                   << "Périphérique introuvable: /nonexistent/usb/lp0";
        QTest::newRow("no system printer") << "system:Caisse_Inexistante"
                                           << "Imprimante introuvable: Caisse_Inexistante";
    }

    void unreachablePrintersGiveTheirReason()
    {
        QFETCH(QString, uri);
        QFETCH(QString, reason);
        const auto error = printOnWorker(PrinterTarget::parse(uri.toStdString()), RollWidth::Mm80);
        QVERIFY(error);
        // Just the part that tells the reason is compared, since the message may say more around
        // it.
        QVERIFY2(QString::fromStdString(*error).contains(reason), error->c_str());
    }

    void deviceFileReceivesTheJob()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("lp0");
        QFile device(path);
        // A path naming an ordinary file by mistake: what it held is kept.
        QVERIFY(device.open(QIODevice::WriteOnly));
        device.write("kept\n");
        device.close();
        const auto error
            = printOnWorker(PrinterTarget::parse("file:" + path.toStdString()), RollWidth::Mm58);
        QVERIFY2(!error, error ? error->c_str() : "");
        // Reopened for reading, so the content is read from the start: the old text first, then
        // the job appended to it.
        QVERIFY(device.open(QIODevice::ReadOnly));
        QCOMPARE(device.readAll(), "kept\n"
                                       + QByteArray::fromStdString(documents::escPosJob(
                                           documents::layoutReceipt(kLines, RollWidth::Mm58))));
    }

    void pdfPrinterDrawsTheRollReadBack_data()
    {
        QTest::addColumn<int>("width");
        QTest::newRow("58 mm") << 58;
        QTest::newRow("80 mm") << 80;
    }

    void pdfPrinterDrawsTheRollReadBack()
    {
        QFETCH(int, width);
        const auto roll = static_cast<RollWidth>(width);
        QTemporaryDir dir;
        const QString pdf = dir.filePath("recu.pdf");
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        // Painted directly on this thread, with a QPrinter set up here to write a file in place of
        // a real printer.
        ui::printing::paintLines(printer, roll, kLines);

        QProcess reader;
        // The final "-" sends the text to standard output, and -layout keeps each printed line on
        // one line.
        reader.start("pdftotext", {"-layout", pdf, "-"});
        QVERIFY(reader.waitForFinished(20000));
        QCOMPARE(reader.exitCode(), 0);
        QStringList read;
        // Both sides get the same clean-up: non-breaking spaces become plain ones, runs of spaces
        // shrink to one and the ends are trimmed. Centring and column padding are therefore not
        // compared, only the words and their order.
        for (QString line : QString::fromUtf8(reader.readAllStandardOutput()).split('\n')) {
            line.replace(QChar(0x00A0), ' ').replace(QChar(0x202F), ' ');
            if (!line.trimmed().isEmpty()) {
                read << line.trimmed().simplified();
            }
        }
        QStringList expected;
        for (const auto &line : documents::layoutReceipt(kLines, roll)) {
            expected << QString::fromStdString(line.text)
                            .replace(QChar(0x00A0), ' ')
                            .replace(QChar(0x202F), ' ')
                            .simplified();
        }
        QCOMPARE(read, expected);
        // With no logo given, no picture may be drawn.
        QVERIFY(pdfImages(pdf).isEmpty());

        QProcess info;
        info.start("pdfinfo", {pdf});
        QVERIFY(info.waitForFinished(20000));
        const auto size = QRegularExpression(R"(Page size:\s+([0-9.]+) x)")
                              .match(QString::fromUtf8(info.readAllStandardOutput()));
        QVERIFY(size.hasMatch());
        const double points = size.captured(1).toDouble();
        // pdfinfo gives points, 72 to the inch of 25.4 mm: 58 mm is about 164.4 points and 80 mm
        // about 226.8. The tolerance of one point is roughly a third of a millimetre.
        QVERIFY2(qAbs(points - width * 72 / 25.4) < 1.0, qPrintable(size.captured(0)));
    }

    void thermalLogoFitsTheRollAndPrintsTransparencyAsPaper_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<QImage>("logo");
        // Where the black dots of a row stand.
        QTest::addColumn<int>("blackFrom");
        // The first dot past the black, so blackTo - blackFrom is its width: 272 - 112 = 160 for
        // the square.
        QTest::addColumn<int>("blackTo");
        QTest::addColumn<int>("rows");

        // A square fills the tallest logo, centred across the 384 dots.
        QTest::newRow("58 mm, square")
            << 58 << filled({10, 10}, Qt::black) << 112 << 272 << ui::printing::kThermalLogoMaxDots;
        // Twice as wide as high: 320 × 160 centred in 576; its transparent right half is paper.
        QImage half = filled({40, 20}, Qt::transparent);
        // The temporary painter ends with this statement, so the picture is complete and free
        // again before it is copied into the row.
        QPainter(&half).fillRect(0, 0, 20, 20, Qt::black);
        // Scaled 8 times, 20 rows become 160 and 40 columns 320. The margin is (576 - 320) / 2 =
        // 128, and the black left half ends at 128 + 160 = 288.
        QTest::newRow("80 mm, half transparent") << 80 << half << 128 << 288 << 160;
        // Wider than the roll: as wide as the roll, its own proportions kept.
        QTest::newRow("58 mm, banner") << 58 << filled({800, 100}, Qt::black) << 0 << 384 << 48;
    }

    void thermalLogoFitsTheRollAndPrintsTransparencyAsPaper()
    {
        QFETCH(int, width);
        QFETCH(QImage, logo);
        QFETCH(int, blackFrom);
        QFETCH(int, blackTo);
        QFETCH(int, rows);
        const documents::RasterImage raster
            = ui::printing::thermalLogo(logo, static_cast<RollWidth>(width));
        // The raster is as wide as the roll even when the logo is narrower; the margins that
        // centre it are part of the picture.
        QCOMPARE(raster.width, width == 58 ? 384 : 576);
        QCOMPARE(raster.height, rows);
        // One bit a dot and no padding, since both widths divide by 8: 48 or 72 bytes a row.
        QCOMPARE(raster.bits.size(), static_cast<std::size_t>(raster.width / 8 * rows));
        // Smooth scaling blends where black meets paper, over half a source pixel (4 dots at
        // the 8 times of the second case) that the dithering then scatters.
        constexpr int kEdge = 4;
        // The first, middle and last rows, so a blank or cut-off edge at the top or bottom would
        // show.
        for (int y : {0, rows / 2, rows - 1}) {
            // The banner starts at dot 0, where taking off the edge would give -4; the limit makes
            // the range empty. The right side is held to the raster's width in the same way.
            QCOMPARE(blackDots(raster, y, 0, std::max(0, blackFrom - kEdge)), 0);
            // Inside the edges the black must be solid: for the square, dots 116 to 267, which is
            // 152 of 152.
            QCOMPARE(blackDots(raster, y, blackFrom + kEdge, blackTo - kEdge),
                     blackTo - blackFrom - 2 * kEdge);
            QCOMPARE(blackDots(raster, y, std::min(raster.width, blackTo + kEdge), raster.width),
                     0);
        }
    }

    void thermalLogoDithersGreys()
    {
        const documents::RasterImage raster
            = ui::printing::thermalLogo(filled({20, 20}, QColor(128, 128, 128)), RollWidth::Mm80);
        // The 160 × 160 grey square at 208…367: about half its dots black, spread over every
        // row rather than cut at a threshold; the paper around it stays white.
        int black = 0;
        for (int y = 0; y < raster.height; ++y) {
            const int row = blackDots(raster, y, 208, 368);
            // Half of the 160 dots would be 80. A plain threshold would give 0 or 160 and fail.
            QVERIFY2(row > 40 && row < 120, qPrintable(QString::number(row)));
            black += row;
            QCOMPARE(blackDots(raster, y, 0, 208) + blackDots(raster, y, 368, 576), 0);
        }
        // The square has 25600 dots, so 12800 are expected black, give or take 2560.
        QVERIFY2(qAbs(black - 160 * 160 / 2) < 160 * 160 / 10, qPrintable(QString::number(black)));
    }

    void networkPrinterReceivesTheLogoAsARaster()
    {
        QTemporaryDir dir;
        const std::string logo = storedLogo(filled({10, 10}, Qt::black), dir);
        Listener listener;
        QVERIFY(listener.server.listen(QHostAddress::LocalHost, 0));
        const PrinterTarget target = PrinterTarget::parse(
            "tcp://127.0.0.1:" + std::to_string(listener.server.serverPort()));
        // Set up before the print, so that a warning about the logo would be caught.
        LogCapture log;
        const auto error = printOnWorker(target, RollWidth::Mm80, logo);
        QVERIFY2(!error, error ? error->c_str() : "");
        QTRY_VERIFY(listener.closed);
        // A logo that can't be read still prints the receipt and gives no error, so an empty log
        // is what shows the logo was accepted.
        QVERIFY(log.lines.isEmpty());
        // Reset and code page, then GS v 0: 72 bytes a row, 160 rows.
        QCOMPARE(listener.received.left(13),
                 QByteArray("\x1B@\x1Bt\x13\x1Dv0\x00\x48\x00\xA0\x00", 13));
        // Built from the picture in memory, while the printed one went through PNG and a data:
        // URL. Equal bytes show that the detour changed nothing.
        const std::string expected = documents::escPosJob(
            documents::layoutReceipt(kLines, RollWidth::Mm80),
            ui::printing::thermalLogo(filled({10, 10}, Qt::black), RollWidth::Mm80));
        QCOMPARE(listener.received, QByteArray::fromStdString(expected));
    }

    void damagedLogoPrintsTheReceiptWithoutItAndLogsWhy_data()
    {
        QTest::addColumn<QString>("logo");
        QTest::addColumn<QString>("reason");
        // Three stages at which reading can fail: the content is no picture, the base64 itself is
        // broken by a character outside its alphabet, or the text is no data: URL at all.
        QTest::newRow("not a picture") << "data:image/png;base64,bm90IGFuIGltYWdl"
                                       << "format inconnu ou image endommagée";
        QTest::newRow("damaged base64") << "data:image/png;base64,iVBOR*w0KGgo"
                                        << "contenu base64 endommagé";
        QTest::newRow("web address") << "https://example.com/logo.png"
                                     << "ce n'est pas une adresse data:";
    }

    void damagedLogoPrintsTheReceiptWithoutItAndLogsWhy()
    {
        QFETCH(QString, logo);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        const QString path = dir.filePath("lp0");
        QFile device(path);
        // Creates the file empty, since printing to a path that does not exist is an error of its
        // own.
        QVERIFY(device.open(QIODevice::WriteOnly));
        device.close();
        LogCapture log;
        const auto error = printOnWorker(PrinterTarget::parse("file:" + path.toStdString()),
                                         RollWidth::Mm58, logo.toStdString());
        QVERIFY2(!error, error ? error->c_str() : "");
        QVERIFY(device.open(QIODevice::ReadOnly));
        // The same bytes as a job with no logo: nothing of the failed picture is left in it.
        QCOMPARE(device.readAll(), QByteArray::fromStdString(documents::escPosJob(
                                       documents::layoutReceipt(kLines, RollWidth::Mm58))));
        // Exactly one line is logged, and it ends with the reason.
        QCOMPARE(log.lines,
                 QStringList{"[WARN] Logo illisible, reçu imprimé sans logo: " + reason});
    }

    void pdfPrinterDrawsTheLogoAboveTheLines()
    {
        QTemporaryDir dir;
        const QString pdf = dir.filePath("recu.pdf");
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        QImage logo = filled({40, 20}, QColor("#059669"));
        ui::printing::paintLines(printer, RollWidth::Mm80, kLines,
                                 ui::printing::decodeLogo(storedLogo(logo, dir)));

        const QList<ListedImage> images = pdfImages(pdf);
        // One entry also means no separate transparency mask, which pdfimages would list as an
        // image of its own.
        QCOMPARE(images.size(), 1);
        QCOMPARE(images.front().type, QString("image"));
        // The logo's own pixels are stored in the PDF and scaled when drawn, not reduced to dots
        // as for a thermal printer.
        QCOMPARE(images.front().width, 40);
        QCOMPARE(images.front().height, 20);

        // The lines still read in order, the first below the logo.
        QProcess reader;
        // -bbox lists each word with its box in points, measured from the top of the page.
        reader.start("pdftotext", {"-bbox", pdf, "-"});
        QVERIFY(reader.waitForFinished(20000));
        const QString words = QString::fromUtf8(reader.readAllStandardOutput());
        // The raw string needs its own delimiter because the pattern contains )" itself. The limit
        // below is 26 mm, about 73.7 points: 1 mm less than the 4 + 20 + 3 = 27 mm under which the
        // first line may start.
        const auto first
            = QRegularExpression(R"re(yMin="([0-9.]+)"[^>]*>Boutique<)re").match(words);
        QVERIFY2(first.hasMatch(), qPrintable(words.left(2000)));
        // Under the 4 mm margin, the picture (20 mm high at most) and its 3 mm gap; without a
        // logo the first line stands at the margin.
        QVERIFY2(first.captured(1).toDouble() > 26 * 72 / 25.4, qPrintable(first.captured(0)));
        QVERIFY(words.contains(">Merci<"));
    }

    void jobWithoutAChosenPrinterToastsTheReason()
    {
        QTemporaryDir data;
        // The folder is new and empty, so no printer choice is stored yet.
        const auto store = storage::LocalStorage::inFolder(data.path().toStdString());
        ui::ToastService toasts;
        QObject guard;
        // The outer optional is empty until the callback has run; the inner one is empty when the
        // job printed and holds the message when it did not.
        std::optional<std::optional<std::string>> outcome;
        ui::printing::PrintJob::start(
            &guard, toasts, store, [] { return kLines; }, "Reçu imprimé", std::nullopt,
            [&](const std::optional<std::string> &error) { outcome = error; });
        // start() returns before the job is done, so the outcome is waited for while events are
        // processed.
        QTRY_VERIFY(outcome.has_value());
        QVERIFY(outcome->has_value());
        QVERIFY(!toasts.toasts().empty());
        // The newest toast comes first in the list, so front() is the one this job has just added.
        QCOMPARE(toasts.toasts().front().title.value_or(""), std::string("Impression impossible"));
        QVERIFY(toasts.toasts().front().description.value_or("").find("Aucune imprimante")
                != std::string::npos);

        // With the choice stored, the same job prints.
        Listener listener;
        QVERIFY(listener.server.listen(QHostAddress::LocalHost, 0));
        // The next job again passes no choice, so it has to find this one in the store.
        store.setItem(
            PrinterChoice::kStorageKey,
            PrinterChoice{PrinterTarget::parse("tcp://127.0.0.1:"
                                               + std::to_string(listener.server.serverPort())),
                          RollWidth::Mm58}
                .toStoredText());
        // Cleared before the next start; otherwise the wait would end at once on the previous
        // job's outcome.
        outcome.reset();
        ui::printing::PrintJob::start(
            &guard, toasts, store, [] { return kLines; }, "Reçu imprimé", std::nullopt,
            [&](const std::optional<std::string> &error) { outcome = error; });
        QTRY_VERIFY(outcome.has_value());
        QVERIFY(!outcome->has_value());
        QTRY_VERIFY(listener.closed);
        // Without a logo the job begins with the same reset and code page.
        QVERIFY(listener.received.startsWith("\x1b@\x1bt\x13"));
        QCOMPARE(toasts.toasts().front().title.value_or(""), std::string("Reçu imprimé"));

        // The logo the caller hands in is read on the worker and printed over the lines.
        QTemporaryDir dir;
        const std::string logo = storedLogo(filled({10, 10}, Qt::black), dir);
        Listener second;
        QVERIFY(second.server.listen(QHostAddress::LocalHost, 0));
        // Given to start() directly. The store still names the first listener, so bytes arriving
        // at the second show that the given choice comes before the stored one.
        const PrinterChoice choice{
            PrinterTarget::parse("tcp://127.0.0.1:" + std::to_string(second.server.serverPort())),
            RollWidth::Mm58};
        outcome.reset();
        // The last argument supplies the logo when the job asks for it. It holds its own copy of
        // the text, as it runs later on another thread.
        ui::printing::PrintJob::start(
            &guard, toasts, store, [] { return kLines; }, "Reçu imprimé", choice,
            [&](const std::optional<std::string> &error) { outcome = error; },
            [logo] { return logo; });
        QTRY_VERIFY(outcome.has_value());
        QVERIFY(!outcome->has_value());
        QTRY_VERIFY(second.closed);
        // Skips the 5 bytes of reset and code page to reach the raster command. On the 58 mm roll
        // a row has 384 / 8 = 48 bytes, 0x30, and the square logo 160 rows, 0xA0. The length is
        // again given because of the zeros.
        QCOMPARE(second.received.mid(5, 8), QByteArray("\x1Dv0\x00\x30\x00\xA0\x00", 8));
    }
};

QTEST_MAIN(ReceiptPrinterTest)
#include "ReceiptPrinterTest.moc"
