#pragma once

// The probe run: ffmpeg is given the file as its input and no output, and
// prints its report of the input before it stops.

#include "records/records_fwd.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace kestrova {

// The probe's arguments with the given preference texts: " -probesize <n>M"
// and " -analyzeduration <n>M" for numbers other than 0 (the leading number
// of each text), then "-i" and the file as an absolute path (its own
// argument; never read as an option or a protocol).
QStringList argumentsToProbe(const QString& probeSizeText, const QString& analyzeDurationText, const QString& filePath);
// The same with the preferences in use.
QStringList argumentsToProbe(const QString& filePath);

struct ProbeOutcome {
    QString text;               // the report; the file's own name in it is replaced by "<input>"
    bool wrongFileName = false; // ffmpeg could not open the file by its name
    bool timedOut = false;      // the probe did not end within its time
};

// Runs `executable` with `arguments` (bounded by a time-out) and reads its
// report. The file's path (as given in the arguments) is cut out of the
// report before it is read, so that a name such as
// "x: No such file or directory.mkv" or one holding a line break cannot pose
// as a line of the report. Touches no shared state: may run on any thread.
ProbeOutcome runProbe(const QString& executable, const QStringList& arguments, const QString& filePath);
// The reading of a probe's output alone (the run happened elsewhere).
ProbeOutcome readProbeOutput(const QString& output, const QString& filePath);
// The reading of a run that probed `filePath` and then did more with it
// (ProbeAndThumbnailArguments): its output up to the end of the report of
// the first input, what a probe alone prints up to its complaint that no
// output was given. Nullopt when the output holds no report of an input
// (the file could not be opened, or the run failed before it).
std::optional<ProbeOutcome> readProbeOfGrabRun(const QString& output, const QString& filePath);

// The message shown when ffmpeg could not open a file by its name (named
// in it when given).
QString wrongFileNameMessage(const QString& fileName = {});

// The probe of `file` with ffmpegCapabilities().CurrentFFmpegExecutable: the report, or
// "Wrong-File-Name" after the message was shown (ImportHost::showMessage).
// NilObjectException when no executable is set. Main thread.
QString ProbeMediaFile(const File& file);

} // namespace kestrova
