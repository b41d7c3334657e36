/*
 * Extracts numbered still images from a movie with ffmpeg. A start checks the item and the
 * choices, builds the options, picks an output name whose image stem is free and queues a job with
 * the finished line. Once the job runs, the controller creates a worker, which looks at the source
 * and then starts the process. The controller learns of the end by polling the worker on a timer,
 * not by a signal. It tells the scheduler first, and after a good run it counts the images before
 * it reports the job finished.
 */
#include "tools/movie_to_images_job.h"

#include "batch/batch_list.h"
#include "batch/time_helpers.h"
#include "cmdline/common/text_rules.h"
#include "engine/batch_scheduler.h"
#include "engine/engine_host.h"
#include "engine/engine_text.h"
#include "platform/command_text.h"
#include "platform/path_look.h"
#include "platform/process_runner.h"
#include "prefs/ffmpeg_capabilities.h"
#include "prefs/preferences.h"
#include "records/batch_item.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace kestrova {

// The length of the running extraction in whole seconds: the worker's start sets it, its progress
// reading is limited by it, and the controller sends it out as the total.
qint64 movieToImagesTotalSeconds = 0;

namespace mti {

namespace {

// The number a text begins with, 0 when none.
double leadingNumber(const QString& text)
{
    // The match is anchored at the front and ignores what follows the number, so "12.5 fps" gives
    // 12.5.
    static const QRegularExpression number(QStringLiteral("^\\s*([-+]?\\d+(?:\\.\\d+)?)"));
    const QRegularExpressionMatch m = number.match(text);
    return m.hasMatch() ? m.captured(1).toDouble() : 0;
}

bool isWholeNumber(const QString& text)
{
    // A sign, a decimal point or an empty text fails here, which also keeps other options out of
    // the fields written into the command line.
    static const QRegularExpression digits(QStringLiteral("^\\d+$"));
    return digits.match(text.trimmed()).hasMatch();
}

} // namespace

// The order is fixed: a row's index selects the pixel format options in extractionOptions, and the
// first four letters of its text become the file extension.
QStringList formatRows()
{
    return {QStringLiteral("PNG"),
            QStringLiteral("JPG"),
            QStringLiteral("BMP"),
            QStringLiteral("TIFF"),
            QStringLiteral("TIFF 16bit"),
            QStringLiteral("TIFF Uncompressed"),
            QStringLiteral("DPX"),
            QStringLiteral("SGI"),
            QStringLiteral("TGA 8bpp 24bit"),
            QStringLiteral("TGA Alpha Channel "),
            QStringLiteral("TGA 8bpp 24bit (without RLE encoding)"),
            QStringLiteral("TGA Alpha Channel  (without RLE encoding)")};
}

// An empty result means refusal, with the reason in error. A good result is never empty, since it
// ends with the output options, and it begins and ends with a space so that it can stand between
// the input and the output path.
QString extractionOptions(const Choices& c, QString* error)
{
    QString options;
    if (c.resolutionRow != 0) {
        // The size fields are written into the line: numbers only.
        if (!isWholeNumber(c.width) || !isWholeNumber(c.height)) {
            *error = QStringLiteral("The image size must be two whole numbers (width and height).");
            return {};
        }
        options += QLatin1String(" -s ") + c.width.trimmed() + QLatin1Char('x') + c.height.trimmed();
    }
    // Only frame choice 0 may go without a count; an empty count with any other choice is refused
    // below.
    const QString count = c.count.trimmed();
    if (c.framesRow == 0 && count.isEmpty()) {
        options += QLatin1String(" -vsync 1");
    } else {
        const double n = leadingNumber(count);
        if (!isWholeNumber(count) || n < 1) {
            *error = QStringLiteral("The frame choice needs a whole number of at least 1.");
            return {};
        }
        // The rate is one frame in n seconds, with a point as decimal sign whatever the locale: a
        // count of 25 gives 0.04, and 3 gives 0.333333333333.
        const QString r = QString::number(1.0 / n, 'g', 12);
        // A count of 5 keeps the frames 0, 5, 10 and so on. The comma is escaped because a bare
        // one would end the filter, and -vsync 0 keeps ffmpeg from filling the gaps with repeated
        // frames.
        if (c.framesRow == 0)
            options += QLatin1String(" -vsync 0 -vf \"select=not(mod(n\\,") + count + QLatin1String("))\"");
        else if (c.framesRow == 1)
            options += QLatin1String(" -vsync 0 -r ") + r + QLatin1String(" -vframes ") + count + QLatin1Char(' ');
        else
            options += QLatin1String(" -vsync 1 -r ") + r + QLatin1Char(' ');
    }
    // One entry for each row of formatRows, in the same order: row 4, "TIFF 16bit", takes rgb48.
    // An empty entry leaves the pixel format to ffmpeg.
    static const char* const formats[] = {"", "", "", " -pix_fmt rgb24 ", " -pix_fmt rgb48 ",
                                          " -compression_algo raw -pix_fmt rgb24 ", "", "", " -pix_fmt bgr24  ",
                                          " -pix_fmt bgra  ",
                                          // ffmpeg's TGA encoder writes uncompressed with -rle 0.
                                          " -pix_fmt bgr24 -rle 0 ", " -pix_fmt bgra -rle 0 "};
    if (c.formatRow >= 0 && c.formatRow < 12)
        options += QLatin1String(formats[c.formatRow]);
    // With -y ffmpeg does not stop to ask about a file that exists; what may be overwritten is
    // settled earlier, when the name is picked.
    options += QLatin1String(" -f image2 -y ");
    return options;
}

// Four letters are enough to tell the formats' extensions apart: "TIFF 16bit" gives ".tiff", and
// "TGA 8bpp 24bit" is cut to "TGA " and trimmed to ".tga".
QString imageExtension(const QString& formatText)
{
    return QLatin1Char('.') + formatText.left(4).trimmed().toLower();
}

namespace {

// The images' stem of an output file: its path without its extension.
QString imageStem(const FileItem& out)
{
    // The extension is cut by its length plus the dot, so "/out/clip.mp4" becomes "/out/clip". A
    // name without a dot stays whole.
    QString stem = out.path();
    const QString ext = out.extension();
    if (!ext.isEmpty() && out.name().contains(QLatin1Char('.')))
        stem.chop(ext.size() + 1);
    return stem;
}

// The extension is part of the key, so a PNG and a JPG extraction may share a stem: their images
// never have the same names.
QString stemKey(const QString& stem, const QString& extension)
{
    return stem + QLatin1Char('\n') + extension;
}

// The stems (full paths) that the extractions queued or running are to
// write images of, each with its extension.
QSet<QString> stemsInUse()
{
    QSet<QString> stems;
    const auto add = [&stems](const Job& job) {
        if (const jobs::MovieToImages* images = job.as<jobs::MovieToImages>(); images && images->imagesFile)
            stems.insert(stemKey(imageStem(*images->imagesFile), images->extension));
    };
    // Queued jobs count as well as running ones, because their images are not on the disk yet and
    // a look at the folder would not find them.
    for (const Job& job : batchScheduler().queuedJobs())
        add(job);
    for (const std::shared_ptr<JobController>& controller : batchScheduler().runningControllers())
        if (controller)
            add(controller->job());
    return stems;
}

// The stems of the numbered images of `extension` in `folder`
// ("<stem>-<five digits or more><extension>"), each once.
QSet<QString> imageStemsIn(const QString& folder, const QString& extension)
{
    // The first group is greedy, so only the last number is cut off: "clip-12345-00001.png" has
    // the stem "clip-12345".
    QSet<QString> stems;
    const QRegularExpression numbered(QStringLiteral("^(.*)-\\d{5,}") + QRegularExpression::escape(extension)
                                      + QLatin1Char('$'));
    // Links to nothing and other kinds of files count too: an image name
    // that stands is not written over.
    for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::System | QDir::Hidden)) {
        const QRegularExpressionMatch match = numbered.match(name);
        if (match.hasMatch())
            stems.insert(match.captured(1));
    }
    return stems;
}

} // namespace

