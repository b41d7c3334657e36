#pragma once

// The window's HTTP requests (the program's update check). A request is
// made only when get() is called, and only to an https address; until then
// nothing is opened. Certificates are always checked. The answer comes back
// as pageReceived, a failure (no connection, a certificate that is not
// trusted, an HTTP error status, no answer within the time limit, an answer
// larger than the size limit) as error with its reason.

#include <QNetworkProxy>
#include <QObject>
#include <QSslConfiguration>
#include <QString>
#include <QUrl>

#include <optional>

class QNetworkAccessManager;

namespace kestrova {

class HttpSocket : public QObject {
    Q_OBJECT
public:
    explicit HttpSocket(QObject* parent = nullptr);

    static constexpr int TransferTimeoutMs = 10000;
    static constexpr qint64 MaximumAnswerBytes = qint64{64} * 1024;

    // Starts an asynchronous GET; a running request is dropped first. An
    // address that is not https makes no request: false.
    bool get(const QUrl& url);
    bool isBusy() const { return m_busy; }

    // Tests: the certificates to trust (a loopback server's own) and the
    // proxy (none), in place of the system's.
    void setTlsConfigurationForTesting(const QSslConfiguration& configuration) { m_tls = configuration; }
    void setProxyForTesting(const QNetworkProxy& proxy);

signals:
    void pageReceived(const QString& url, int httpStatus, const QString& content);
    void error(int code, const QString& reason);

private:
    QNetworkAccessManager* manager();

    QNetworkAccessManager* m_manager = nullptr;
    QObject* m_current = nullptr;
    bool m_busy = false;
    std::optional<QSslConfiguration> m_tls;
    std::optional<QNetworkProxy> m_proxy;
};

} // namespace kestrova
