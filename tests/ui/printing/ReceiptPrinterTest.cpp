#include "ui/printing/ReceiptPrinter.h"
#include "documents/EscPos.h"
#include "storage/LocalStorage.h"
#include "ui/frame/ToastService.h"
#include "ui/printing/PrintJob.h"

#include <QFile>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QtConcurrent/QtConcurrentRun>

#include <memory>
#include <optional>

using namespace tilva;
using documents::PrinterChoice;
using documents::PrintError;
using documents::PrinterTarget;
using documents::RollWidth;

namespace {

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
    bool closed = false;

    Listener()
    {
        QObject::connect(&server, &QTcpServer::newConnection, &server, [this] {
            QTcpSocket *peer = server.nextPendingConnection();
            QObject::connect(peer, &QTcpSocket::readyRead, peer,
                             [this, peer] { received += peer->readAll(); });
            QObject::connect(peer, &QTcpSocket::disconnected, peer, [this, peer] {
                received += peer->readAll();
                closed = true;
            });
        });
    }
};

// The print run on a worker, as the screens do; the error message, if any.
std::optional<std::string> printOnWorker(const PrinterTarget &target, RollWidth width)
{
    auto future = QtConcurrent::run([target, width]() -> std::optional<std::string> {
        try {
            ui::printing::printLines(target, width, kLines);
            return std::nullopt;
        } catch (const PrintError &error) {
            return std::string(error.what());
        }
    });
    while (!future.isFinished()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return future.result();
}

int freePort()
{
    QTcpServer probe;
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
        const auto roll = static_cast<RollWidth>(width);
        Listener listener;
        QVERIFY(listener.server.listen(QHostAddress::LocalHost, 0));
        const PrinterTarget target = PrinterTarget::parse(
            "tcp://127.0.0.1:" + std::to_string(listener.server.serverPort()));

        const auto error = printOnWorker(target, roll);
        QVERIFY2(!error, error ? error->c_str() : "");
        const std::string expected = documents::escPosJob(documents::layoutReceipt(kLines, roll));
        QTRY_VERIFY(listener.closed);
        QCOMPARE(listener.received, QByteArray::fromStdString(expected));
    }

    void unreachablePrintersGiveTheirReason_data()
    {
        QTest::addColumn<QString>("uri");
        QTest::addColumn<QString>("reason");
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
        ui::printing::paintLines(printer, roll, kLines);

        QProcess reader;
        reader.start("pdftotext", {"-layout", pdf, "-"});
        QVERIFY(reader.waitForFinished(20000));
        QCOMPARE(reader.exitCode(), 0);
        QStringList read;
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

        QProcess info;
        info.start("pdfinfo", {pdf});
        QVERIFY(info.waitForFinished(20000));
        const auto size = QRegularExpression(R"(Page size:\s+([0-9.]+) x)")
                              .match(QString::fromUtf8(info.readAllStandardOutput()));
        QVERIFY(size.hasMatch());
        const double points = size.captured(1).toDouble();
        QVERIFY2(qAbs(points - width * 72 / 25.4) < 1.0, qPrintable(size.captured(0)));
    }

    void jobWithoutAChosenPrinterToastsTheReason()
    {
        QTemporaryDir data;
        const auto store = storage::LocalStorage::inFolder(data.path().toStdString());
        ui::ToastService toasts;
        QObject guard;
        std::optional<std::optional<std::string>> outcome;
        ui::printing::PrintJob::start(
            &guard, toasts, store, [] { return kLines; }, "Reçu imprimé", std::nullopt,
            [&](const std::optional<std::string> &error) { outcome = error; });
        QTRY_VERIFY(outcome.has_value());
        QVERIFY(outcome->has_value());
        QVERIFY(!toasts.toasts().empty());
        QCOMPARE(toasts.toasts().front().title.value_or(""), std::string("Impression impossible"));
        QVERIFY(toasts.toasts().front().description.value_or("").find("Aucune imprimante")
                != std::string::npos);

        // With the choice stored, the same job prints.
        Listener listener;
        QVERIFY(listener.server.listen(QHostAddress::LocalHost, 0));
        store.setItem(
            PrinterChoice::kStorageKey,
            PrinterChoice{PrinterTarget::parse("tcp://127.0.0.1:"
                                               + std::to_string(listener.server.serverPort())),
                          RollWidth::Mm58}
                .toStoredText());
        outcome.reset();
        ui::printing::PrintJob::start(
            &guard, toasts, store, [] { return kLines; }, "Reçu imprimé", std::nullopt,
            [&](const std::optional<std::string> &error) { outcome = error; });
        QTRY_VERIFY(outcome.has_value());
        QVERIFY(!outcome->has_value());
        QTRY_VERIFY(listener.closed);
        QVERIFY(listener.received.startsWith("\x1b@\x1bt\x13"));
        QCOMPARE(toasts.toasts().front().title.value_or(""), std::string("Reçu imprimé"));
    }
};

QTEST_MAIN(ReceiptPrinterTest)
#include "ReceiptPrinterTest.moc"
