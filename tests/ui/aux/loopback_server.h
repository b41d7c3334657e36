#pragma once

// A small https server on the loopback interface for the update check's
// tests: it answers every GET with the status and body set here and notes
// the paths asked for and the connections made. Its certificate (for
// 127.0.0.1, made for these tests only) is trusted only by the requests
// that are told to trust it.

#include <QFile>
#include <QHostAddress>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QStringList>
#include <QTcpServer>

namespace kestrova::test {

class LoopbackHttpsServer : public QObject {
public:
    LoopbackHttpsServer()
    {
        QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
        configuration.setLocalCertificate(certificate());
        configuration.setPrivateKey(key());
        configuration.setPeerVerifyMode(QSslSocket::VerifyNone);
        m_server.setSslConfiguration(configuration);
        connect(&m_server, &QTcpServer::pendingConnectionAvailable, this, [this] {
            while (QTcpSocket* socket = m_server.nextPendingConnection())
                serve(socket);
        });
        connect(&m_server, &QSslServer::startedEncryptionHandshake, this, [this](QSslSocket*) { ++connections; });
        m_listening = m_server.listen(QHostAddress::LocalHost, 0);
    }

    bool isListening() const { return m_listening; }
    quint16 port() const { return m_server.serverPort(); }
    QString address(const QString& path = QStringLiteral("/kestrova5.dat")) const
    {
        return QStringLiteral("https://127.0.0.1:%1%2").arg(port()).arg(path);
    }

    static QString dataPath(const char* name)
    {
        return QString::fromUtf8(KESTROVA_TEST_SOURCE_DIR "/data/") + QLatin1String(name);
    }
    static QSslCertificate certificate()
    {
        QFile file(dataPath("loopback.crt"));
        file.open(QIODevice::ReadOnly);
        return QSslCertificate(file.readAll(), QSsl::Pem);
    }
    static QSslKey key()
    {
        QFile file(dataPath("loopback.key"));
        file.open(QIODevice::ReadOnly);
        return QSslKey(file.readAll(), QSsl::Rsa, QSsl::Pem);
    }
    // A client configuration that trusts this server's certificate alone.
    static QSslConfiguration trustingClient()
    {
        QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
        configuration.setCaCertificates({certificate()});
        return configuration;
    }

    int status = 200;
    QByteArray body;
    QStringList requests; // the request lines' paths
    int connections = 0;  // TLS handshakes begun

private:
    void serve(QTcpSocket* socket)
    {
        auto buffer = std::make_shared<QByteArray>();
        connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
            *buffer += socket->readAll();
            const qsizetype end = buffer->indexOf("\r\n\r\n");
            if (end < 0)
                return;
            const QList<QByteArray> requestLine = buffer->left(buffer->indexOf("\r\n")).split(' ');
            requests << QString::fromLatin1(requestLine.value(0) + ' ' + requestLine.value(1));
            QByteArray answer = "HTTP/1.1 " + QByteArray::number(status) + (status == 200 ? " OK" : " Not Found")
                + "\r\nContent-Type: text/plain\r\nContent-Length: " + QByteArray::number(body.size())
                + "\r\nConnection: close\r\n\r\n" + body;
            socket->write(answer);
            socket->disconnectFromHost();
        });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }

    QSslServer m_server;
    bool m_listening = false;
};

} // namespace kestrova::test
