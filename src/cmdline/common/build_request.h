#pragma once

// What a build of an item's lines is asked for: the mode, and what the
// window of that mode hands over for it. The tool windows fill the part of
// their mode from their controls when the user starts; the DASH list comes
// from the advanced settings window, whose one list it is. A build reads
// only the part of its own mode; the others keep their initial values.

#include "records/records_fwd.h"

#include <QString>

#include <optional>
#include <utility>
#include <vector>

namespace kestrova {

// The mode texts of BuildFFmpegCommandLine; the empty text is a normal encode.
inline constexpr const char* ModePreview = "Preview";
inline constexpr const char* ModeComplexFilterMerge = "ComplexFilterMerge";
inline constexpr const char* ModeConcatMerge = "ConcatMerge";
inline constexpr const char* ModeImagesToMovie = "ImagesToMovie";
inline constexpr const char* ModeMakeISO = "MakeISO";
inline constexpr const char* ModeDASH = "DASH";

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
// An embedded text subtitle stream taken out of a source for burning: which
// record of the item asked for it, from which source and stream, and the
// work file it went to (empty: the extraction failed and left nothing).
struct ExtractedSubtitleStream {
    qint64 record = -1;
    QString source;
    QString specifier;
    QString path;
};
// What a burn of subtitles needs on disk before its line is built, made by
// the start beside the window: the fontconfig file written (or why it could
// not be) and the embedded streams taken out.
struct BurnFiles {
    std::optional<QString> fontconfigError;
    std::vector<ExtractedSubtitleStream> streams;
};

// The DVD palette beside a VOB source, as the start looked for it beside
// the window: the source it looked beside and the palette file it found
// there (empty: none, or a source of another kind).
struct DvdPalette {
    QString source;
    QString path;
};

struct DashRepresentation {
    QString size;    // "1280x720"
    QString bitrate; // "1500k"
};

// A request of a mode with no settings of its own holds only the mode; a
// request made from a mode's settings is of that mode.
struct BuildRequest {
    BuildRequest() = default;
    BuildRequest(QString buildMode) : mode(std::move(buildMode)) {}
    BuildRequest(QLatin1String buildMode) : mode(buildMode) {}
    explicit BuildRequest(const PreviewModeSettings& settings)
        : mode(QLatin1String(ModePreview)), PreviewSettings(settings)
    {}
    explicit BuildRequest(const MergeModeSettings& settings)
        : mode(QLatin1String(ModeConcatMerge)), MergeSettings(settings)
    {}
    explicit BuildRequest(const ImagesToMovieSettings& settings)
        : mode(QLatin1String(ModeImagesToMovie)), ImagesToMovie(settings)
    {}
    explicit BuildRequest(std::vector<DashRepresentation> rows)
        : mode(QLatin1String(ModeDASH)), DashRepresentations(std::move(rows))
    {}

    QString mode;                                        // one of the mode texts; empty for a normal encode
    PreviewModeSettings PreviewSettings;                 // "Preview": the preview window's start and length
    MergeModeSettings MergeSettings;                     // "ConcatMerge": the merge window's stream choices
    ImagesToMovieSettings ImagesToMovie;                 // "ImagesToMovie": the image sequence window's fields
    std::vector<DashRepresentation> DashRepresentations; // "DASH": the rows of the advanced settings' list
    // The two merge modes: the items merged, in order (the first carries
    // the job), as the merge was set up; the build reads them, never the
    // batch list.
    std::vector<BatchItemPtr> MergeItems;
    QString MergeListPath; // "ConcatMerge": the list the line reads (engine/work_files.h)
    // The private work folder (engine/work_files.h) as the start made it
    // beside the window, where a multi-pass line writes its statistics
    // (empty: none could be made); unset, the build makes it itself.
    std::optional<QString> workFolder;
    // The files a subtitle burn reads, as the start made them beside the
    // window; unset, the build makes them itself.
    std::optional<BurnFiles> burnFiles;
    // The palette of a DVD source, as the start found it beside the window;
    // unset (or found for another source), the build looks for it itself.
    std::optional<DvdPalette> dvdPalette;
};

} // namespace kestrova
