#pragma once

// Whether a settled file of a watch folder reads as far as its own header
// says. A writer that pauses with its file closed leaves a file that looks
// settled but ends early: a header that gives the whole length (an MP4 with
// its index in front, a Matroska file) over data that stops short, or a
// last packet cut in two (MPEG-TS). ffmpeg copies every packet of the file
// to nothing; the file is cut short when the time it reached falls well
// below the duration of the input's report, or when ffmpeg's own messages
// tell of data that ends early. A file ffmpeg cannot open, or whose
// reading tells neither, counts as whole (the import judges it).

#include "platform/process_runner.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace kestrova {

struct LengthReading {
    bool cutShort = false;
    // Why, for the log: "read to 1.71 s of 4.00 s", "partial file".
    QString why;
};

// The run's arguments: every video and audio packet copied to the null
// output.
QStringList lengthCheckArguments(const QString& path);
// The reading of such a run's output (the file's own name in it is cut
// out first, so that a name cannot pose as a message).
LengthReading readLengthCheck(const platform::RunResult& run, const QString& path);

// Starts the check of `path` with ffmpegCapabilities().CurrentFFmpegExecutable; `done` gets the
// reading once the run has ended (never inside this call). Destroying the
// returned object stops the run and drops `done`. Null, with nothing
// started, when no ffmpeg is set. Main thread.
std::unique_ptr<QObject> startLengthCheck(const QString& path, std::function<void(const LengthReading&)> done);

} // namespace kestrova
