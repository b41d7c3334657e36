#pragma once

// The window's HTTP requests (the program's update check). A request is
// made only when get() is called; until then nothing is opened. The answer
// comes back as pageReceived, a failure as error.

#include <QObject>
#include <QString>
#include <QUrl>

class QNetworkAccessManager;

namespace kestrova {

class HttpSocket : public QObject {
    Q_OBJECT
public:
    explicit HttpSocket(QObject* parent = nullptr);

    // Starts an asynchronous GET; a running request is dropped first.
    void get(const QUrl& url);
    bool isBusy() const { return m_busy; }

signals:
    void pageReceived(const QString& url, int httpStatus, const QString& content);
    void error(int code);

private:
    QNetworkAccessManager* m_manager = nullptr;
    QObject* m_current = nullptr;
    bool m_busy = false;
};

} // namespace kestrova
