/*
 * Sends one https GET at a time and reports its end as pageReceived or error. get() drops the
 * running reply and starts a new one on a manager made at first use; two lambdas then watch its
 * progress and its finish. m_current and m_busy follow the running reply.
 */
#include "platform/http_socket.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

namespace kestrova {

HttpSocket::HttpSocket(QObject* parent) : QObject(parent) {}

QNetworkAccessManager* HttpSocket::manager()
{
    // Made late, so a proxy set earlier waits in m_proxy and is applied here; a later one goes
    // straight to the manager.
    if (!m_manager) {
        m_manager = new QNetworkAccessManager(this);
        if (m_proxy)
            m_manager->setProxy(*m_proxy);
    }
    return m_manager;
}

void HttpSocket::setProxyForTesting(const QNetworkProxy& proxy)
{
    m_proxy = proxy;
    if (m_manager)
        m_manager->setProxy(proxy);
}

bool HttpSocket::get(const QUrl& url)
{
    // Checked before the running request is touched: a refused address leaves it going.
    if (!url.isValid() || url.scheme() != QLatin1String("https") || url.host().isEmpty())
        return false;
    if (m_current) {
        // Disconnected before abort(), which emits finished: the dropped request then reports
        // nothing, and deleteLater must be called here instead of in the handler.
        m_current->disconnect(this);
        if (auto* old = qobject_cast<QNetworkReply*>(m_current)) {
            old->abort();
            old->deleteLater();
        }
    }
    QNetworkRequest request(url);
    // Redirects only to https; certificates are checked (Qt's default peer
    // verification is never lowered here).
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setTransferTimeout(TransferTimeoutMs);
    if (m_tls)
        request.setSslConfiguration(*m_tls);
    QNetworkReply* reply = manager()->get(request);
    m_current = reply;
    m_busy = true;
    // Shared by both lambdas. It is set before abort(), since that leads to the finished handler,
    // which would otherwise take the cancel for a timeout.
    auto tooLarge = std::make_shared<bool>(false);
    connect(reply, &QNetworkReply::downloadProgress, this, [reply, tooLarge](qint64 received, qint64 total) {
        if (received > MaximumAnswerBytes || total > MaximumAnswerBytes) {
            *tooLarge = true;
            reply->abort();
        }
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply, tooLarge] {
        // Cleared before any signal goes out, so a slot finds isBusy() false and may call get()
        // again.
        if (m_current == reply) {
            m_current = nullptr;
            m_busy = false;
        }
        reply->deleteLater();
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (*tooLarge) {
            emit error(int(QNetworkReply::OperationCanceledError),
                       QStringLiteral("The answer is larger than %1 KiB.").arg(MaximumAnswerBytes / 1024));
            return;
        }
        if (reply->error() == QNetworkReply::OperationCanceledError) {
            emit error(int(reply->error()), QStringLiteral("The server did not answer in time."));
            return;
        }
        if (reply->error() != QNetworkReply::NoError) {
            QString reason = reply->errorString();
            // status is 0 when no HTTP answer came, and Qt's own reason then stands; a 404 with
            // its phrase gives "status 404 Not Found".
            if (status > 0) {
                const QString phrase = reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
                reason = QStringLiteral("The server answered with status %1%2.")
                             .arg(status)
                             .arg(phrase.isEmpty() ? QString() : QLatin1Char(' ') + phrase);
            }
            emit error(int(reply->error()), reason);
            return;
        }
        // One byte past the limit tells too large from just fitting: 65536 bytes pass, 65537 do
        // not.
        const QByteArray body = reply->read(MaximumAnswerBytes + 1);
        if (body.size() > MaximumAnswerBytes) {
            emit error(int(QNetworkReply::OperationCanceledError),
                       QStringLiteral("The answer is larger than %1 KiB.").arg(MaximumAnswerBytes / 1024));
            return;
        }
        emit pageReceived(reply->url().toString(), status, QString::fromUtf8(body));
    });
    return true;
}

} // namespace kestrova