// Gathers all that the naming needs from the item, the preferences and the scheduler.
// pickImageOutputName then works from this request and the disk alone, which is what lets it run
// beside the window.
ImageNameRequest imageNameRequest(const File& source, const BatchItem& item, const QString& extension)
{
    const FileItem& src = requireObject(source, "no source");
    ImageNameRequest request;
    request.base = src.name();
    const QString sourceExtension = src.extension();
    if (!sourceExtension.isEmpty())
        request.base.remove(request.base.indexOf(QLatin1Char('.') + sourceExtension), sourceExtension.size() + 1);
    // The item's own folder gives way to the source's folder when the preference asks for that or
    // when none is set.
    File folder = item.destinationPath;
    if (prefs().PrefOutputFolderSameAsSource || !folder)
        folder = requireObject(item.sourcePath, "no source").parent();
    request.folder = requireObject(folder, "no output folder").path();
    request.fileExtension = item.EncodeFileExtension;
    request.extension = extension;
    request.overwrite = prefs().PrefOverwriteFiles;
    if (!request.overwrite)
        request.inUse = stemsInUse();
    return request;
}

// Gives the path of an output file whose stem the images take; that file itself is not written.
// The result is empty when overwriting is off and no name is free.
QString pickImageOutputName(const ImageNameRequest& request)
{
    // With overwriting on, earlier images do not block a stem and the folder is not listed, but a
    // file or link with the candidate's own name still does.
    const QSet<QString> imageStems =
        request.overwrite ? QSet<QString>() : imageStemsIn(request.folder, request.extension);
    const auto taken = [&](const QString& candidate) {
        // exists() follows a link and is false when its target is gone, so links are asked for
        // separately.
        const QFileInfo info(candidate);
        if (info.exists() || info.isSymLink())
            return true;
        if (request.overwrite)
            return false;
        // The folder's stems are bare names while those of the jobs are full paths, hence the two
        // forms compared here.
        const QString stem = imageStem(FileItem(candidate));
        return imageStems.contains(QFileInfo(stem).fileName())
            || request.inUse.contains(stemKey(stem, request.extension));
    };
    const QString folder =
        request.folder.endsWith(QLatin1Char('/')) ? request.folder : request.folder + QLatin1Char('/');
    QString candidate = folder + request.base + request.fileExtension;
    // For "clip.mp4" the names tried are "clip.mp4", then "clip_0.mp4" up to "clip_100.mp4". The
    // last one leaves the loop untested, so it is looked at once more below.
    for (int i = 0; i <= 100 && taken(candidate); ++i)
        candidate = folder + request.base + QLatin1Char('_') + QString::number(i) + request.fileExtension;
    if (!request.overwrite && taken(candidate))
        return {};
    return candidate;
}

