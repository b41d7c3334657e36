#include "tools/integrity_check.h"

#include "platform/process_runner.h"

#include <QTimer>

namespace kestrova {

namespace integrity {

QString levelWord(int row)
{
    static const char* const words[] = {"error", "warning", "info", "verbose", "debug"};
    return row >= 0 && row < 5 ? QLatin1String(words[row]) : QStringLiteral("warning");
}

QStringList Arguments(const QString& level, const QString& source)
{
    return {QStringLiteral("-v"),           QStringLiteral("level+") + level,
            QStringLiteral("-i"),           source,
            QStringLiteral("-hide_banner"), QStringLiteral("-f"),
            QStringLiteral("null"),         QStringLiteral("-")};
}

int errorCount(const QString& log)
{
    int errors = 0;
    for (const QStringView line : QStringView(log).split(u'\n')) {
        // "[error] ..." or "[h264 @ 0x55d0] [error] ...": the tag is the
        // first or the second bracketed part of the line.
        QStringView rest = line.trimmed();
        for (int part = 0; part < 2 && rest.startsWith(u'['); ++part) {
            const qsizetype close = rest.indexOf(u']');
            if (close < 0)
                break;
            const QStringView tag = rest.mid(1, close - 1);
            if (tag == u"error" || tag == u"fatal" || tag == u"panic") {
                ++errors;
                break;
            }
            rest = rest.mid(close + 1).trimmed();
        }
    }
    return errors;
}

QString Summary(const QString& source, int errors, bool stopped)
{
    if (stopped)
        return QStringLiteral("Checking of %1 cancelled by user.").arg(source);
    const QString found = errors == 0 ? QStringLiteral("No errors found.")
        : errors == 1                 ? QStringLiteral("1 error found.")
                                      : QStringLiteral("%1 errors found.").arg(errors);
    return QStringLiteral("Finished checking %1. %2").arg(source, found);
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
