#include "tools/integrity_check.h"

#include "platform/process_runner.h"

#include <QTimer>

namespace kestrova {

namespace integrity {

QString LevelWord(int row)
{
    static const char* const words[] = {"error", "warning", "info", "verbose", "debug"};
    return row >= 0 && row < 5 ? QLatin1String(words[row]) : QStringLiteral("warning");
}

QStringList Arguments(const QString& level, const QString& source)
{
    return {QStringLiteral("-v"), level, QStringLiteral("-i"), source, QStringLiteral("-hide_banner"),
            QStringLiteral("-f"), QStringLiteral("null"), QStringLiteral("-")};
}

} // namespace integrity

IntegrityCheck::IntegrityCheck(QObject* parent) : QObject(parent) {}

IntegrityCheck::~IntegrityCheck()
{
    if (runner_) {
        runner_->disconnect(this);
        runner_->kill();
    }
}

void IntegrityCheck::start(const QString& ffmpeg, const QString& source, const QString& level)
{
    if (running_)
        return;
    running_ = true;
    stop_ = false;
    runner_ = platform::ProcessRunner::create();
    connect(runner_.get(), &platform::ProcessRunner::outputReceived, this, &IntegrityCheck::output);
    connect(runner_.get(), &platform::ProcessRunner::finished, this, [this](int, bool) { end(); });
    connect(runner_.get(), &platform::ProcessRunner::startFailed, this, [this](const QString& message) {
        emit output(message);
        end();
    });
    runner_->start(ffmpeg, integrity::Arguments(level, source));
}

void IntegrityCheck::stop()
{
    if (!running_ || stop_)
        return;
    stop_ = true;
    if (runner_)
        runner_->requestQuit();
    QTimer::singleShot(graceMs_, this, [this] {
        if (running_ && runner_)
            runner_->kill();
    });
}

void IntegrityCheck::end()
{
    if (!running_)
        return;
    running_ = false;
    if (runner_)
        runner_.release()->deleteLater();
    emit finished(stop_);
}

} // namespace kestrova