bool stemIsInUse(const QString& path, const QString& extension)
{
    return stemsInUse().contains(stemKey(imageStem(FileItem(path)), extension));
}

// Does the whole pick on the calling thread, the listing of the folder included, and gives null
// when no name is free.
File imageOutputFile(const File& source, const BatchItem& item, const QString& extension)
{
    const QString picked = pickImageOutputName(imageNameRequest(source, item, extension));
    return picked.isEmpty() ? nullptr : makeFile(picked);
}

QString imagesArgumentLine(const File& source, const QString& options, const File& outputFile, const QString& extension)
{
    QString stem = imageStem(requireObject(outputFile, "no output file"));
    // The image muxer reads "%" as the start of a counter.
    stem.replace(QLatin1Char('%'), QLatin1String("%%"));
    // The counter is added after the doubling so that its own "%" stays single: "/out/50%" with
    // ".png" gives "/out/50%%-%05d.png".
    return cmdtext::inputArg(source) + options + cmdtext::pathArg(stem + QLatin1String("-%05d") + extension);
}

QString writtenImagesMessage(const File& outputFile, const QString& extension, const QDateTime& since)
{
    const FileItem& out = requireObject(outputFile, "no output file");
    QString stem = out.name();
    const QString ext = out.extension();
    if (!ext.isEmpty() && stem.contains(QLatin1Char('.')))
        stem.chop(ext.size() + 1);
    const QString folder = QFileInfo(out.path()).absolutePath();
    // The stem is escaped because a file name may hold characters with a meaning in a pattern,
    // such as "(" or "+".
    const QRegularExpression numbered(QLatin1Char('^') + QRegularExpression::escape(stem) + QStringLiteral("-(\\d{5,})")
                                      + QRegularExpression::escape(extension) + QLatin1Char('$'));
    // A file system keeps whole seconds at worst: a second of slack.
    const QDateTime from = since.addSecs(-1);
    // Each name is kept with its number so that the sort goes by value: as text, "100000" would
    // come before "99999" and the first and last image would be told wrongly.
    std::vector<std::pair<qint64, QString>> written;
    for (const QFileInfo& file : QDir(folder).entryInfoList(QDir::Files)) {
        const QRegularExpressionMatch match = numbered.match(file.fileName());
        if (match.hasMatch() && file.lastModified() >= from)
            written.emplace_back(match.captured(1).toLongLong(), file.fileName());
    }
    const QString where = QDir::toNativeSeparators(folder);
    if (written.empty())
        return QStringLiteral("ffmpeg wrote no images to %1.").arg(where);
    std::sort(written.begin(), written.end());
    if (written.size() == 1)
        return QStringLiteral("1 image was written to %1: %2.").arg(where, written.front().second);
    return QStringLiteral("%1 images were written to %2: %3 to %4.")
        .arg(QString::number(written.size()), where, written.front().second, written.back().second);
}

} // namespace mti

