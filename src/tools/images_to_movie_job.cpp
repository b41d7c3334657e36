#include "tools/images_to_movie_job.h"

#include "records/batch_item.h"
#include "tools/save_names.h"

#include "batch/batch_list.h"
#include "cmdline/command_line_builder.h"
#include "engine/engine_text.h"
#include "prefs/preferences.h"

#include <QDir>
#include <QRegularExpression>

namespace kestrova {

namespace itm {

namespace {

// The ASCII digits that end a name.
qsizetype trailingDigitsStart(const QString& name)
{
    qsizetype p = name.size();
    while (p > 0 && name.at(p - 1) >= QLatin1Char('0') && name.at(p - 1) <= QLatin1Char('9'))
        --p;
    return p;
}

QString numberText(const QString& digits)
{
    return digits.isEmpty() ? QStringLiteral("0") : QString::number(digits.toULongLong());
}

QString forImageReader(QString text)
{
    return text.replace(QLatin1Char('%'), QLatin1String("%%"));
}

} // namespace

Sequence readSequence(const File& first, const File& last)
{
    const FileItem& a = requireObject(first, "no first image");
    const FileItem& b = requireObject(last, "no last image");
    Sequence s;
    const QString firstName = a.nameWithoutExtension();
    const QString lastName = b.nameWithoutExtension();
    const QString firstDigits = firstName.mid(trailingDigitsStart(firstName));
    s.start = numberText(firstDigits);
    const qsizetype p = trailingDigitsStart(lastName);
    const QString lastDigits = lastName.mid(p);
    s.end = numberText(lastDigits);
    const bool padded =
        (firstDigits.size() > 1 && firstDigits.startsWith(QLatin1Char('0'))) || firstDigits.size() == lastDigits.size();
    s.counterWidth = int(std::clamp<qsizetype>(padded ? firstDigits.size() : 1, 1, 20));
    const File folder = a.parent();
    s.stem = forImageReader(requireObject(folder, "no folder").path()) + QLatin1Char('/')
        + forImageReader(firstName.left(p));
    s.extension = QLatin1Char('.') + forImageReader(a.extension());
    s.pattern = s.patternWith(QStringLiteral("%%1d").arg(s.counterWidth, 2, 10, QLatin1Char('0')));
    return s;
}

qint64 frameCount(const QString& chunk)
{
    static const QRegularExpression frame(QStringLiteral("frame=\\s*(\\d+)"),
                                          QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = frame.match(chunk);
    return m.hasMatch() ? m.captured(1).toLongLong() : -1;
}

QString suggestedSaveName(const QString& sourceName)
{
    const qsizetype dot = sourceName.lastIndexOf(QLatin1Char('.'));
    return toolfiles::dialogSafeName(dot < 0 ? sourceName : sourceName.left(dot) + QLatin1String("-movie"));
}

} // namespace itm

void ImagesToMovieFFmpegEngine::imagesToMovieCode()
{
    BatchItem& item = *this->item();
    setEncodingStatus();
    item.Encoding_Progress = 0;
    item.EncodeTerminalOutput = terminalHeader(plan().encodeLine);
    QString error;
    const bool started = runEncodeLine(
        plan().encodeLine,
        [this](const QString& chunk) {
            readConsole(chunk, {});
            const qint64 frames = itm::frameCount(chunk);
            if (frames >= 0) {
                progressvalue = frames;
                this->item()->Encoding_Progress = double(frames);
            }
            this->item()->EncodeTerminalOutput += chunk;
        },
        [this](const RunOutcome& outcome) {
            this->item()->EncodeTerminalOutput += outcome.heldBack;
            const bool stopped = outcome.stopped || stopRequested();
            hasError = !stopped && encodeRunFailed(outcome);
            isReady = !stopped && !hasError;
            roadFinished();
        },
        &error);
    if (!started)
        failJob(error);
}

std::unique_ptr<FFmpegEngine> ImagesToMovieMainEngine::createWorker()
{
    return std::make_unique<ImagesToMovieFFmpegEngine>(item());
}

void ImagesToMovieMainEngine::timerActionImagesToMovie()
{
    if (hasEnded() || !ffmpeg)
        return;
    emit progress(progressMaximum, item()->Encoding_Progress);
    const bool busy = ffmpeg->isBusy();
    const bool failed = !busy && ffmpeg->hasError;
    // The listeners may release this controller.
    const auto keep = shared_from_this();
    TimerAction();
    if (!busy)
        emit jobEnded(failed);
}

StartOutcome startImagesToMovie(BatchItemPtr first, const ImagesToMovieSettings& settings)
{
    if (!BatchItems.contains(first))
        return StartOutcome::Refused;
    if (prefs().PrefSCloseSettingsWindowWhenConverting)
        cmdlineHost().closeSettingsWindows();
    const StartOutcome prepared = prepareItemLines(first, BuildRequest(settings));
    if (prepared != StartOutcome::Queued || !BatchItems.contains(first))
        return prepared == StartOutcome::Queued ? StartOutcome::Refused : prepared;
    auto job = std::make_shared<ImagesToMovieMainEngine>(first);
    job->progressMaximum = qint64(std::trunc(settings.endText.toDouble()));
    first->Engine = job;
    job->imagesToMovie = true;
    job->Initialize();
    return StartOutcome::Queued;
}

} // namespace kestrova
