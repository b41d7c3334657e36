#pragma once

// The DVD job: every batch file (as the batch stood when the job was set
// up: the job's sources) encoded into a VOB file with the first item's DVD
// line, the VOB files authored into a DVD folder (dvdauthor),
// the folder made into an ISO image (genisoimage), and the image burned
// on request. Start refuses while an authoring tool is missing, before any
// encode. The job works in a folder of its own in the output folder (the
// image's folder) and removes only what it made there.

#include "cmdline/encode_starter.h"
#include "engine/ffmpeg_engine.h"
#include "engine/main_engine.h"

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <memory>

namespace kestrova {

namespace platform {
class ProcessRunner;
}

namespace dvd {

// The DVD window's choices, by row.
struct Choices {
    int formatRow = 0;   // "25fps PAL", "23.97fps NTSC", "29.97fps NTSC"
    int aspectRow = 0;   // "16:9", "4:3", "Full Resolution", "Panavision 2.35:1"
    int chaptersRow = 0; // "None", "Every 5 minutes", "Every 10 minutes", "Every File"
    bool removeVOBs = true;
    File isoFile;
};

QString videoStandard(int formatRow);     // "pal" or "ntsc"
QString aspectSetting(int aspectRow);     // "16:9", "4:3", "Full Resolution", "2.35:1"
QString chaptersSetting(int chaptersRow); // "", "1", "2", "3"

// dvdauthor's arguments for the chapters of each file: {"-c", list} or none.
QStringList chapterArguments(const QString& chapters);
// The value of dvdauthor's "-v": the standard and the aspect's mode,
// "pal+16:9" ("2.35:1" is written as "16:9"), "ntsc+4:3"; for "Full
// Resolution" the standard alone. dvdauthor's "-v" takes no resolution
// ("pal+720xfull" stops it: it reads a word it does not know there as a
// caption and fails); it reads the frame from the VOB files themselves,
// which the DVD's line writes at the full 720 pixels, and writes the same
// title tables "720xfull" gives in its control files.
QString videoOption(const QString& standard, const QString& aspect);
// dvdauthor's title step: "-t", the chapters before each VOB file, "-o"
// and the DVD folder, then the video option, always last.
QStringList titleStepArguments(const QStringList& vobFiles, const QString& chapters, const QString& dvdFolder,
                               const QString& standard, const QString& aspect);

// The suggested image name: the source name up to its last ".", then
// "-DVD"; "/ " and double quotes removed.
QString suggestedSaveName(const QString& sourceName);
// The authoring tools (dvdauthor, genisoimage) not found on the PATH.
QStringList missingAuthoringTools();

// Reads one chunk of a VOB encode's output: the first "time=" and the
// first "size=" (also in "Lsize=") of it. Sizes count K as 1000 bytes.
// False when the chunk changes nothing (no time, a size below 1 kB, or no
// media length to measure against).
bool readProgress(const QString& chunk, qint64 progressmax, qint64 baseline, double* progress, QString* sizeText);

// The sound of one title in the DVD line `line` (its input put in): the
// title's own audio stream, the one the DVD's settings (`settings`, the
// first item's) name when it has it; a silent track for a title without
// sound when the disc has sound, so that every title has the same streams.
void giveTitleSound(QString& line, const BatchItem& title, const BatchItem& settings);

} // namespace dvd

// The worker of a DVD job.
class DVDFFmpegEngine : public FFmpegEngine {
    Q_OBJECT
public:
    explicit DVDFFmpegEngine(Job job);
    ~DVDFFmpegEngine() override;

    // The job's own folder (empty until the work begins).
    QString jobFolder() const { return jobFolder_; }
    // The image is what the job writes; its VOB files are steps of it.
    QStringList expectedOutputs() const override;

protected:
    void MakeISOCode() override;

private:
    void encodeVOB(qint64 index);
    void authorTitles();
    void authorTableOfContents();
    void makeImage();
    // Runs a DVD tool; its output goes to the item's log.
    void runTool(const QString& name, const QStringList& arguments, const QProcessEnvironment& env,
                 const std::function<void(bool ok)>& next);
    void failWork(const QString& message);
    // Does `work` on the disc's files beside the window, then goes on with
    // `then` on the window's thread; nothing waits meanwhile. While the
    // files do not answer, the row says which folder holds them; once the
    // job is over, `abandoned` runs in place of `then`.
    void besideThen(const std::function<void()>& then, std::function<void()> work,
                    const std::function<void()>& abandoned = {});
    // Removes `folders` (each with all it holds) beside the window, then
    // goes on with `then`.
    void removeThen(const QStringList& folders, const std::function<void()>& then);
    QString dvdFolder() const;

    const jobs::Disc& disc_;
    QString jobFolder_;
    qint64 baseline_ = 0;
    std::unique_ptr<platform::ProcessRunner> tool_;
};

// The controller of a DVD job: mirrors the progress into the DVD window,
// ends the job and burns the image on request.
class DVDMainEngine : public MainEngine {
    Q_OBJECT
public:
    using MainEngine::MainEngine;

protected:
    void TimerActionMakeISO() override;
    void runEndActions(const BatchItemPtr& item) override;
};

// Empties the system's staging folder of files waiting to be burned. There
// is none here (the burner takes the image itself), so nothing is emptied.
void ClearBurnFolder();

// Starts the DVD job of the whole batch on the first item (the request's):
// its DVD line (the editor shown when the preferences or the request's Alt
// key ask), then the job queued, the batch's items as they stand its
// sources; its line is built with the DVD's settings as `lend` gives them
// (empty: the first item's own), and the job reads only that line.
// `answered` is told the outcome once, on a later turn (within the call
// when nothing starts): Cancelled when the user quit the editor or the
// start was stopped; Refused (told) when the line cannot be made.
void StartMakeISO(const StartRequest& first, const dvd::Choices& choices,
                  const std::function<void(StartOutcome)>& answered, SettingsLend lend = {});

} // namespace kestrova