// ---- The worker -------------------------------------------------------------------

MovieToImagesFFmpegEngine::MovieToImagesFFmpegEngine(Job job, QObject* parent)
    : QObject(parent), job_(std::move(job)), item_(job_.item)
{}

MovieToImagesFFmpegEngine::~MovieToImagesFFmpegEngine()
{
    // The signals are cut before the kill, so that the end of the process cannot call back into a
    // worker that is being destroyed.
    if (runner_) {
        runner_->disconnect(this);
        runner_->kill();
    }
}

void MovieToImagesFFmpegEngine::start()
{
    BatchItem& item = *item_;
    const qint64 start = timeTextWholeSeconds(item.EncodeTrimmingStart);
    const qint64 length = timeTextWholeSeconds(item.EncodeTrimmingLength);
    const qint64 play = timeTextWholeSeconds(item.PlayTime);
    // A trimmed length wins, else what is left after the trimmed start: a movie of 120 seconds
    // started at 30 gives 90, and with a length of 10 it gives 10.
    movieToImagesTotalSeconds = length != 0 ? length : start != 0 ? play - start : play;

    const QString line = job_.plan.encodeLine;
    item.Encoding_Progress = 0;
    const QString ffmpeg =
        ffmpegCapabilities().CurrentFFmpegExecutable ? ffmpegCapabilities().CurrentFFmpegExecutable->path() : QString();
    item.EncodeTerminalOutput = platform::quoteArg(ffmpeg) + QLatin1Char(' ') + line + engine::EOL() + engine::EOL();
    // Set before the source is looked at, since the controller's timer takes a worker that is not
    // running for one that has ended.
    running_ = true;
    if (ffmpeg.isEmpty()) {
        // Queued, so that start() has returned to the controller before the end is told.
        QMetaObject::invokeMethod(
            this, [this] { finish(false, QStringLiteral("No ffmpeg executable is set up.")); }, Qt::QueuedConnection);
        return;
    }
    // A source that is no regular file since it was added is never handed
    // to ffmpeg: its open of a pipe would wait for ever. It is looked at
    // beside the window, whose thread never waits on the source's folder.
    const QString source = item.sourcePath ? item.sourcePath->path() : QString();
    platform::valueBeside<std::optional<QString>>(
        this, source.isEmpty() ? QStringList() : QStringList{source},
        [source] { return engine::sourceRefusalOf(source); },
        [this, ffmpeg, line](std::optional<QString> refused) {
            if (!running_)
                return;
            // Puts back the status text that stood before the notice of a folder that does not
            // answer, if that notice was shown.
            if (m_stageBeforeLook)
                item_->StatusText = *std::exchange(m_stageBeforeLook, std::nullopt);
            // A stop during the look found no process to end, so it takes effect here and ffmpeg
            // is not started.
            if (stopped)
                finish(false, QString());
            else if (refused)
                finish(false, *refused);
            else
                run(ffmpeg, line);
        },
        [this](const QString& heldOn) {
            if (!running_)
                return;
            // Only the first notice saves the text; a second one would otherwise save the notice
            // itself and bring it back later.
            if (!m_stageBeforeLook)
                m_stageBeforeLook = item_->StatusText;
            item_->StatusText = platform::notAnsweringText(heldOn);
            engineHost().repaintBatchList();
        });
}

