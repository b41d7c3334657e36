#pragma once

// Whether a job wrote what it was to write. ffmpeg's clean exit alone does
// not tell: an output whose folder was removed while ffmpeg wrote into it,
// or a file another program emptied, is gone although ffmpeg ended with 0.
// The outputs are the ones ffmpeg itself reported opening ("Output #0, mp4,
// to '<name>':"), so an edited command line that writes another name is
// checked by the name it really wrote.

#include <QString>
#include <QStringList>

namespace kestrova::engine {

// The file named by one of ffmpeg's output report heads (all lines of the
// head, joined by line feeds), made absolute against the working folder;
// empty when the head names nothing that can be checked as one file: the
// null and tee muxers, the segment muxers, a pipe, "-", the null device,
// a protocol other than "file:" and a numbered or dated name pattern.
QString reportedOutputFile(const QString& head);

// Why the job's outputs are not whole: the first file that is not there or
// that is an empty plain file, in a sentence for the user; empty when every
// file exists and holds data.
QString missingOutputReason(const QStringList& files);

} // namespace kestrova::engine
