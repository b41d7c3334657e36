/*
 * Runs one GET at a time: get() drops the running reply, and the finished handler clears the busy
 * state before it emits error or pageReceived.
 */
#include "ui/main/http_socket.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

namespace kestrova {

HttpSocket::HttpSocket(QObject* parent) : QObject(parent) {}

void HttpSocket::get(const QUrl& url)
{
    if (!m_manager)
        m_manager = new QNetworkAccessManager(this);
    if (m_current) {
        // abort() emits finished at once, so without this the dropped request would report an
        // error.
        m_current->disconnect(this);
        if (auto* old = qobject_cast<QNetworkReply*>(m_current)) {
            old->abort();
            old->deleteLater();
        }
    }
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    QNetworkReply* reply = m_manager->get(request);
    m_current = reply;
    m_busy = true;
    connect(reply, &QNetworkReply::finished, this, [this, reply] {
        if (m_current == reply) {
            m_current = nullptr;
            m_busy = false;
        }
        // Deletion waits for the event loop, so the reply is still readable below.
        reply->deleteLater();
        // An HTTP 404 also ends here, as code 203, without pageReceived.
        if (reply->error() != QNetworkReply::NoError) {
            emit error(int(reply->error()));
            return;
        }
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        emit pageReceived(reply->url().toString(), status, QString::fromUtf8(reply->readAll()));
    });
}

} // namespace kestrova