void MovieToImagesFFmpegEngine::run(const QString& ffmpeg, const QString& line)
{
    runner_ = platform::ProcessRunner::create();
    connect(runner_.get(), &platform::ProcessRunner::outputReceived, this, [this](const QString& chunk) {
        item_->EncodeTerminalOutput += chunk;
        // The time runs from after "time=" to the next space, or to the end of the chunk:
        // "time=00:00:12.50 bitrate" yields the 11 characters "00:00:12.50", which count as 12
        // whole seconds.
        const qsizetype p = chunk.indexOf(QLatin1String("time="));
        if (p < 0)
            return;
        qsizetype b = chunk.indexOf(QLatin1Char(' '), p);
        if (b < 0)
            b = chunk.size();
        const qint64 current = qint64(std::trunc(timeTextSeconds(chunk.mid(p + 5, b - p - 5))));
        // Progress never goes back, and it stands still once it has reached the total. The step
        // that reaches it may go past: with a total of 90, a reading of 91 after 89 is still
        // taken.
        if (lastProgress_ <= current && lastProgress_ < movieToImagesTotalSeconds) {
            lastProgress_ = current;
            item_->Encoding_Progress = double(current);
        }
    });
    connect(runner_.get(), &platform::ProcessRunner::finished, this, [this](int exitCode, bool crashed) {
        finish(!crashed && exitCode == 0,
               crashed ? QStringLiteral("ffmpeg crashed.")
                       : QStringLiteral("ffmpeg ended with exit code %1.").arg(exitCode));
    });
    connect(runner_.get(), &platform::ProcessRunner::startFailed, this,
            [this](const QString& message) { finish(false, message); });
    runner_->start(ffmpeg, platform::splitCommandLine(line));
}

void MovieToImagesFFmpegEngine::requestStop()
{
    // The controller's timer repeats the request on each tick while the item's status asks for a
    // stop; this lets only the first one through, so one quit is sent and one grace period runs.
    if (!running_ || stopped)
        return;
    stopped = true;
    // Without a process the source is still being looked at, and the answer to that look ends the
    // worker.
    if (!runner_)
        return;
    runner_->requestQuit();
    // A process that does not answer "q" is ended after the grace period.
    QTimer::singleShot(graceMs_, this, [this] {
        // The process may have ended within the grace period, in which case finish() has already
        // let go of it.
        if (running_ && runner_)
            runner_->kill();
    });
}

void MovieToImagesFFmpegEngine::finish(bool ok, const QString& why)
{
    // The first end counts, and a later one from the process or the look is dropped.
    if (!running_)
        return;
    running_ = false;
    // This is often called from one of the process runner's own signals, so the runner is deleted
    // on a later turn instead of in the middle of its emit.
    if (runner_)
        runner_.release()->deleteLater();
    // A stop comes before the exit code: a run that was stopped is neither ready nor an error,
    // even when ffmpeg ended with 0.
    if (stopped) {
        isReady = false;
    } else if (ok) {
        isReady = true;
    } else {
        hasError = true;
        item_->EncodeTerminalOutput += engine::EOL() + why + engine::EOL();
    }
    emit ended();
}

