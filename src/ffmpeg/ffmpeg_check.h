#pragma once

// Running the ffmpeg executable in use for its version or codec list, and
// the three capability flags read from its build configuration.

#include "platform/process_runner.h"

#include <QString>
#include <QStringList>

namespace kestrova {

// The fixed texts that replace an output that cannot serve.
QString NoPermissionToRunText();     // two sentences with an empty line between
QString NotAnFFmpegFileText();       // "The found file is not a FFmpeg.exe file"
QString FFmpegTooOldText();
QString NoOptionalFFmpegText();      // "No optional FFmpeg.exe file found."

struct CheckJudgement {
    QString text;              // the output, or the message that replaced it
    bool hasLibvidstab = false;
    bool hasLibvorbis = false;
    bool hasLibxvid = false;
};

// The tests applied to a check run's output, in order, each on the text as
// the test before it left it (case-insensitive substring tests).
// `notPermitted`: the file could not be started for lack of permission; it
// is judged like a run blocked by policy.
CheckJudgement JudgeCheckOutput(const QString& output, bool notPermitted = false);

// Runs CurrentFFmpegExecutable with "-version" (codecList false) or
// "-codecs" (true), bounded by a time-out, and returns its output or one of
// the messages above; an empty text, with nothing run, when no executable is
// set. Sets FFmpegHasLibvidstab, FFmpegHasLibvorbis and FFmpegHasLibxvid.
// Main thread only.
QString CheckFFmpegExecutable(bool codecList);

// The same run for any file, without touching the module state.
CheckJudgement CheckExecutableFile(const QString& path, bool codecList);

// The pieces of a check run, for a caller that runs it itself: its
// arguments, the judgement of a finished run of the file at `path`, and the
// capability flags of the executable in use taken from a judgement.
QStringList CheckArguments(bool codecList);
CheckJudgement JudgeCheckRun(const QString& path, const platform::RunResult& run);
void TakeCapabilities(const CheckJudgement& judgement);

// True when a check result is a real ffmpeg's version text (it holds
// "ffmpeg ver", the start of the first line of "-version"); none of the
// messages above passes.
bool IsFFmpegVersionText(const QString& checkText);

} // namespace kestrova
