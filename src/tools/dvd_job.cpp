/*
 * Turns a batch into one DVD image by a chain of steps, each started from the completion callback
 * of the one before, so the window's thread never waits. StartMakeISO checks the tools, has the
 * line prepared and queues the job; the worker then makes its folder, encodes one VOB file per
 * source, has dvdauthor write the titles and then the table of contents, and has genisoimage write
 * the image. The first batch item carries the log, progress and status for the whole disc. File
 * work goes through besideThen, which drops the next step once the job is over. The controller
 * mirrors progress and offers the burn at the end.
 */
#include "tools/dvd_job.h"

#include "batch/batch_list.h"
#include "batch/time_helpers.h"
#include "cmdline/command_line_builder.h"
#include "cmdline/common/cmdline_host.h"
#include "cmdline/common/text_rules.h"
#include "cmdline/stream_mapping.h"
#include "engine/after_job.h"
#include "engine/batch_scheduler.h"
#include "engine/disc_burner.h"
#include "engine/engine_host.h"
#include "engine/engine_text.h"
#include "engine/held_folder_notice.h"
#include "engine/markers.h"
#include "engine/running_job_state.h"
#include "platform/command_text.h"
#include "platform/path_look.h"
#include "platform/process_runner.h"
#include "prefs/preferences.h"
#include "records/audio_record.h"
#include "records/batch_item.h"
#include "tools/save_names.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cmath>
#include <memory>

