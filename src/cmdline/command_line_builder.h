#pragma once

// The assembler of an item's ffmpeg lines. A line holds only ffmpeg's
// arguments as command text (no program name); the engine splits it with
// platform::splitCommandLine and runs it after the chosen executable.

#include "records/records.h"

#include <QString>
#include <vector>

namespace kestrova {

// The mode texts of BuildFFmpegCommandLine; the empty text is a normal encode.
inline constexpr const char* ModePreview = "Preview";
inline constexpr const char* ModeComplexFilterMerge = "ComplexFilterMerge";
inline constexpr const char* ModeConcatMerge = "ConcatMerge";
inline constexpr const char* ModeITM = "ITM";
inline constexpr const char* ModeMakeISO = "MakeISO";
inline constexpr const char* ModeDASH = "DASH";

// What the tool windows hand to the modes that need them; each window sets
// its part before it calls the builder.
struct PreviewModeSettings {
    qint64 startHour = 0;
    qint64 startMinute = 0;
    qint64 startSecond = 0;
    QString lengthText = QStringLiteral("02"); // whole seconds
    bool muteAudio = true;                     // "Mute Audio (Faster)"
};
struct MergeModeSettings {
    bool copySubtitles = true;   // "Merge Subtitles"
    bool copyAllStreams = false; // "Include All Streams"
};
struct ImagesToMovieSettings {
    QString fpsText = QStringLiteral("25");
    QString frameDurationText = QStringLiteral("Disabled"); // "Disabled", "0.5 seconds", ...
    QString startText;                                      // number of the first image
    QString endText;                                        // number of the last image
    bool loop = false;                                      // "Loop Images"
    QString lengthText = QStringLiteral("Disabled");        // movie length when looping
    bool transparency = false;                              // "Use transparency (only for webm)"
    QString inputPattern; // the image sequence: folder, "/", stem, counter format, ".", extension (unquoted)
};
struct DashRepresentation {
    QString size;    // "1280x720"
    QString bitrate; // "1500k"
};

extern PreviewModeSettings PreviewSettings;
extern MergeModeSettings MergeSettings;
extern ImagesToMovieSettings ImagesToMovie;
extern std::vector<DashRepresentation> DashRepresentations;

// Builds the lines of the item at index in the given mode and stores them in
// the item (encode_FFmpegCommandLine and the two pass lines, or the DASH
// line and file list), with its output file (reserved on disk) and status
// texts. One build at a time: a build that starts while another runs is
// refused. CommandLineBuildError for what the user must be told (an output
// that cannot be created, a pass setting outside 0 to 2, an empty DASH list);
// other errors of the records (NilObjectException, OutOfBoundsException)
// pass through. Returns true when lines were stored. The row is resolved to
// its item once; the part builders work on one CommandLineBuild of it
// (command_line_build.h).
bool BuildFFmpegCommandLine(qint64 index, const QString& mode = QString());

// True while a build runs.
bool CommandLineBuildRunning();

// The concat list of the stream-copy merge: one "file '...'" line per batch
// item in list order, every "'" of a path written as '\''. Empty, with a
// message in *error, when a source name holds a line break.
QString ConcatListText(QString* error);
// Writes it to ConcatListFilePath(); false with a message in *error.
bool WriteConcatListFile(QString* error);

} // namespace kestrova
