/*
 * Turns the names of two image files into a numbered input pattern, looks for gaps in that
 * sequence on disk, and runs the ffmpeg job that encodes it. A start has two stages:
 * lookAtMovieImages works out a refusal text or an empty string, and startImagesToMovie takes that
 * text and either reports it or has the command line prepared and the job queued. Once the job
 * runs, the ffmpeg engine reads frame counts from the console into the item's Encoding_Progress.
 * The main engine's timer action passes that value on, with the last image number as its maximum,
 * and announces the end.
 */
#include "tools/images_to_movie_job.h"

#include "records/batch_item.h"
#include "tools/save_names.h"

#include "batch/batch_list.h"
#include "cmdline/command_line_builder.h"
#include "engine/batch_scheduler.h"
#include "engine/engine_text.h"
#include "platform/path_look.h"
#include "prefs/preferences.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace kestrova {

namespace itm {

namespace {

// The ASCII digits that end a name.
qsizetype trailingDigitsStart(const QString& name)
{
    // Walks back from the end, so a name without final digits gives its own size and mid() from
    // there is empty; "frame-007" gives 6. The range test keeps to ASCII, where QChar::isDigit
    // would also accept the digits of other scripts.
    qsizetype p = name.size();
    while (p > 0 && name.at(p - 1) >= QLatin1Char('0') && name.at(p - 1) <= QLatin1Char('9'))
        --p;
    return p;
}

// Going through a number drops leading zeros: "0007" becomes "7". Digits too large for 64 bits
// make toULongLong return 0, so they read as "0", as a name without digits does.
QString numberText(const QString& digits)
{
    return digits.isEmpty() ? QStringLiteral("0") : QString::number(digits.toULongLong());
}

// Needed for each part taken from a path, since a bare "%" in a folder such as "50% done" would be
// read as the start of a counter. imageFileFor undoes the doubling.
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
    // Names ending in 08 and 12 have equally long digits, so the width is 2 and image 9 is looked
    // for as "09".
    const bool padded =
        (firstDigits.size() > 1 && firstDigits.startsWith(QLatin1Char('0'))) || firstDigits.size() == lastDigits.size();
    // The lower bound matters for names without digits: both sizes are 0 and count as equal, and
    // the width becomes 1 rather than 0.
    s.counterWidth = int(std::clamp<qsizetype>(padded ? firstDigits.size() : 1, 1, 20));
    const File folder = a.parent();
    s.stem = forImageReader(requireObject(folder, "no folder").path()) + QLatin1Char('/')
        + forImageReader(firstName.left(p));
    s.extension = QLatin1Char('.') + forImageReader(a.extension());
    // Only "%1" is a place marker here; the "%" before it stays in the result. A width of 5 is
    // written with two digits as "05", which gives "%05d".
    s.pattern = s.patternWith(QStringLiteral("%%1d").arg(s.counterWidth, 2, 10, QLatin1Char('0')));
    return s;
}

// Expands the pattern as the reader would: "a%%b%03d.png" with 7 gives "a%b007.png". A second
// counter, or a "%" that starts neither "%%" nor a counter, gives an empty string, which
// missingImages takes as a pattern it cannot check.
QString imageFileFor(const QString& pattern, qint64 number)
{
    static const QRegularExpression counter(QStringLiteral("%(0?)(\\d*)d"));
    QString name;
    bool counted = false;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        if (pattern.at(i) != QLatin1Char('%')) {
            name += pattern.at(i);
            continue;
        }
        if (i + 1 < pattern.size() && pattern.at(i + 1) == QLatin1Char('%')) {
            name += QLatin1Char('%');
            ++i;
            continue;
        }
        // The match is anchored at i, so a counter further along is not taken for this "%".
        const QRegularExpressionMatch m =
            counter.match(pattern, i, QRegularExpression::NormalMatch, QRegularExpression::AnchorAtOffsetMatchOption);
        if (!m.hasMatch() || counted)
            return {};
        const int width = m.captured(2).isEmpty() ? 1 : m.captured(2).toInt();
        name +=
            QStringLiteral("%1").arg(number, width, 10, m.captured(1).isEmpty() ? QLatin1Char(' ') : QLatin1Char('0'));
        counted = true;
        // Stops on the counter's last character, because the loop's own step moves past it.
        i = m.capturedEnd(0) - 1;
    }
    return counted ? name : QString();
}

QList<qint64> missingImages(const QString& pattern, qint64 start, qint64 end, int limit)
{
    QList<qint64> missing;
    // An empty list also stands for "not checked": a reversed range, one spanning more than a
    // million numbers, or a pattern without a usable counter.
    if (end < start || end - start > 1000000 || imageFileFor(pattern, start).isEmpty())
        return missing;
    // The reader looks for the first image from the start number on, and
    // the sequence ends with its last image: only the numbers between
    // them cut the movie short.
    std::optional<qint64> first;
    std::optional<qint64> last;
    std::vector<qint64> absent;
    // With images 2, 3 and 5 there and a range of 1 to 6, 1 is passed over because no image was
    // found yet, while 4 and 6 are noted as absent.
    for (qint64 n = start; n <= end; ++n) {
        if (QFileInfo::exists(imageFileFor(pattern, n))) {
            if (!first)
                first = n;
            last = n;
        } else if (first) {
            absent.push_back(n);
        }
    }
    // Numbers after the last image are dropped here: in the example 6 goes and 4 stays. When no
    // image exists, absent is empty, so the unset `last` is never read.
    for (const qint64 n : absent) {
        if (n < *last && missing.size() < limit)
            missing << n;
    }
    return missing;
}

