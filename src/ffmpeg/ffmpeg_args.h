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

// Whether ffmpeg's image file reader (the image2 demuxer) takes `path` for a
// pattern of file names before it opens anything: a path whose extension is
// an image type's and which holds a number placeholder ("%d", "%03d", one of
// them, "%%" standing for "%"), a glob escape ("%*", "%?", "%[") or a "*", "?"
// or "{" anywhere (the folders count too). Such a path would be read as
// other files (p000.png for "p%03d.png"), or as none.
bool imageReaderTakesName(const QString& path);

// The input options that make ffmpeg read `path` as the one file it names:
// the image reader with its patterns off ("-f image2 -pattern_type none")
// where it would take the name for a pattern, nothing elsewhere (every other
// reader opens the name as it stands; the image reader's option would be
// refused by them).
QStringList literalInputOptions(const QString& path);
// The same as command text: " -f image2 -pattern_type none" or empty.
QString literalInputText(const QString& path);
// "-i" and the path, after the options above: a source read as one file.
QStringList inputArguments(const QString& path);

// Whether ffmpeg's output side takes `path` for its image muxer's pattern
// (a numbered picture file per frame) in place of the muxer its extension
// names: an image type's extension and one number placeholder.
bool imageWriterTakesName(const QString& path);

// A literal name in a pattern that ffmpeg's image and segment writers (and
// the image reader of a sequence) expand: every "%" doubled.
QString escapedForPattern(const QString& name);

// The check's decoder (kestrova-decode) beside the running program, which
// also reads a source's packets at its import.
QString checkDecoderProgram();

// Upper bounds of the short runs (milliseconds). A run that takes longer is
// killed (only that process) and judged by what it printed so far.
inline constexpr int CheckTimeoutMs = 30000; // -version, -codecs
inline constexpr int DiagnosisRunTimeoutMs = 30000;
// The probe of one media file: a local file is read in a second or two,
// even on a busy machine; one that takes longer hangs.
inline constexpr int ProbeTimeoutMs = 30000;
inline constexpr int ThumbnailTimeoutMs = 60000;
inline constexpr int MediaInfoTimeoutMs = 60000;

// The grab of one frame into a picture file: "-ss <seek> -i <source>" (the
// source read as one file), the `pictureOptions` (the scale filter or size,
// and the frame rate and "-an" where a grab has them, in its own order),
// "-vframes 1 -f image2 -update 1" (the target written under its own name,
// never as a pattern), the `imageOptions` and "-y <target>". Each grab keeps its options where its
// runs have always had them.
QStringList frameGrabArguments(const QString& seek, const QString& source, const QStringList& pictureOptions,
                               const QStringList& imageOptions, const QString& target);

} // namespace kestrova::ffmpeg
