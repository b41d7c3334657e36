/*
 * Turns slider positions, time texts and frame numbers into ffmpeg seeks, and grabs the pictures
 * at them. The argument builders put showinfo in front of their scaling, and its output tells
 * firstDecodedPictureSeconds() where decoding began. furtherBack() compares that with the marker
 * and says whether to try again from earlier. MarkerPictureGrab drives this loop: remove the old
 * target, run ffmpeg, judge the output, then run again or load the picture.
 */
#include "tools/trim_frames.h"

#include "batch/time_helpers.h"
#include "ffmpeg/ffmpeg_args.h"
#include "platform/path_look.h"
#include "platform/process_runner.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace kestrova {

namespace {

// A time that came back from a point is off by far less than this.
constexpr double kTimeSlack = 1e-6;

double frameRate(const QString& videoFps)
{
    const double rate = leadingNumber(videoFps);
    return rate < 1 ? 1000.0 : rate;
}

} // namespace

double pointOfSeconds(double seconds, double totalSeconds, qint64 trackWidth)
{
    // Written as a negation so that a duration that is not a number also ends here, before the
    // division.
    if (!(totalSeconds > 0) || trackWidth <= 0)
        return 0;
    return seconds / totalSeconds * 100 * double(trackWidth) / 100;
}

double secondsOfPoint(double point, qint64 trackWidth, double totalSeconds)
{
    if (!(totalSeconds > 0) || trackWidth <= 0)
        return 0;
    return point / double(trackWidth) * 100 * totalSeconds / 100;
}

qint64 wholeSecondsOf(double seconds)
{
    // 28.999999999999996 plus the slack passes 29 and is cut to 29, while 28.9 still gives 28.
    return clampedInteger(seconds + kTimeSlack);
}

double playTimeSeconds(const QString& playTime)
{
    const QStringList pieces = playTime.split(QLatin1Char(':'));
    // With fewer than three parts the text is read as whole seconds, and a fraction is lost.
    if (pieces.size() < 3)
        return double(timeTextWholeSeconds(playTime));
    // "01:02:03.50" gives 3600 + 120 + 3.5 = 3723.5.
    return leadingNumber(pieces.at(0)) * 3600 + leadingNumber(pieces.at(1)) * 60
        + leadingNumber(playTime.section(QLatin1Char(':'), 2));
}

qint64 maxFramesForRate(const QString& videoFps)
{
    const double rate = leadingNumber(videoFps);
    // The cut after adding a half does the rounding: "23.976" gives 24.476, then 24, and 23 is the
    // highest frame.
    return clampedInteger((100 * rate + 50) / 100) - 1;
}

QString previewFrameFraction(const QString& frameText, const QString& videoFps)
{
    const double value = leadingNumber(frameText);
    if (!(value > 0))
        return QStringLiteral(".00");
    const double frame = std::trunc(value);
    const double x = RoundToDecimals(1.0 / frameRate(videoFps) * frame, 1000);
    // This format drops trailing zeros, so a whole number has no dot and ends as ".00". What
    // stands before the dot is dropped, as the caller adds the fraction to its own whole seconds.
    const QString text = QString::number(x, 'g', 15);
    const qsizetype dot = text.indexOf(QLatin1Char('.'));
    if (dot < 0)
        return QStringLiteral(".00");
    const QString fraction = text.mid(dot);
    const double n = leadingNumber(QLatin1Char('0') + fraction);
    return n < 0 || n > 1000 ? QStringLiteral(".00") : fraction;
}

QString trimStartSeek(const QString& start, const QString& startFrame, const QString& videoFps)
{
    return SecondsToHMS(double(timeTextWholeSeconds(start))) + previewFrameFraction(startFrame, videoFps);
}

QString trimEndSeek(const QString& start, const QString& length, const QString& stopFrame, const QString& videoFps,
                    const QString& playTime)
{
    // Start 00:01:00, length 00:00:30 and stop frame 12 at 25 give 90 and ".48", so "90.48".
    const qint64 seconds = clampedAdd(timeTextWholeSeconds(start), timeTextWholeSeconds(length));
    const QString fraction = previewFrameFraction(stopFrame, videoFps);
    const double seek = double(seconds) + leadingNumber(QLatin1Char('0') + fraction);
    const double rate = leadingNumber(videoFps);
    // An unknown rate counts as 25 here, not as the 1000 of frameRate(), so that the distance kept
    // from the end is 0.04 s and not a mere 0.001 s.
    const double frame = 1.0 / (rate < 1 ? 25.0 : rate);
    const double last = playTimeSeconds(playTime) - frame;
    // Rounded down, so the text never lies past the last frame: 90 s at 24 fps gives 89.95833 and
    // "89.958". An unknown play time makes `last` negative and leaves the seek as it is.
    if (last > 0 && seek > last)
        return QString::number(std::floor(last * 1000) / 1000, 'f', 3);
    return QString::number(seconds) + fraction;
}

namespace {

// The seek of a grab `back` seconds before `seek` and the decode from there
// to it, in front of the picture's own options; showinfo first names each
// picture decoded (the first is where the decode began).
QStringList soughtBack(const QString& seek, double back, QString* inputSeek)
{
    QStringList options;
    const double marker = seekSeconds(seek);
    // Marker 90 with back 2 seeks the input to "88.000" and skips 2.000 s of decoded pictures.
    // Marker 5 with back 8 starts at 0 and skips 5.000 s. With back 0 the seek text goes through
    // unchanged.
    if (back > 0 && marker > 0) {
        const double from = std::max(0.0, marker - back);
        *inputSeek = QString::number(from, 'f', 3);
        options << QStringLiteral("-ss") << QString::number(marker - from, 'f', 3);
    } else {
        *inputSeek = seek;
    }
    return options;
}

} // namespace

