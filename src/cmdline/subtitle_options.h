#pragma once

#include "cmdline/common/command_line_build.h"
#include "records/records_fwd.h"

#include <optional>
#include <vector>

namespace kestrova {

// The subtitle piece of the build's item: the options of the soft subtitle
// streams in record order. Appends " -forced_subs_only 1" and the DVD
// palette to InputOptionsPiece and the external subtitle files (with their
// character set and offset) to ExtraInputsPiece; burned-in records set
// HardburnSubtitleFilter or ImageSubtitleBurnPiece, write the fontconfig
// file (CommandLineBuildError when it cannot be written) and may take a text
// stream of the source out into a work file of the item. Writes the item's
// StatusSubtitlesText and EncodeNeedsFONTCONFIGPATH. What the user must
// know of (a file not chosen, a subtitle kind the container cannot take)
// goes to ShowBuilderMessage.
QString BuildSubtitleOptions(CommandLineBuild& build);

// The soft subtitle records of the item that take an input of their own (an
// external file), in record order: exactly the inputs that the subtitle
// piece adds, so that the stream mapping maps no input that is not there.
// `ignored` is set, with no record listed, when the soft subtitles are all
// left out (an image subtitle file in a MOV output).
struct SoftSubtitleInputs {
    std::vector<qint64> records;
    bool ignored = false;
};
SoftSubtitleInputs planSoftSubtitleInputs(const BatchItem& item);

// The piece of a picture subtitle burnt in: the graph of the build's video
// filters (VideoGraph) with the overlay in its place, its output mapped,
// and the maps of the sound beside it; the nodes that show the source's
// time show it as `clock` tells (source-time tokens without one).
QString imageSubtitleBurnPiece(const CommandLineBuild& build, const std::optional<SourceClock>& clock = std::nullopt);

// The file a VOB source's DVD palette is read from: the source's name with
// ".IFO" for its extension, in its folder; empty for a source of another
// kind. Nothing is looked up.
QString dvdPaletteCandidate(const QString& source);
// The start's look beside the window: the palette found for `source`
// (DvdPalette::path empty where there is none).
DvdPalette lookUpDvdPalette(const QString& source);

// True for the subtitle files that hold pictures (.sub, .idx, .mks).
bool isImageSubtitleFile(const FileItem& file);
// The encoder a soft subtitle from an external file is written with into
// the container preset ("copy" where the container takes it as it is).
QString externalSoftSubtitleEncoder(const FileItem& file, const QString& container, const QString& extension);

// What the subtitle steps share while one record is built.
struct SubtitleRecordContext {
    CommandLineBuild& build;
    BatchItem& item; // build.item
    SubtitleObject& record;
    qint64 recordIndex;  // position in EncodeSubtitleObjects
    qint64& softCounter; // soft streams placed so far; the next one's output number
    QString& piece;      // the subtitle piece
    QString codec;       // the subtitle encoder chosen for the record
    bool stop = false;   // set by a step that ends the whole piece (it returns empty)
};

// The steps of the soft and burned-in paths (subtitle_paths.cpp).
void appendExternalSoftSubtitle(SubtitleRecordContext& context); // external soft file: checks, codec, input
void appendSoftSubtitleTags(SubtitleRecordContext& context);     // tag, title, language, disposition
void appendDvdPalette(SubtitleRecordContext& context);           // palette of a DVD source
void buildBurnedInSubtitle(SubtitleRecordContext& context);      // the hard course

} // namespace kestrova