// ---- The controller -----------------------------------------------------------------

MovieToImagesMainEngine::MovieToImagesMainEngine(Job job, QObject* parent)
    : JobController(std::move(job), parent), item_(job_.item)
{}

MovieToImagesMainEngine::~MovieToImagesMainEngine() = default;

void MovieToImagesMainEngine::Initialize()
{
    mTimer = new QTimer(this);
    mTimer->setInterval(250);
    connect(mTimer, &QTimer::timeout, this, &MovieToImagesMainEngine::TimerAction);
    mTimer->start();

    // The worker gets a copy of the job, as the controller still reads its own when the images are
    // counted.
    ffmpeg = std::make_unique<MovieToImagesFFmpegEngine>(job_);
    // Taken before the process can write anything: the count at the end leaves out images older
    // than this.
    startedAt_ = QDateTime::currentDateTime();
    report_.clear();
    told_ = false;
    ffmpeg->start();
    item_->IsConverting = true;
    engineHost().repaintLeftPane();
}

void MovieToImagesMainEngine::requestStop(StopCause)
{
    // Before Initialize and after the end there is no worker, and the item's status is then left
    // alone.
    if (!ffmpeg)
        return;
    item_->status = StatusStopRequested;
    ffmpeg->requestStop();
}

void MovieToImagesMainEngine::TimerAction()
{
    if (!ffmpeg)
        return;
    // Sent before the look at the worker's state, so the last reading still goes out on the tick
    // that finds the run over.
    emit progress(movieToImagesTotalSeconds, item_->Encoding_Progress);
    // A stop written into the item's status reaches the process too.
    if (item_->status == StatusStopRequested)
        ffmpeg->requestStop();
    if (ffmpeg->isRunning())
        return;
    // The flags are copied because the worker is deleted a few lines down, before they are used.
    const bool ok = ffmpeg->isReady;
    const bool stopped = ffmpeg->stopped;
    const bool failed = ffmpeg->hasError;
    mTimer->stop();
    ffmpeg.reset();
    ended_ = true;
    item_->IsConverting = false;
    // The listeners may release this controller.
    const auto keep = shared_from_this();
    // The scheduler sets the item idle and frees its place.
    emit ending(ok);
    EngineHost& host = engineHost();
    host.repaintBatchList();
    host.repaintLeftPane();
    if (failed)
        host.showErrorLog(item_, item_->EncodeTerminalOutput, QString());
    // The job factory makes this controller for this kind of job only, so the pointer is there to
    // follow.
    const jobs::MovieToImages& images = *job_.as<jobs::MovieToImages>();
    // A run that failed or was stopped has no images to report, so its end is told at once.
    if (!ok || !images.imagesFile) {
        told_ = true;
        emit finished(ok, stopped);
        return;
    }
    // The images written are counted beside the window, and the job tells
    // its end once they are (the controller kept till then).
    const File imagesFile = images.imagesFile;
    const QString extension = images.extension;
    const QDateTime since = startedAt_;
    // The counting uses copies and nothing of the controller, as it runs beside the window. The
    // report is stored before finished is emitted, so a listener can read it then.
    platform::valueBeside<QString>(
        this, {imagesFile->path()},
        [imagesFile, extension, since] { return mti::writtenImagesMessage(imagesFile, extension, since); },
        [this, keep, stopped](QString report) {
            report_ = std::move(report);
            told_ = true;
            emit finished(true, stopped);
        });
}

