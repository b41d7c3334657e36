/*
 * Checks a media file by having ffmpeg decode all of it to the null output, counting the errors it
 * prints and comparing the decoded lengths with those the file states. Two pieces of work run side
 * by side: the ffmpeg process, whose output passes through read and readLine into the report, and
 * a background read of the file's headers. Whichever finishes last leads to conclude, which needs
 * both results. There the error total is made up, the closing facts are emitted as output, and
 * finished is sent. The flags running_, runEnded_ and stop_ keep a check from being started, ended
 * or concluded twice.
 */
#include "tools/integrity_check.h"

#include "check/output_length.h"
#include "check/stream_lengths.h"
#include "check/transport_stream.h"
#include "ffmpeg/ffmpeg_args.h"
#include "platform/process_runner.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QTimer>
#include <QtConcurrent>

namespace kestrova {

namespace integrity {

// The row indexes the table directly; a row outside 0 to 4, such as the -1 of a list without a
// selection, falls back to "warning".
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
    // Lines without a level tag are shown whatever the level. At "warning" (rank 4) an "[error]"
    // line (3) passes and an "[info]" line (5) does not.
    const QStringView tag = levelTagOf(line);
    return tag.isEmpty() || levelRank(tag) <= levelRank(level);
}

QStringList arguments(const QString& level, const QString& source)
{
    // ffmpeg runs at "verbose" even when the user chose "error", because the report also reads
    // verbose lines; shownAtLevel then cuts the display down to the chosen level. "debug" ranks
    // beyond verbose and is passed on as it is.
    const QString run = levelRank(level) > levelRank(u"verbose") ? level : QStringLiteral("verbose");
    // The "level+" prefix makes ffmpeg print the level tags that the filtering and the error count
    // rely on.
    return QStringList{QStringLiteral("-v"), QStringLiteral("level+") + run} + ffmpeg::inputArguments(source)
        + QStringList{QStringLiteral("-hide_banner"), QStringLiteral("-f"), QStringLiteral("null"),
                      QStringLiteral("-")};
}

int errorCount(const QString& log)
{
    int errors = 0;
    for (const QStringView line : QStringView(log).split(u'\n')) {
        const QStringView tag = levelTagOf(line);
        // Warnings do not count, and neither do lines without a tag.
        if (tag == u"error" || tag == u"fatal" || tag == u"panic")
            ++errors;
    }
    return errors;
}

QString soundShortFact(int stream, double decoded, double counted)
{
    return QStringLiteral("The sound of stream #0:%1 decodes to %2 s of the %3 s its file counts.")
        .arg(stream)
        .arg(QString::number(decoded, 'f', 1), QString::number(counted, 'f', 1));
}

QString pictureShortFact(int stream, double decoded, double stated)
{
    return QStringLiteral("The picture of stream #0:%1 decodes to %2 s of the %3 s its file gives.")
        .arg(stream)
        .arg(QString::number(decoded, 'f', 1), QString::number(stated, 'f', 1));
}

QString beyondHeaderFact(double beyond, double counted)
{
    return QStringLiteral("The file holds %1 s of sound beyond the %2 s its header gives.")
        .arg(QString::number(beyond, 'f', 1), QString::number(counted, 'f', 1));
}

QString summary(const QString& source, int errors, bool stopped)
{
    if (stopped)
        return QStringLiteral("Checking of %1 cancelled by user.").arg(source);
    const QString found = errors == 0 ? QStringLiteral("No errors found.")
        : errors == 1                 ? QStringLiteral("1 error found.")
                                      : QStringLiteral("%1 errors found.").arg(errors);
    // Both texts go into one arg call, so a "%2" within the file name is not taken for the place
    // of the result.
    return QStringLiteral("Finished checking %1. %2").arg(source, found);
}

} // namespace integrity

IntegrityCheck::IntegrityCheck(QObject* parent) : QObject(parent) {}

IntegrityCheck::~IntegrityCheck()
{
    // Disconnected first, so that nothing the kill sets off calls back into an object being
    // destroyed.
    if (runner_) {
        runner_->disconnect(this);
        runner_->kill();
    }
}

void IntegrityCheck::start(const QString& ffmpeg, const QString& source, const QString& level)
{
    if (running_)
        return;
    // Everything a previous check left is reset before its successor's run begins, since one
    // object can serve several checks in turn.
    running_ = true;
    stop_ = false;
    runEnded_ = false;
    exitCode_ = 0;
    level_ = level;
    lines_.reset();
    kinds_.reset();
    errorLines_ = 0;
    errors_ = 0;
    shownAtEnd_.clear();
    const QStringList arguments = integrity::arguments(level, source);
    report_.begin(arguments, source);
    // The file's headers (a transport stream's every packet, an MP3's
    // every frame) are read beside the run.
    if (facts_) {
        // The old watcher may still have its finished signal to deliver; cut off here, it cannot
        // conclude the new check.
        facts_->disconnect(this);
        facts_->deleteLater();
    }
    facts_ = new QFutureWatcher<FileFacts>(this);
    // Connected before setFuture, so that a read finishing at once is not missed. If ffmpeg is
    // still running, nothing happens here and end concludes later.
    connect(facts_, &QFutureWatcher<FileFacts>::finished, this, [this] {
        if (runEnded_)
            conclude();
    });
    // Runs on a pool thread, so it takes a copy of the source and touches no member. A source that
    // is no regular file, such as a stream address, yields empty facts, and the comparisons in
    // conclude are skipped.
    facts_->setFuture(QtConcurrent::run([source] {
        FileFacts facts;
        if (!QFileInfo(source).isFile())
            return facts;
        facts.streams = engine::readContainerStreams(source);
        const std::optional<engine::TransportStreamFacts> ts = engine::readTransportStream(source, false);
        facts.endsPartWay = ts && ts->endsPartWay;
        return facts;
    }));
    runner_ = platform::ProcessRunner::create();
    connect(runner_.get(), &platform::ProcessRunner::outputReceived, this, &IntegrityCheck::read);
    // A crash is turned into -1, so conclude sees a nonzero exit code whatever code came with it.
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
    // A chunk can end in the middle of a line, so lines_ puts whole lines together; the unfinished
    // rest comes out of flush in end.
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
    // Comes before the level test, which drops the verbose lines this call is there for.
    report_.noteVerboseLine(line);
    // The report reads what a job's encode prints (ffmpeg's "info" level
    // and above), so that both count the same.
    if (!integrity::shownAtLevel(line, QStringLiteral("info")))
        return;
    const QString message = engine::withoutLevelTag(line);
    report_.noteLine(message, kinds_.next(message));
    // Counts on the original line, since the message has lost the tag that errorCount looks for.
    errorLines_ += integrity::errorCount(line);
}

