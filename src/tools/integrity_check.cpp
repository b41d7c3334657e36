#include "tools/integrity_check.h"

#include "engine/transport_stream.h"
#include "platform/process_runner.h"

#include <QTimer>

namespace kestrova {

namespace integrity {

QString levelWord(int row)
{
    static const char* const words[] = {"error", "warning", "info", "verbose", "debug"};
    return row >= 0 && row < 5 ? QLatin1String(words[row]) : QStringLiteral("warning");
}

namespace {

// ffmpeg's levels, the most severe first.
int levelRank(QStringView word)
{
    static const char* const levels[] = {"quiet", "panic",   "fatal", "error", "warning",
                                         "info",  "verbose", "debug", "trace"};
    for (int i = 0; i < int(std::size(levels)); ++i) {
        if (word == QLatin1String(levels[i]))
            return i;
    }
    return -1;
}

// The level tag of a line: "[error] ..." or "[h264 @ 0x55d0] [error] ...".
QStringView levelTagOf(QStringView line)
{
    QStringView rest = line.trimmed();
    for (int part = 0; part < 2 && rest.startsWith(u'['); ++part) {
        const qsizetype close = rest.indexOf(u']');
        if (close < 0)
            break;
        const QStringView tag = rest.mid(1, close - 1);
        if (levelRank(tag) >= 0)
            return tag;
        rest = rest.mid(close + 1).trimmed();
    }
    return {};
}

} // namespace

bool shownAtLevel(const QString& line, const QString& level)
{
    const QStringView tag = levelTagOf(line);
    return tag.isEmpty() || levelRank(tag) <= levelRank(level);
}

QStringList arguments(const QString& level, const QString& source)
{
    const QString run = levelRank(level) > levelRank(u"info") ? level : QStringLiteral("info");
    return {
        QStringLiteral("-v"),           QStringLiteral("level+") + run, QStringLiteral("-i"),   source,
        QStringLiteral("-hide_banner"), QStringLiteral("-f"),           QStringLiteral("null"), QStringLiteral("-")};
}

int errorCount(const QString& log)
{
    int errors = 0;
    for (const QStringView line : QStringView(log).split(u'\n')) {
        const QStringView tag = levelTagOf(line);
        if (tag == u"error" || tag == u"fatal" || tag == u"panic")
            ++errors;
    }
    return errors;
}

QString summary(const QString& source, int errors, bool stopped)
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
    level_ = level;
    lines_.reset();
    kinds_.reset();
    errorLines_ = 0;
    errors_ = 0;
    const QStringList arguments = integrity::arguments(level, source);
    report_.begin(arguments, source);
    const std::optional<engine::TransportStreamFacts> ts = engine::readTransportStream(source, false);
    endsPartWay_ = ts && ts->endsPartWay;
    runner_ = platform::ProcessRunner::create();
    connect(runner_.get(), &platform::ProcessRunner::outputReceived, this, &IntegrityCheck::read);
    connect(runner_.get(), &platform::ProcessRunner::finished, this,
            [this](int exitCode, bool crashed) { end(crashed ? -1 : exitCode); });
    connect(runner_.get(), &platform::ProcessRunner::startFailed, this, [this](const QString& message) {
        emit output(message);
        end(-1);
    });
    runner_->start(ffmpeg, arguments);
}

void IntegrityCheck::read(const QString& chunk)
{
    QString shown;
    for (const QString& line : lines_.feed(chunk)) {
        readLine(line);
        if (integrity::shownAtLevel(line, level_))
            shown += line + QLatin1Char('\n');
    }
    if (!shown.isEmpty())
        emit output(shown);
}

void IntegrityCheck::readLine(const QString& line)
{
    const QString message = engine::withoutLevelTag(line);
    report_.noteLine(message, kinds_.next(message), 0);
    errorLines_ += integrity::errorCount(line);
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

void IntegrityCheck::end(int exitCode)
{
    if (!running_)
        return;
    running_ = false;
    if (runner_)
        runner_.release()->deleteLater();
    QString shown;
    for (const QString& line : lines_.flush()) {
        readLine(line);
        if (integrity::shownAtLevel(line, level_))
            shown += line + QLatin1Char('\n');
    }
    errors_ = report_.readErrors() + report_.decodeErrors();
    if (endsPartWay_) {
        ++errors_;
        shown += QStringLiteral("The file ends part way through a packet: the recording was cut off.\n");
    }
    // A file ffmpeg could not read to its end: each of its errors counts.
    if (exitCode != 0 && !stop_)
        errors_ = std::max({errors_, errorLines_, 1});
    if (!shown.isEmpty())
        emit output(shown);
    emit finished(stop_);
}

} // namespace kestrova
