#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>

namespace tilva::testing {

// A thermal printer's raw port on loopback, listening from construction on a free port: it
// accepts connections and keeps every byte they send.
struct PrintListener
{
    QTcpServer server;
    QByteArray received;

    PrintListener()
    {
        server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server, &QTcpServer::newConnection, &server, [this] {
            QTcpSocket *peer = server.nextPendingConnection();
            QObject::connect(peer, &QTcpSocket::readyRead, peer,
                             [this, peer] { received += peer->readAll(); });
        });
    }
    QString uri() const { return QString("tcp://127.0.0.1:%1").arg(server.serverPort()); }
};

} // namespace tilva::testing