QString IntegrityCheck::decodedFacts()
{
    // Sound that decodes to less than its file counts (a FLAC whose noise
    // the decoder skipped without a word, an Ogg file that lost pages) is
    // lost as surely as sound a decoder gave up with one; so is a picture
    // that decodes to fewer frames than its length holds at its one rate.
    QString facts;
    const FileFacts& file = facts_->result();
    const std::vector<engine::EncodeReport::Stream>& streams = report_.sourceStreams();
    const std::vector<std::optional<engine::ContainerStream>> stated = engine::reportedStreams(streams, file.streams);
    for (size_t i = 0; i < streams.size() && i < stated.size(); ++i) {
        // A stream is compared only when both sides are known: what its file states and what the
        // decoder counted. Attached pictures are left out.
        const std::optional<engine::EncodeReport::ClosingCounts> decoded = report_.readCounts(0, int(i));
        if (!stated[i] || !decoded || streams[i].attached)
            continue;
        if (streams[i].kind == engine::StreamKind::Audio && stated[i]->counted && decoded->samples
            && streams[i].sampleRate > 0) {
            // 441000 samples at 44100 per second decode to 10.0 s; fallsShort decides whether that
            // is too little against the file's own count.
            const double seconds = double(*decoded->samples) / double(streams[i].sampleRate);
            if (!engine::fallsShort(seconds, *stated[i]->counted))
                continue;
            ++errors_;
            facts += integrity::soundShortFact(int(i), seconds, *stated[i]->counted) + QLatin1Char('\n');
        } else if (streams[i].kind == engine::StreamKind::Video && stated[i]->seconds && decoded->frames
                   && streams[i].frameRate) {
            // The same comparison by frames: 240 at 24 frames per second make 10.0 s.
            const double seconds = double(*decoded->frames) / *streams[i].frameRate;
            if (!engine::fallsShort(seconds, *stated[i]->seconds))
                continue;
            ++errors_;
            facts += integrity::pictureShortFact(int(i), seconds, *stated[i]->seconds) + QLatin1Char('\n');
        }
    }
    return facts;
}

void IntegrityCheck::stop()
{
    if (!running_ || stop_)
        return;
    // Stays set until the next start; conclude reads it to leave out comparisons that a decode
    // broken off early would fail, and finished passes it on.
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
    // A run can report its end more than once, for instance a failed start followed by a finish;
    // the first report counts.
    if (!running_ || runEnded_)
        return;
    runEnded_ = true;
    exitCode_ = exitCode;
    // This is reached from the runner's own signal, so deleting it directly would destroy the
    // sender while it is still emitting; deleteLater waits for the event loop.
    if (runner_)
        runner_.release()->deleteLater();
    // A last line without a line break is still counted here. Its text is held in shownAtEnd_ and
    // comes out with the closing facts.
    for (const QString& line : lines_.flush()) {
        readLine(line);
        if (integrity::shownAtLevel(line, level_))
            shownAtEnd_ += line + QLatin1Char('\n');
    }
    // With the headers still being read, the watcher's finished signal concludes instead, and
    // finds runEnded_ set.
    if (facts_->isFinished())
        conclude();
}

void IntegrityCheck::conclude()
{
    if (!running_)
        return;
    running_ = false;
    QString shown = shownAtEnd_;
    const FileFacts& file = facts_->result();
    const engine::FileErrors errors = engine::errorsBeyondItsShape(report_, file.streams);
    std::optional<engine::ContainerStream> sound;
    // beyondHeader is reported for a file with a single stream only.
    if (file.streams && file.streams->size() == 1)
        sound = file.streams->front();
    // This assignment has to precede decodedFacts, which adds its own findings to errors_.
    errors_ = errors.read + errors.decode;
    if (!stop_)
        shown += decodedFacts();
    if (file.endsPartWay) {
        ++errors_;
        shown += QStringLiteral("The file ends part way through a packet: the recording was cut off.\n");
    }
    if (!stop_ && sound && sound->beyondHeader && sound->counted) {
        ++errors_;
        shown += integrity::beyondHeaderFact(*sound->beyondHeader, *sound->counted) + QLatin1Char('\n');
    }
    // A file ffmpeg could not read to its end: each of its errors counts.
    if (exitCode_ != 0 && !stop_)
        errors_ = std::max({errors_, errorLines_, 1});
    if (!shown.isEmpty())
        emit output(shown);
    emit finished(stop_);
}

} // namespace kestrova