namespace {

// The checks of a start before its images are named: the item free and
// still in the batch, the choices such that they can be run.
bool mayStartMovieToImages(const BatchItemPtr& item, const mti::Choices& choices, jobs::MovieToImages& images,
                           QString* error)
{
    // Three states are asked for because each covers a different time: marked as converting,
    // waiting in the queue, and held by an extraction that is still running.
    if (item->IsConverting || batchScheduler().isQueued(item) || (item->MTIEngine && item->MTIEngine->isRunning())) {
        *error = QStringLiteral("This batch item is being converted.");
        return false;
    }
    images.options = mti::extractionOptions(choices, error);
    if (images.options.isEmpty())
        return false;
    // The handle keeps an item alive after its row was removed, so a valid handle does not prove
    // that it is still in the batch.
    if (!BatchItems.contains(item)) {
        *error = QStringLiteral("The batch item has gone.");
        return false;
    }
    // The images' name is the job's: the item keeps its own output file.
    images.extension = mti::imageExtension(choices.formatText);
    return true;
}

QString everyImageNameTakenText()
{
    return QStringLiteral("Every name for these images is taken by earlier images or files, up to the name "
                          "numbered 100: none of them is written over. Move the earlier images away, or "
                          "check \"Always overwrite files\".");
}

void queueMovieToImages(const BatchItemPtr& item, jobs::MovieToImages images)
{
    LinePlan plan;
    // The line is built while the images' data is still whole, as the last line moves it into the
    // job. The worker runs the line from the job's plan; the item gets a copy of the same plan.
    plan.encodeLine = mti::imagesArgumentLine(item->sourcePath, images.options, images.imagesFile, images.extension);
    item->plan.set(plan);
    batchScheduler().queue(Job{item, plan, std::move(images)});
}

} // namespace

// The direct start: true means the job is queued, and false leaves the reason in error. It waits
// for the output folder, which the start below does beside the window.
bool startMovieToImages(const BatchItemPtr& item, const mti::Choices& choices, QString* error)
{
    jobs::MovieToImages images;
    if (!mayStartMovieToImages(item, choices, images, error))
        return false;
    images.imagesFile = mti::imageOutputFile(item->sourcePath, *item, images.extension);
    if (!images.imagesFile) {
        *error = everyImageNameTakenText();
        return false;
    }
    queueMovieToImages(item, std::move(images));
    return true;
}

// Reports through answered, with an empty text when the job was queued and the reason when it was
// not. A refusal by the first checks is told within the call.
void startMovieToImagesBeside(const BatchItemPtr& item, const mti::Choices& choices, QObject* context,
                              const std::function<void(const QString& error)>& answered,
                              const std::function<void(const QString& heldOn)>& held)
{
    jobs::MovieToImages images;
    QString error;
    if (!mayStartMovieToImages(item, choices, images, &error)) {
        answered(error);
        return;
    }
    // Made here, before the work moves off this thread, because it reads the item, the preferences
    // and the scheduler's lists.
    const mti::ImageNameRequest request = mti::imageNameRequest(item->sourcePath, *item, images.extension);
    platform::valueBeside<QString>(
        context, {request.folder}, [request] { return mti::pickImageOutputName(request); },
        [item, choices, context, answered, held](const QString& picked) {
            // The item may have changed while its folder was looked at.
            jobs::MovieToImages images;
            // All checks run again on a fresh job, so nothing settled before the look is relied on
            // except the name picked.
            QString error;
            if (!mayStartMovieToImages(item, choices, images, &error)) {
                answered(error);
                return;
            }
            if (picked.isEmpty()) {
                answered(everyImageNameTakenText());
                return;
            }
            // Another extraction queued meanwhile is to write the same
            // images: the name is picked again.
            if (!prefs().PrefOverwriteFiles && mti::stemIsInUse(picked, images.extension)) {
                // The new round makes a new request, whose stems in use now include the other
                // job's, so the pick moves on to another name.
                startMovieToImagesBeside(item, choices, context, answered, held);
                return;
            }
            images.imagesFile = makeFile(picked);
            queueMovieToImages(item, std::move(images));
            answered(QString());
        },
        held);
}

} // namespace kestrova