double seekSeconds(const QString& seek)
{
    return seek.contains(QLatin1Char(':')) ? playTimeSeconds(seek) : leadingNumber(seek);
}

QStringList trimFrameArguments(const QString& seek, const QString& source, const QString& target, double back)
{
    // showinfo stands first to report the pictures as decoded. The first scale makes the pixels
    // square, and -2 keeps the width even and in proportion.
    const QString filters = QStringLiteral("showinfo,scale=iw*sar:ih,scale=-2:") + QString::number(TrimFrameHeight);
    QString inputSeek;
    QStringList options = soughtBack(seek, back, &inputSeek);
    options << QStringLiteral("-r") << QStringLiteral("1") << QStringLiteral("-vf") << filters;
    return ffmpeg::frameGrabArguments(inputSeek, source, options, {QStringLiteral("-an")}, target);
}

std::optional<double> firstDecodedPictureSeconds(const QString& output)
{
    // Matches picture 0 alone: "] n:   0 pts:  45 pts_time:1.5" gives 1.5. A picture without a
    // time does not match and counts as none decoded.
    static const QRegularExpression picture(QStringLiteral("\\] n: *0 pts: *-?\\d+ pts_time:(-?[0-9.]+)"));
    const QRegularExpressionMatch m = picture.match(output);
    if (!m.hasMatch())
        return std::nullopt;
    bool ok = false;
    const double seconds = m.captured(1).toDouble(&ok);
    return ok ? std::optional<double>(seconds) : std::nullopt;
}

std::optional<double> furtherBack(double marker, double back, const std::optional<double>& first)
{
    // The seek landed where the decode reached the marker from a key frame
    // at or before it: the picture is the marker's.
    const double from = std::max(0.0, marker - back);
    const double upTo = marker - from;
    // The millisecond of slack covers seeks being written with three decimals.
    if (first && *first <= upTo + 1e-3)
        return std::nullopt;
    // The grab already began at the start of the source, which also guarantees that the retries
    // end.
    if (from <= 0)
        return std::nullopt;
    // The steps grow 0, 2, 8, 32, 128, so a far key frame is reached in few runs.
    return back <= 0 ? 2.0 : back * 4;
}

MarkerPictureGrab::MarkerPictureGrab(QString program, double marker, Arguments arguments, QString target, int timeoutMs,
                                     std::function<void(const QImage& picture)> done, double firstBack)
    : m_program(std::move(program)), m_marker(marker), m_arguments(std::move(arguments)), m_target(std::move(target)),
      m_timeoutMs(timeoutMs), m_done(std::move(done))
{
    run(std::max(0.0, firstBack));
}

MarkerPictureGrab::~MarkerPictureGrab() = default;

void MarkerPictureGrab::run(double back)
{
    ++m_runs;
    m_back = back;
    // No picture of an attempt before may stand in for this one's.
    const QString target = m_target;
    // The removal holds a copy of the path and not `this`, because it runs beside the window and
    // the grab may be gone by then. ffmpeg starts after it, or the new picture could be the one
    // removed.
    platform::workBeside(
        this, {target}, [target] { QFile::remove(target); }, [this, back] { launch(back); });
}

void MarkerPictureGrab::launch(double back)
{
    m_run = std::make_unique<platform::AsyncRun>(
        m_program, m_arguments(back), platform::RunLimit::processorTime(m_timeoutMs),
        [this, back](const platform::RunResult& result) {
            // A run that failed (a source that cannot be read) is not tried
            // again from further back.
            const bool ran = !result.timedOut && !result.crashed && result.exitCode == 0;
            // The decision rests on the showinfo lines in this run's output, so `arguments` must
            // build a command that contains that filter.
            const std::optional<double> next =
                ran ? furtherBack(m_marker, back, firstDecodedPictureSeconds(result.output)) : std::nullopt;
            // The run's object goes after its own call has returned.
            if (m_run)
                m_run.release()->deleteLater();
            // m_run is empty again at this point, ready for launch() to store the next run.
            if (next) {
                run(*next);
                return;
            }
            const QString target = m_target;
            platform::valueBeside<QImage>(
                this, {target},
                [target] {
                    QImage picture;
                    // A missing file has size 0 too, so both cases leave the picture null. The
                    // picture is loaded into memory before the file is removed.
                    if (QFileInfo(target).size() > 0)
                        picture.load(target);
                    QFile::remove(target);
                    return picture;
                },
                [this](const QImage& picture) {
                    if (m_done)
                        m_done(picture);
                });
        });
}

qint64 stripStep(const QString& playTime)
{
    // Whole division: 95 seconds give a step of 9, and a play time under 10 seconds gives 0.
    return timeTextWholeSeconds(playTime) / StripFrames;
}

QStringList stripFrameArguments(qint64 seconds, const QString& source, const QString& target, double back)
{
    // Stretches the picture to the cell's size whatever its proportions.
    const QString filters = QStringLiteral("showinfo,scale=120:80");
    QString inputSeek;
    QStringList options = soughtBack(QString::number(seconds), back, &inputSeek);
    options << QStringLiteral("-vf") << filters;
    return ffmpeg::frameGrabArguments(inputSeek, source, options, {QStringLiteral("-an")}, target);
}

QStringList previewThumbnailArguments(const QString& startHMS, const QString& source, const QString& target)
{
    // There is no showinfo here, so this grab cannot be judged by furtherBack().
    return ffmpeg::frameGrabArguments(startHMS, source,
                                      {QStringLiteral("-s"), QStringLiteral("100x60"), QStringLiteral("-r"),
                                       QStringLiteral("1"), QStringLiteral("-an")},
                                      {}, target);
}

} // namespace kestrova
