#pragma once

// Answers for the windows that wait in an event loop of their own.

#include "support/test_support.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>

#include <functional>

namespace kestrova::test {

// Runs `act` on the next modal dialog of class Dialog once it shows (a
// dialog that waits in its own event loop). The act must answer it.
template <class Dialog>
void answerNextModal(std::function<void(Dialog&)> act, int timeoutMs = 20000)
{
    auto* timer = new QTimer;
    auto* clock = new QElapsedTimer;
    clock->start();
    timer->setInterval(10);
    const int limitMs = patientMs(timeoutMs);
    QObject::connect(timer, &QTimer::timeout, [timer, clock, act, limitMs] {
        auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget());
        if (!dialog && clock->elapsed() < limitMs)
            return;
        timer->stop();
        timer->deleteLater();
        delete clock;
        if (dialog)
            act(*dialog);
    });
    timer->start();
}

} // namespace kestrova::test
