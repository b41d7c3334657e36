#pragma once

// How paths and waits are handed to ffmpeg, ffprobe and mediainfo runs, and
// the arguments of a grab of one frame.

#include <QString>
#include <QStringList>

namespace kestrova::ffmpeg {

// A file path as one argument of an ffmpeg run: always absolute, so that it
// can neither be taken for an option (a name beginning with "-") nor for a
// protocol ("pipe:1", "concat:a|b"); ffmpeg reads a path beginning with "/"
// as a plain file. A path that cannot be made absolute gets the "file:"
// protocol prefix.
QString pathArgument(const QString& path);

// Upper bounds of the short runs (milliseconds). A run that takes longer is
// killed (only that process) and judged by what it printed so far.
inline constexpr int CheckTimeoutMs = 30000; // -version, -codecs
inline constexpr int DiagnosisRunTimeoutMs = 30000;
// The probe of one media file: a local file is read in a second or two,
// even on a busy machine; one that takes longer hangs.
inline constexpr int ProbeTimeoutMs = 30000;
inline constexpr int ThumbnailTimeoutMs = 60000;
inline constexpr int MediaInfoTimeoutMs = 60000;

// The grab of one frame into a picture file: "-ss <seek> -i <source>", the
// `pictureOptions` (the scale filter or size, and the frame rate and "-an"
// where a grab has them, in its own order), "-vframes 1 -f image2", the
// `imageOptions` and "-y <target>". Each grab keeps its options where its
// runs have always had them.
QStringList frameGrabArguments(const QString& seek, const QString& source, const QStringList& pictureOptions,
                               const QStringList& imageOptions, const QString& target);

} // namespace kestrova::ffmpeg
