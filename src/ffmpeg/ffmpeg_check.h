#pragma once

// Running the ffmpeg executable in use for its version or codec list, and
// the capability flags read from its build configuration and filter list.

#include "platform/process_runner.h"

#include <QString>
#include <QStringList>

namespace kestrova {

// The fixed texts that replace an output that cannot serve.
QString noPermissionToRunText(); // two sentences with an empty line between
QString notAnFFmpegFileText();   // "The found file is not an ffmpeg executable"
QString ffmpegTooOldText();
QString noOptionalFFmpegText(); // "No optional ffmpeg executable found."

struct CheckJudgement {
    QString text; // the output, or the message that replaced it
    bool hasLibvidstab = false;
    bool hasLibvorbis = false;
    bool hasLibxvid = false;
    bool hasLibxavs = false;
    bool hasMcdeint = false; // from the filter list (see CheckExecutableFile)
};

// The tests applied to a check run's output, in order, each on the text as
// the test before it left it (case-insensitive substring tests).
// `notPermitted`: the file could not be started for lack of permission; it
// is judged like a run blocked by policy.
CheckJudgement judgeCheckOutput(const QString& output, bool notPermitted = false);

// Runs ffmpegCapabilities().CurrentFFmpegExecutable with "-version" (codecList false) or
// "-codecs" (true), bounded by a time-out, and returns its output or one of
// the messages above; an empty text, with nothing run, when no executable is
// set. Sets ffmpegCapabilities().FFmpegHasLibvidstab, ffmpegCapabilities().FFmpegHasLibvorbis,
// ffmpegCapabilities().FFmpegHasLibxvid and ffmpegCapabilities().FFmpegHasLibxavs; a "-version" run of a real ffmpeg
// also sets ffmpegCapabilities().FFmpegHasMcdeint. Main thread only.
QString CheckFFmpegExecutable(bool codecList);

// The same run for any file, without touching the module state. After a
// "-version" run that shows a real ffmpeg, a second bounded run with
// "-filters" tells whether the filter "mcdeint" is there.
CheckJudgement checkExecutableFile(const QString& path, bool codecList);

// Puts a judgement's capability flags into the module state.
void setFFmpegCapabilities(const CheckJudgement& judgement, bool withFilters);

// The pieces of the check, for a caller that runs it itself: the arguments
// of the check run and of the filter list run, the judgement of a finished
// check run of the file at `path`, and what a filter list run adds to it.
QStringList checkArguments(bool codecList);
QStringList filterListArguments();
CheckJudgement judgeCheckRun(const QString& path, const platform::RunResult& run);
void takeFilterList(CheckJudgement& judgement, const platform::RunResult& filters);

// True when ffmpeg's "-filters" output lists the filter `name`.
bool filterListHas(const QString& filtersOutput, const QString& name);

// True when a check result is a real ffmpeg's version text (it holds
// "ffmpeg ver", the start of the first line of "-version"); none of the
// messages above passes.
bool isFFmpegVersionText(const QString& checkText);

} // namespace kestrova
