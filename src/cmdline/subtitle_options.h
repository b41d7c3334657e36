#pragma once

#include "records/records.h"

#include <vector>

namespace kestrova {

// The subtitle piece of the item at index: the options of the soft subtitle
// streams in record order. Appends " -forced_subs_only 1" to
// InputOptionsPiece for soft records that ask for it; burned-in records set
// HardburnSubtitleFilter or ImageSubtitleBurnPiece. Writes the item's
// StatusSubtitlesText and EncodeNeedsFONTCONFIGPATH.
QString BuildSubtitleOptions(qint64 index);

// The soft subtitle records of the item that take an input of their own (an
// external file), in record order: exactly the inputs that the subtitle
// piece adds, so that the stream mapping maps no input that is not there.
// `ignored` is set, with no record listed, when the soft subtitles are all
// left out (an image subtitle file in a MOV output).
struct SoftSubtitleInputs {
    std::vector<qint64> records;
    bool ignored = false;
};
SoftSubtitleInputs PlanSoftSubtitleInputs(const batchObject& item);

// True for the subtitle files that hold pictures (.sub, .idx, .mks).
bool IsImageSubtitleFile(const FileItem& file);

// What the subtitle steps share while one record is built.
struct SubtitleRecordContext {
    qint64 itemIndex;
    batchObject& item;
    SubtitleObject& record;
    qint64 recordIndex;   // position in EncodeSubtitleObjects
    qint64& softCounter;  // soft streams placed so far; the next one's output number
    QString& piece;       // the subtitle piece
    QString codec;        // the subtitle encoder chosen for the record
    bool stop = false;    // set by a step that ends the whole piece (it returns empty)
};

// The steps of the paths that later parts of the subtitle options fill in;
// each is told in its own file.
void AppendExternalSoftSubtitle(SubtitleRecordContext& context); // external soft file: checks, codec, input
void AppendSoftSubtitleTags(SubtitleRecordContext& context);     // tag, title, language, disposition
void AppendDvdPalette(SubtitleRecordContext& context);           // palette of a DVD source
void BuildBurnedInSubtitle(SubtitleRecordContext& context);      // the hard course

} // namespace kestrova
