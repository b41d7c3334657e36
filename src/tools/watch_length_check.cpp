/*
 * Runs ffmpeg over a file as a stream copy to the null output and judges from its console text
 * whether the data lasts as long as the header states. startLengthCheck launches the run and
 * returns its owner; when it ends, readLengthCheck turns the captured output into a LengthReading
 * for the callback. Doubt counts in the file's favour: a run that did not start or timed out
 * yields the default reading.
 */
#include "tools/watch_length_check.h"

#include "batch/time_helpers.h"
#include "ffmpeg/console_lines.h"
#include "ffmpeg/ffmpeg_args.h"
#include "media/probe_parsers.h"
#include "media/probe_run.h"
#include "prefs/ffmpeg_capabilities.h"

#include <QLocale>

#include <algorithm>

namespace kestrova {

namespace {

// A full read may take a while on a large file; past this the file is
// taken as whole.
constexpr int LengthCheckTimeoutMs = 120000;
// The stream copy ends a frame or so before the stated duration; a file is
// short only past this margin (seconds, and a share of the duration).
constexpr double ShortMarginSeconds = 0.5;
// The larger margin applies: a 4 s file may end 0.5 s early, a 60 s file 3 s. The two meet at 10
// s.
constexpr double ShortMarginShare = 0.05;

// ffmpeg's own messages for data that ends before its file says it should.
constexpr const char* EndsEarlyMessages[] = {"partial file", "File ended prematurely", "PES packet size mismatch"};

QString seconds(double value)
{
    return QLocale::c().toString(value, 'f', 2) + QStringLiteral(" s");
}

} // namespace

// The "?" in each map lets a file without video or without audio through, where ffmpeg would
// otherwise fail. Copying reads the packets without decoding them.
QStringList lengthCheckArguments(const QString& path)
{
    return QStringList{QStringLiteral("-hide_banner"), QStringLiteral("-nostdin")}
    + ffmpeg::inputArguments(ffmpeg::pathArgument(path))
        + QStringList{QStringLiteral("-map"), QStringLiteral("0:v?"), QStringLiteral("-map"),
                      QStringLiteral("0:a?"), QStringLiteral("-c"),   QStringLiteral("copy"),
                      QStringLiteral("-f"),   QStringLiteral("null"), QStringLiteral("-")};
}

LengthReading readLengthCheck(const platform::RunResult& run, const QString& path)
{
    LengthReading reading;
    if (!run.started || run.timedOut)
        return reading;
    const QString text = readProbeOutput(run.output, path).text;
    ffmpeg::ConsoleReader reader;
    double stated = -1;
    double reached = -1;
    QString endsEarly;
    const auto onLine = [&](const QString& line, const ffmpeg::ConsoleLine& kind) {
        // Only the first usable input duration counts. One without a colon, such as "N/A", leaves
        // stated at -1, and neither test below can then report a short file.
        if (kind.kind == ffmpeg::ConsoleLineKind::Report && kind.input && stated < 0) {
            const QString duration = GetDuration(line);
            if (duration.contains(QLatin1Char(':')))
                stated = timeTextSeconds(duration);
        } else if (kind.kind == ffmpeg::ConsoleLineKind::Status) {
            const qsizetype at = line.indexOf(QStringLiteral("time="));
            if (at >= 0) {
                const QString time = line.mid(at + 5).section(QLatin1Char(' '), 0, 0);
                // Each status line overwrites the last, so reached ends as the final usable time;
                // "N/A" and negative times are passed over.
                if (time.contains(QLatin1Char(':')) && !time.startsWith(QLatin1Char('-')))
                    reached = timeTextSeconds(time);
            }
        } else if (kind.kind == ffmpeg::ConsoleLineKind::Message && endsEarly.isEmpty()) {
            for (const char* message : EndsEarlyMessages) {
                if (line.contains(QLatin1String(message), Qt::CaseInsensitive))
                    endsEarly = QLatin1String(message);
            }
        }
    };
    reader.feed(text, onLine);
    reader.finish(onLine);
    // Stated 60 and reached 56.5 leave a gap of 3.5, above the margin of 3: cut short, "read to
    // 56.50 s of 60.00 s".
    if (stated > 0 && reached >= 0 && stated - reached > std::max(ShortMarginSeconds, stated * ShortMarginShare)) {
        reading.cutShort = true;
        reading.why = QStringLiteral("read to ") + seconds(reached) + QStringLiteral(" of ") + seconds(stated);
    } else if (!endsEarly.isEmpty() && stated >= 0) {
        reading.cutShort = true;
        reading.why = endsEarly;
    }
    return reading;
}

std::unique_ptr<QObject> startLengthCheck(const QString& path, std::function<void(const LengthReading&)> done)
{
    // With no ffmpeg, done is never called; the caller must handle the null itself.
    if (!ffmpegCapabilities().CurrentFFmpegExecutable)
        return nullptr;
    return std::make_unique<platform::AsyncRun>(
        ffmpeg::pathArgument(ffmpegCapabilities().CurrentFFmpegExecutable->path()), lengthCheckArguments(path),
        LengthCheckTimeoutMs,
        [path, done = std::move(done)](const platform::RunResult& run) { done(readLengthCheck(run, path)); });
}

} // namespace kestrova