QString missingImagesText(const QList<qint64>& missing, qint64 first, qint64 end)
{
    QStringList numbers;
    for (const qint64 n : missing)
        numbers << QString::number(n);
    // The movie stops just before the first gap: with first 2 and 4 missing it holds images 2 to
    // 3, and with 3 missing it holds image 2 only.
    const qint64 gap = missing.isEmpty() ? end + 1 : missing.front();
    const QString held = gap - 1 == first
        ? QStringLiteral("the movie would hold image %1 only").arg(first)
        : QStringLiteral("the movie would hold images %1 to %2 only").arg(first).arg(gap - 1);
    return QStringLiteral("The sequence from %1 to %2 has no image numbered %3: ffmpeg reads the images up to the "
                          "first missing number, and %4. Fill in the missing numbers or number the images again, "
                          "or set the end image before the first gap.")
        .arg(first)
        .arg(end)
        .arg(numbers.join(QStringLiteral(", ")) + (missing.size() >= 20 ? QStringLiteral(" and more") : QString()),
             held);
}

qint64 frameCount(const QString& chunk)
{
    static const QRegularExpression frame(QStringLiteral("frame=\\s*(\\d+)"),
                                          QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = frame.match(chunk);
    // The count is the first one in the chunk. Zero is a real count, so -1 marks a chunk without
    // one and the caller keeps its earlier progress.
    return m.hasMatch() ? m.captured(1).toLongLong() : -1;
}

QString suggestedSaveName(const QString& sourceName)
{
    const qsizetype dot = sourceName.lastIndexOf(QLatin1Char('.'));
    return toolfiles::dialogSafeName(dot < 0 ? sourceName : sourceName.left(dot) + QLatin1String("-movie"));
}

} // namespace itm

void ImagesToMovieFFmpegEngine::imageSequenceCode()
{
    // This reference serves the setup alone; the callbacks run later and ask for item() again.
    BatchItem& item = *this->item();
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
            // A stop takes precedence over a failed outcome: a stopped run sets neither hasError
            // nor isReady, so it is not reported as an ffmpeg error.
            const bool stopped = outcome.stopped || stopRequested();
            hasError = !stopped && encodeRunFailed(outcome);
            isReady = !stopped && !hasError;
            kindWorkFinished();
        },
        &error);
    if (!started)
        failJob(error);
}

void ImagesToMovieMainEngine::timerActionImagesToMovie()
{
    if (hasEnded() || !ffmpeg)
        return;
    emit progress(job().as<jobs::ImagesToMovie>()->lastImage, item()->Encoding_Progress);
    // Both states are read before TimerAction, so the end is announced from what held when this
    // tick began.
    const bool busy = ffmpeg->isBusy();
    const bool failed = !busy && ffmpeg->hasError;
    // The listeners may release this controller.
    const auto keep = shared_from_this();
    TimerAction();
    if (!busy)
        emit jobEnded(failed);
}

void lookAtMovieImages(QObject* context, const ImagesToMovieSettings& settings,
                       const std::function<void(const QString& imagesRefusal)>& then)
{
    // A looped movie reads one image, so there is no sequence to check and the answer comes within
    // this call.
    if (settings.loop) {
        then(QString());
        return;
    }
    // Fractions are cut off, "10.7" giving 10, and text that is no number gives 0.
    const qint64 start = qint64(std::trunc(settings.startText.toDouble()));
    const qint64 end = qint64(std::trunc(settings.endText.toDouble()));
    const QString pattern = settings.inputPattern;
    // Shared by both answers below: whichever comes first sets it, and the other then finds it
    // set, so `then` is called once.
    auto told = std::make_shared<bool>(false);
    platform::valueBeside<QString>(
        context, {itm::imageFileFor(pattern, start)},
        [pattern, start, end] {
            const QList<qint64> missing = itm::missingImages(pattern, start, end);
            if (missing.isEmpty())
                return QString();
            // missingImages passes over absent numbers before the first image, so that image is
            // searched for again. The first gap bounds the search.
            qint64 first = start; // the first image there
            while (first < missing.front() && !QFileInfo::exists(itm::imageFileFor(pattern, first)))
                ++first;
            return itm::missingImagesText(missing, first, end);
        },
        [then, told](const QString& refusal) {
            if (!std::exchange(*told, true))
                then(refusal);
        },
        [then, told, pattern](const QString& heldOn) {
            if (!std::exchange(*told, true))
                then(platform::notAnsweringText(heldOn.isEmpty() ? pattern : heldOn));
        });
}

void startImagesToMovie(const StartRequest& request, const ImagesToMovieSettings& settings,
                        const QString& imagesRefusal, const std::function<void(StartOutcome)>& answered,
                        SettingsLend lend)
{
    const BatchItemPtr& first = request.item;
    if (!BatchItems.contains(first)) {
        answered(StartOutcome::Refused);
        return;
    }
    if (prefs().PrefSCloseSettingsWindowWhenConverting)
        cmdlineHost().closeSettingsWindows();
    // The images were looked for beside the window; a gap, or a folder
    // that did not answer, is told as it is known, and nothing starts.
    if (!imagesRefusal.isEmpty()) {
        cmdlineHost().showMessage(QStringLiteral("The encoding could not be started."), imagesRefusal);
        answered(StartOutcome::Refused);
        return;
    }
    const qint64 lastImage = qint64(std::trunc(settings.endText.toDouble()));
    // Checks the batch again, because the item can have been removed while its line was being
    // prepared. The last image number goes with the job as the progress maximum.
    const auto queue = [lastImage](const BatchItemPtr& item) {
        if (!BatchItems.contains(item))
            return false;
        batchScheduler().queue(Job{item, item->plan, jobs::ImagesToMovie{lastImage}});
        return true;
    };
    if (!prepareItemLines(request, BuildRequest(settings), answered, std::move(lend), {}, queue))
        answered(StartOutcome::Refused);
}

} // namespace kestrova