namespace kestrova {

using namespace engine;

namespace dvd {

namespace {

// "0", then every `step` minutes up to and including 18:00:00.
QString chapterList(int stepMinutes)
{
    // A step of 5 gives "0,0:05:00,0:10:00" and so on to "18:00:00": hours are not padded, minutes
    // are padded to two digits. The step must be above zero, or the loop would not end.
    QStringList marks{QStringLiteral("0")};
    for (int minutes = stepMinutes; minutes <= 18 * 60; minutes += stepMinutes)
        marks << QStringLiteral("%1:%2:00").arg(minutes / 60).arg(minutes % 60, 2, 10, QLatin1Char('0'));
    return marks.join(QLatin1Char(','));
}

} // namespace

QString videoStandard(int formatRow)
{
    // Both NTSC rows give the same standard, as they differ in frame rate alone. A row outside 0
    // to 2 gives an empty string.
    return formatRow == 0                  ? QStringLiteral("pal")
        : formatRow == 1 || formatRow == 2 ? QStringLiteral("ntsc")
                                           : QString();
}

QString aspectSetting(int aspectRow)
{
    // The order must match the rows of the DVD window's aspect list. The range check keeps an
    // unset row such as -1 from reading outside the array.
    static const char* const values[] = {"16:9", "4:3", "Full Resolution", "2.35:1"};
    return aspectRow >= 0 && aspectRow < 4 ? QLatin1String(values[aspectRow]) : QString();
}

QString chaptersSetting(int chaptersRow)
{
    // Row 0 and rows out of range give the empty string, which chapterArguments turns into no "-c"
    // at all.
    return chaptersRow >= 1 && chaptersRow <= 3 ? QString::number(chaptersRow) : QString();
}

QStringList chapterArguments(const QString& chapters)
{
    if (chapters == QLatin1String("1"))
        return {QStringLiteral("-c"), chapterList(5)};
    if (chapters == QLatin1String("2"))
        return {QStringLiteral("-c"), chapterList(10)};
    // A single mark at the start. As titleStepArguments repeats the arguments before each file,
    // this makes one chapter per VOB file.
    if (chapters == QLatin1String("3"))
        return {QStringLiteral("-c"), QStringLiteral("0")};
    return {};
}

QString videoOption(const QString& standard, const QString& aspect)
{
    // With "pal", the aspect "4:3" gives "pal+4:3", and "Full Resolution" falls through to plain
    // "pal".
    if (aspect == QLatin1String("4:3"))
        return standard + QStringLiteral("+4:3");
    if (aspect == QLatin1String("16:9") || aspect == QLatin1String("2.35:1"))
        return standard + QStringLiteral("+16:9");
    return standard;
}

QStringList titleStepArguments(const QStringList& vobFiles, const QString& chapters, const QString& dvdFolder,
                               const QString& standard, const QString& aspect)
{
    // For a.vob and b.vob with chapters "3" the result is: -t -c 0 a.vob -c 0 b.vob -o folder -v
    // pal+16:9. dvdauthor applies "-c" to the file that follows it, so the marks are put in again
    // for each one.
    QStringList args{QStringLiteral("-t")};
    const QStringList marks = chapterArguments(chapters);
    for (const QString& vob : vobFiles)
        args << marks << vob;
    args << QStringLiteral("-o") << dvdFolder << QStringLiteral("-v") << videoOption(standard, aspect);
    return args;
}

QStringList missingAuthoringTools()
{
    // An empty result means that both tools were found. The names come out in the order listed
    // here, which is also the order in the message StartMakeISO shows.
    QStringList missing;
    for (const char* tool : {"dvdauthor", "genisoimage"}) {
        if (QStandardPaths::findExecutable(QLatin1String(tool)).isEmpty())
            missing << QLatin1String(tool);
    }
    return missing;
}

QString suggestedSaveName(const QString& sourceName)
{
    // The last dot alone counts: "Trip.part1.mkv" becomes "Trip.part1-DVD".
    const qsizetype dot = sourceName.lastIndexOf(QLatin1Char('.'));
    QString name = dot < 0 ? sourceName : sourceName.left(dot) + QLatin1String("-DVD");
    name.remove(QLatin1String("/ "));
    return toolfiles::dialogSafeName(name);
}

bool readProgress(const QString& chunk, qint64 progressmax, qint64 baseline, double* progress, QString* sizeText)
{
    // The search finds "size=" inside "Lsize=" as well, which ffmpeg writes in its closing line.
    // Both fields must be in the same chunk; otherwise the values shown before stay.
    const qsizetype p = chunk.indexOf(QLatin1String("time="), 0, Qt::CaseInsensitive);
    const qsizetype s = chunk.indexOf(QLatin1String("size="), 0, Qt::CaseInsensitive);
    if (p < 0 || s < 0 || progressmax <= 0)
        return false;
    // The time text runs from just after "time=" (5 characters) to the next space, or to the end
    // of the chunk when the chunk was cut there.
    qsizetype b = chunk.indexOf(QLatin1Char(' '), p);
    if (b < 0)
        b = chunk.size();
    const double elapsed = std::trunc(timeTextSeconds(chunk.mid(p + 5, b - p - 5)));
    static const QRegularExpression leadingNumber(QStringLiteral("^\\s*(\\d+(?:\\.\\d+)?)"));
    const QRegularExpressionMatch size = leadingNumber.match(chunk.mid(s + 5));
    const double kilobytes = size.hasMatch() ? std::trunc(size.captured(1).toDouble()) : 0;
    // Returns before either output is written, so the caller keeps its earlier progress and size.
    if (kilobytes < 1)
        return false;
    // Below one second there is no estimate, which also avoids a division by zero. With 250 of
    // 1000 seconds done and a size of 5000, bytes is 5,000,000, the share done is 25 percent, and
    // the estimate is 100 / 25 * 5,000,000 = 20,000,000 bytes.
    if (elapsed >= 1) {
        const double bytes = kilobytes * 1000;
        const double estimate = std::trunc(100.0 / ((elapsed / double(progressmax)) * 100.0) * bytes);
        *sizeText =
            ConvertToMB(quint64(bytes)) + QStringLiteral("   (") + ConvertToMB(quint64(estimate)) + QLatin1Char(')');
    }
    *progress = elapsed * 100.0 / double(progressmax) + double(baseline);
    // The progress is a running total over the titles and may pass 100: half of the second title
    // on a baseline of 100 gives 150.
    return true;
}

namespace {

QString titleAudioSpecifier(const BatchItem& title, const BatchItem& settings)
{
    // The stream the DVD's audio record names, when the title has it; else
    // the title's first audio stream.
    const auto& records = settings.EncodeAudioStreamsObjects;
    const qint64 chosen = records.empty() || !records.front() ? 0 : records.front()->streamID;
    const QString spec = GetStreamSpecifier(cmdtext::lineAt(title.AudioStreams, clampedAdd(chosen, 1)));
    return spec.isEmpty() ? GetStreamSpecifier(cmdtext::lineAt(title.AudioStreams, 1)) : spec;
}

} // namespace

void giveTitleSound(QString& line, const BatchItem& title, const BatchItem& settings)
{
    const QString spec = titleAudioSpecifier(title, settings);
    // Two cases end here. A line without the audio map marker wants no sound, so both markers are
    // simply cleared; a title with a stream gets its own "-map" and no silent input.
    if (findOutsideQuotes(line, MarkerDiscAudioMap) < 0 || !spec.isEmpty()) {
        replaceFirstMarker(line, MarkerDiscSilence, QString());
        replaceFirstMarker(line, MarkerDiscAudioMap, spec.isEmpty() ? QString() : QStringLiteral(" -map ") + spec);
        return;
    }
    // A title without sound gets a silent track, turned into the disc's
    // format by the line's audio options; it ends with the title's video.
    const qsizetype at = findOutsideQuotes(line, MarkerDiscSilence);
    // ffmpeg counts inputs from 0, so the number of "-i" arguments before the marker is the index
    // of the input put in there: with one input before it, the silence is input 1 and is mapped as
    // "1:a:0". This must be counted before the marker is replaced. anullsrc has no end of its own,
    // hence "-shortest".
    const qsizetype inputs = at < 0 ? 1 : platform::splitCommandLine(line.left(at)).count(QStringLiteral("-i"));
    replaceFirstMarker(line, MarkerDiscSilence, QStringLiteral(" -f lavfi -i anullsrc=r=48000:cl=stereo"));
    replaceFirstMarker(line, MarkerDiscAudioMap, QStringLiteral(" -map %1:a:0 -shortest").arg(inputs));
}

} // namespace dvd

// ---- The worker ---------------------------------------------------------------------

DVDFFmpegEngine::DVDFFmpegEngine(Job job) : FFmpegEngine(std::move(job)), disc_(*this->job().as<jobs::Disc>()) {}

QStringList DVDFFmpegEngine::expectedOutputs() const
{
    // besideThen also reads this list, to know which folders the job depends on.
    return disc_.image ? QStringList{disc_.image->path()} : QStringList{};
}

DVDFFmpegEngine::~DVDFFmpegEngine()
{
    // The signals are cut before the kill, so that the tool's end cannot call back into an object
    // that is being destroyed.
    if (tool_) {
        tool_->disconnect(this);
        tool_->kill();
    }
}

QString DVDFFmpegEngine::dvdFolder() const
{
    // Useful only once jobFolder_ is set: while that is empty this gives "/dvdfolder" at the root
    // of the file system, which is why failWork checks first.
    return jobFolder_ + QStringLiteral("/dvdfolder");
}

void DVDFFmpegEngine::MakeISOCode()
{
    const File image = requireObject(disc_.image, "no image file").parent();
    // A source that went away since its row was added was named as the job
    // began (engine::goneSourceRefusal), before anything was made.
    // A folder of this job's own in the output folder (where the image
    // goes), never beside the sources: the VOB files and the DVD folder of
    // two jobs never meet, and the clean-up removes nothing the job did not
    // make.
    // It is made beside the window.
    const QString outputFolder = requireObject(image, "no output folder").path();
    // Carries the result from the work done beside the window to the step that follows. It is
    // shared because the callbacks outlive this call.
    struct Made {
        QString folder;
        QString error;
    };
    auto made = std::make_shared<Made>();
    besideThen(
        [this, made, outputFolder] {
            // An empty folder name is the sign of failure. Nothing exists yet to clean up, so this
            // goes straight to failJob and not through failWork.
            if (made->folder.isEmpty()) {
                failJob(QStringLiteral("The DVD work folder could not be made in ")
                        + QDir::toNativeSeparators(outputFolder) + QStringLiteral(": ") + made->error);
                return;
            }
            jobFolder_ = made->folder;
            VOBFiles.clear();
            baseline_ = 0;
            encodeVOB(0);
        },
        [made, outputFolder] {
            QTemporaryDir job(outputFolder + QStringLiteral("/kestrova-dvd-XXXXXX"));
            if (!job.isValid()) {
                made->error = job.errorString();
                return;
            }
            // QTemporaryDir deletes its folder when it goes out of scope, which would be at the
            // end of this callback. From here on the job removes the folder itself.
            job.setAutoRemove(false);
            made->folder = job.path();
        },
        [made] {
            // The job ended meanwhile: its folder goes, empty as it is.
            if (!made->folder.isEmpty())
                QDir(made->folder).removeRecursively();
        });
}

void DVDFFmpegEngine::encodeVOB(qint64 index)
{
    // Looked at before each title and again after the last one, so a stop between two runs starts
    // nothing more. The whole work folder goes, finished VOB files included.
    if (stopRequested()) {
        removeThen({jobFolder_}, [this] { kindWorkFinished(); });
        return;
    }
    // The sources the job was set up with: rows removed or added since
    // change nothing of the disc.
    const std::vector<BatchItemPtr>& sources = disc_.sources;
    // The index has passed the last source: the titles are complete and authoring begins.
    if (index >= qint64(sources.size())) {
        authorTitles();
        return;
    }
    // The first item gives the settings and receives the log; the current source gives its input
    // file and its audio streams.
    BatchItem& first = *item();
    const BatchItem& current = requireObject(sources[size_t(index)], "null batch item");
    const QString vob = jobFolder_ + QStringLiteral("/makeisotemp%1.vob").arg(index);
    // A fresh copy for each title, as filling the markers uses them up. The input goes in before
    // giveTitleSound, which counts the line's inputs, and the output path comes last, because
    // ffmpeg applies options to the output file that follows them.
    QString line = plan().encodeLine;
    replaceFirstMarker(line, MarkerInputFile, cmdtext::inputArg(current.sourcePath));
    dvd::giveTitleSound(line, current, first);
    line += cmdtext::pathArg(vob);
    VOBFiles.push_back(makeFile(vob));
    first.EncodeTerminalOutput = terminalHeader(line);
    QString error;
    const bool started = runEncodeLine(
        line,
        [this](const QString& chunk) {
            BatchItem& first = *item();
            double progress = 0;
            // Starts from the text shown now, since readProgress can succeed without writing a
            // size during a title's first second.
            QString size = first.EncodedFileSize;
            if (dvd::readProgress(chunk, progressmax, baseline_, &progress, &size)) {
                first.Encoding_Progress = progress;
                first.EncodedFileSize = size;
            }
            readConsole(chunk, {});
            first.EncodeTerminalOutput += chunk;
        },
        [this, index](const RunOutcome& outcome) {
            BatchItem& first = *item();
            first.EncodeTerminalOutput += outcome.heldBack;
            // The next title counts on from the whole percent reached: if this one ended at 99.7
            // the baseline is 99, and half of the next shows as 149.
            baseline_ = qint64(std::trunc(first.Encoding_Progress));
            // Asked before the failure check, so that a run the user stopped is not reported as a
            // VOB file that could not be made.
            if (outcome.stopped || stopRequested()) {
                encodeVOB(index + 1); // removes what was made
                return;
            }
            if (encodeRunFailed(outcome)) {
                // The VOB files made before stay for the user; with none
                // made, nothing of the job is left.
                if (index == 0) {
                    removeThen({jobFolder_},
                               [this] { failWork(QStringLiteral("The VOB file of batch item 1 could not be made.")); });
                    return;
                }
                failWork(QStringLiteral("The VOB file of batch item %1 could not be made; the VOB files are kept in ")
                             .arg(index + 1)
                         + QDir::toNativeSeparators(jobFolder_));
                return;
            }
            encodeVOB(index + 1);
        },
        &error);
    // The line could not be started, so the completion callback above is not relied on to end the
    // job; error holds the reason.
    if (!started)
        failWork(error);
}

void DVDFFmpegEngine::runTool(const QString& name, const QStringList& arguments, const QProcessEnvironment& env,
                              const std::function<void(bool ok)>& next)
{
    BatchItem& first = *item();
    // Looked up again although the start checked it, since the encodes in between can take long
    // and the tool may be gone by now.
    const QString program = QStandardPaths::findExecutable(name);
    if (program.isEmpty()) {
        failWork(name + QStringLiteral(" was not found. Install it and try again; the VOB files are kept in ")
                 + QDir::toNativeSeparators(jobFolder_));
        return;
    }
    // The quoted text is for the log alone. The process gets its arguments as a list, so spaces in
    // paths need no quoting there.
    QString shown = platform::quoteArg(program);
    for (const QString& argument : arguments)
        shown += QLatin1Char(' ') + platform::quoteArg(argument);
    first.EncodeTerminalOutput += EOL() + shown + EOL();
    tool_ = platform::ProcessRunner::create();
    platform::ProcessRunner* runner = tool_.get();
    connect(runner, &platform::ProcessRunner::outputReceived, this,
            [this](const QString& chunk) { item()->EncodeTerminalOutput += chunk; });
    // Shared by the finished and startFailed signals. A stop comes first, then a failure, and next
    // runs only after success, so its argument is true whenever it is called.
    const auto finish = [this, name, next](bool ok, const QString& why) {
        // The runner goes on a later turn: this is its own signal.
        if (tool_)
            tool_.release()->deleteLater();
        if (stopRequested()) {
            removeThen({jobFolder_}, [this] { kindWorkFinished(); });
            return;
        }
        if (!ok) {
            failWork(name + QStringLiteral(" failed (") + why + QStringLiteral("); the VOB files are kept in ")
                     + QDir::toNativeSeparators(jobFolder_));
            return;
        }
        // An exception must not leave a slot called by Qt, so one thrown while the next step is
        // set up becomes an ordinary failure of the job.
        try {
            next(true);
        } catch (const std::exception& e) {
            failWork(QString::fromUtf8(e.what()));
        }
    };
    connect(runner, &platform::ProcessRunner::finished, this, [finish](int exitCode, bool crashed) {
        // The exit code means nothing after a crash, so both are tested.
        finish(!crashed && exitCode == 0,
               crashed ? QStringLiteral("it crashed") : QStringLiteral("exit code %1").arg(exitCode));
    });
    connect(runner, &platform::ProcessRunner::startFailed, this,
            [finish](const QString& message) { finish(false, message); });
    runner->start(program, arguments, env);
}

void DVDFFmpegEngine::authorTitles()
{
    // The folder is cleared first because dvdauthor adds its titles to a DVD folder that already
    // exists.
    removeThen({dvdFolder()}, [this] {
        QStringList vobs;
        for (const File& vob : VOBFiles)
            vobs << vob->path();
        const QStringList args =
            dvd::titleStepArguments(vobs, disc_.chapters, dvdFolder(), disc_.standard, disc_.aspect);
        item()->StatusText = QStringLiteral("Authoring the DVD..");
        runTool(QStringLiteral("dvdauthor"), args, QProcessEnvironment::systemEnvironment(),
                [this](bool) { authorTableOfContents(); });
    });
}

void DVDFFmpegEngine::authorTableOfContents()
{
    // This call has no "-v", so dvdauthor takes the standard from VIDEO_FORMAT. The variable is
    // set in a copy of the environment and reaches this one process only. The step has to follow
    // the titles, as "-T" builds the top-level files for the title sets it finds in the folder.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("VIDEO_FORMAT"), disc_.standard);
    runTool(QStringLiteral("dvdauthor"), {QStringLiteral("-T"), QStringLiteral("-o"), dvdFolder()}, env,
            [this](bool) { makeImage(); });
}

void DVDFFmpegEngine::makeImage()
{
    // The path is taken once here and captured, so that the check after the run looks at the same
    // file genisoimage was told to write.
    const QString iso = requireObject(disc_.image, "no image file").path();
    item()->StatusText = QStringLiteral("Making the ISO image..");
    runTool(QStringLiteral("genisoimage"),
            {QStringLiteral("-dvd-video"), QStringLiteral("-o"), iso, QStringLiteral("-V"), QStringLiteral("video"),
             dvdFolder()},
            QProcessEnvironment::systemEnvironment(), [this, iso](bool) {
                // The image is looked at and the work folder cleared
                // beside the window.
                auto written = std::make_shared<bool>(false);
                besideThen(
                    [this, written] {
                        if (!*written) {
                            failWork(QStringLiteral("genisoimage wrote no image; the VOB files are kept in ")
                                     + QDir::toNativeSeparators(jobFolder_));
                            return;
                        }
                        kindWorkFinished();
                    },
                    [written, iso, folder = disc_.removeVOBs ? jobFolder_ : dvdFolder()] {
                        *written = QFileInfo(iso).size() > 0;
                        if (*written)
                            QDir(folder).removeRecursively();
                    });
            });
}

void DVDFFmpegEngine::failWork(const QString& message)
{
    // The VOB files stay for the user; the half-made DVD folder goes.
    removeThen({jobFolder_.isEmpty() ? QString() : dvdFolder()}, [this, message] {
        // Runs after the removal, and only while the job is still busy. The error flag is set
        // before the work is reported as finished, so the job does not end as a success.
        item()->EncodeTerminalOutput += EOL() + message + EOL();
        hasError = true;
        kindWorkFinished();
    });
}

void DVDFFmpegEngine::removeThen(const QStringList& folders, const std::function<void()>& then)
{
    // The empty name failWork may pass is skipped, which matters because QDir takes an empty path
    // as the current directory and would clear that. What could not be removed does not hold up
    // the next step.
    besideThen(then, [folders] {
        for (const QString& folder : folders) {
            if (!folder.isEmpty())
                QDir(folder).removeRecursively();
        }
    });
}

void DVDFFmpegEngine::besideThen(const std::function<void()>& then, std::function<void()> work,
                                 const std::function<void()>& abandoned)
{
    // The places the work may have to wait for: the sources, the image, and the work folder once
    // there is one.
    QStringList paths;
    for (const BatchItemPtr& source : disc_.sources) {
        if (source && source->sourcePath)
            paths << source->sourcePath->path();
    }
    paths += expectedOutputs();
    if (!jobFolder_.isEmpty())
        paths << jobFolder_;
    // Kept before the work starts, so that a notice about a folder that does not answer can be
    // replaced by the text that stood there.
    const QString statusBefore = item()->StatusText;
    auto notice = std::make_shared<engine::HeldFolderNotice>();
    platform::workBeside(
        this, platform::withTheirFolders(paths), std::move(work),
        [this, then, abandoned, statusBefore, notice] {
            // The job may end while the work is under way. Its next step must not run then;
            // abandoned gets the chance to undo what the work made, such as the new folder in
            // MakeISOCode.
            if (!isBusy()) {
                if (abandoned)
                    abandoned();
                return;
            }
            notice->takeBack(item(), statusBefore);
            // Steps started from here may throw, for example on a missing object, and there is no
            // caller left to catch it.
            try {
                then();
            } catch (const std::exception& e) {
                failJob(QString::fromUtf8(e.what()));
            }
        },
        [this, notice](const QString& heldOn) {
            // A late answer must not write on the row of a job that is over.
            if (isBusy())
                notice->show(item(), heldOn);
        });
}

// ---- The controller -----------------------------------------------------------------

void DVDMainEngine::TimerActionMakeISO()
{
    // There is nothing to mirror once the job has ended or before it has a worker.
    if (hasEnded() || !ffmpeg)
        return;
    EngineHost& host = engineHost();
    const BatchItem& it = *item();
    host.updateMakeISOProgress(runningJobState().ProgressMaximum, it.Encoding_Progress, it.EncodeElapsedTime,
                               it.EncodeRemainingTime, it.EncodedFileSize);
    // Read before TimerAction, which may end the job and change the answer. The window is reset
    // after that call, so the last values are shown first.
    const bool busy = ffmpeg->isBusy();
    TimerAction();
    if (!busy)
        host.resetMakeISOWindow();
}

void DVDMainEngine::runEndActions(const BatchItemPtr& item)
{
    // The notification and the after-finish actions name the image; the
    // item's own output file stays as it was.
    const File image = job().as<jobs::Disc>()->image;
    // Captures copies and not this controller, because the burn may call it long after the
    // controller is gone. The item's output file is swapped for the image during the actions and
    // then put back.
    const auto actions = [item, image, sourceConverted = job().convertsItsSource()] {
        const File own = item->outputFile;
        item->outputFile = image;
        runSuccessActions(*item, sourceConverted);
        item->outputFile = own;
    };
    // The job ends with a word on the image it wrote (the burn's own word
    // names it too).
    if (!engineHost().discBurnChecked()) {
        engineHost().showMessage(QStringLiteral("The DVD image was written to %1.").arg(image->nativePath()));
        actions();
        return;
    }
    // The drives are looked for beside the main thread; the listing keeps
    // itself until it has answered, whatever becomes of this controller.
    auto listing = std::make_shared<std::unique_ptr<QObject>>();
    *listing = discBurner().listDrives([listing, image, actions](const QStringList& drives) {
        // The listing is released here and deleted on a later turn, as this callback is its own.
        if (*listing)
            listing->release()->deleteLater();
        // The image itself was made, so the lack of a burner is told but the after-finish actions
        // still run.
        if (drives.isEmpty()) {
            engineHost().showMessage(
                QStringLiteral("The DVD image was written to %1. No disc burner was found; the image was not burned.")
                    .arg(image->nativePath()));
            actions();
            return;
        }
        // The after-finish actions (a power-off among them) wait for the burn.
        discBurner().burn(
            image->path(), drives.front(), [image, drive = drives.front(), actions](bool ok, const QString& output) {
                // The actions follow a failed burn too; the tool's output is added to the message
                // in that case.
                engineHost().showMessage(
                    ok ? QStringLiteral("The image %1 was burned in %2.").arg(image->nativePath(), drive)
                       : QStringLiteral("Burning the image %1 in %2 failed.").arg(image->nativePath(), drive) + EOL()
                            + EOL() + output);
                actions();
            });
    });
}

void ClearBurnFolder() {}

// ---- The start ----------------------------------------------------------------------

namespace {

// The line's own output file is never written by this job: its start gave
// its name back.
StartOutcome queueMakeISO(const BatchItemPtr& first, const dvd::Choices& choices)
{
    // Checked again here because the line was prepared meanwhile and rows may have been moved or
    // removed. The job starts from the first row alone.
    if (!BatchItems.contains(first) || BatchItems.at(0) != first)
        return StartOutcome::Refused;

    // The window's row numbers end here: the job carries the settings as text, which the worker
    // passes on to dvdauthor.
    jobs::Disc disc;
    disc.image = choices.isoFile;
    disc.standard = dvd::videoStandard(choices.formatRow);
    disc.aspect = dvd::aspectSetting(choices.aspectRow);
    disc.chapters = dvd::chaptersSetting(choices.chaptersRow);
    disc.removeVOBs = choices.removeVOBs;
    // The disc holds the batch as it stands now, whatever rows are removed
    // or added while it is made.
    disc.sources.assign(BatchItems.begin(), BatchItems.end());
    // The scheduler keeps the row's own state before the disc's run takes it.
    batchScheduler().queue(Job{first, first->plan, std::move(disc)});
    // The worker adds to the log and keeps the old size text until it has a new one, so what an
    // earlier run left would otherwise show in this one.
    first->EncodeTerminalOutput.clear();
    first->EncodedFileSize.clear();
    first->Encoding_Progress = 0;
    return StartOutcome::Queued;
}

} // namespace

void StartMakeISO(const StartRequest& request, const dvd::Choices& choices,
                  const std::function<void(StartOutcome)>& answered, SettingsLend lend)
{
    const BatchItemPtr& first = request.item;
    if (!BatchItems.contains(first) || !choices.isoFile) {
        answered(StartOutcome::Refused);
        return;
    }
    // The authoring tools are asked for before any VOB file is encoded.
    const QStringList missing = dvd::missingAuthoringTools();
    // With one tool missing the text reads "dvdauthor is not installed.", with both "dvdauthor and
    // genisoimage are not installed."
    if (!missing.isEmpty()) {
        cmdlineHost().showMessage(
            QStringLiteral("%1 not installed.")
                .arg(missing.join(QStringLiteral(" and "))
                     + (missing.size() == 1 ? QStringLiteral(" is") : QStringLiteral(" are"))),
            QStringLiteral("\n\nMaking a DVD needs dvdauthor and genisoimage. Install them (for example: sudo apt "
                           "install dvdauthor genisoimage) and try again."));
        answered(StartOutcome::Refused);
        return;
    }
    // Done after the refusals above, so a start that comes to nothing leaves the settings windows
    // open.
    if (prefs().PrefSCloseSettingsWindowWhenConverting)
        cmdlineHost().closeSettingsWindows();
    // Holds the item weakly, so that waiting for the editor does not keep a removed row alive.
    // Cancelled and Refused are passed on as they are; a line that is ready goes to queueMakeISO,
    // whose outcome replaces it.
    const auto ready = [held = std::weak_ptr<BatchItem>(first), choices, answered](StartOutcome prepared) {
        const BatchItemPtr first = held.lock();
        if (prepared == StartOutcome::Queued && first)
            prepared = queueMakeISO(first, choices);
        answered(prepared);
    };
    // A false return means the preparation did not begin, so the refusal is answered here;
    // otherwise the answer comes through ready.
    if (!prepareItemLines(request, QLatin1String(ModeMakeISO), ready, std::move(lend)))
        answered(StartOutcome::Refused);
}

} // namespace kestrova
