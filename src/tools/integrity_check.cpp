#include "tools/integrity_check.h"

#include "engine/output_length.h"
#include "engine/stream_lengths.h"
#include "engine/transport_stream.h"
#include "platform/process_runner.h"

#include <QRegularExpression>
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
    const QString run = levelRank(level) > levelRank(u"verbose") ? level : QStringLiteral("verbose");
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

std::optional<DecodedSound> decodedSound(const QString& line)
{
    static const QRegularExpression stats(
        QStringLiteral("^\\s*Input stream #(\\d+):(\\d+) \\(audio\\): .* frames decoded \\((\\d+) samples\\)"));
    const QRegularExpressionMatch m = stats.match(engine::withoutLevelTag(line));
    if (!m.hasMatch() || m.captured(1).toInt() != 0)
        return std::nullopt;
    return DecodedSound{m.captured(2).toInt(), m.captured(3).toLongLong()};
}

QString soundShortFact(int stream, double decoded, double counted)
{
    return QStringLiteral("The sound of stream #0:%1 decodes to %2 s of the %3 s its file counts.")
        .arg(stream)
        .arg(QString::number(decoded, 'f', 1), QString::number(counted, 'f', 1));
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
    decoded_.clear();
    const std::optional<engine::TransportStreamFacts> ts = engine::readTransportStream(source, false);
    endsPartWay_ = ts && ts->endsPartWay;
    counts_ = engine::readStreamCounts(source);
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
    if (const std::optional<integrity::DecodedSound> sound = integrity::decodedSound(line))
        decoded_.push_back(*sound);
    // The report reads what a job's encode prints (ffmpeg's "info" level
    // and above), so that both count the same.
    if (!integrity::shownAtLevel(line, QStringLiteral("info")))
        return;
    const QString message = engine::withoutLevelTag(line);
    report_.noteLine(message, kinds_.next(message));
    errorLines_ += integrity::errorCount(line);
}

QString IntegrityCheck::soundFacts()
{
    // Sound that decodes to less than its file counts (a FLAC whose noise
    // the decoder skipped without a word) is lost as surely as sound a
    // decoder gave up with one.
    QString facts;
    const std::vector<std::optional<engine::ContainerStream>> counted =
        engine::reportedStreams(report_.sourceStreams(), counts_);
    for (const integrity::DecodedSound& sound : decoded_) {
        const size_t i = size_t(sound.stream);
        if (i >= counted.size() || !counted[i] || !counted[i]->counted)
            continue;
        const int rate = report_.sourceStreams()[i].sampleRate;
        if (rate <= 0)
            continue;
        const double decoded = double(sound.samples) / double(rate);
        if (!engine::fallsShort(decoded, *counted[i]->counted))
            continue;
        ++errors_;
        facts += integrity::soundShortFact(sound.stream, decoded, *counted[i]->counted) + QLatin1Char('\n');
    }
    return facts;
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
    if (!stop_)
        shown += soundFacts();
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
