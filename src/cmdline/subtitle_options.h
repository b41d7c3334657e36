#pragma once

#include "records/records.h"

namespace kestrova {

// The subtitle piece of the item at index: the options of the soft subtitle
// streams in record order. Appends " -forced_subs_only 1" to
// InputOptionsPiece for soft records that ask for it; burned-in records go
// to BuildBurnedInSubtitle. Writes the item's StatusSubtitlesText and clears
// its EncodeNeedsFONTCONFIGPATH (which only the burned-in path sets).
QString BuildSubtitleOptions(qint64 index);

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

// The steps of the subtitle paths, each told in its own file.
// Not built yet: the external soft file, the tags, the DVD palette and the
// burned-in course, which add nothing.
void AppendExternalSoftSubtitle(SubtitleRecordContext& context); // external soft file: checks, codec, input
void AppendSoftSubtitleTags(SubtitleRecordContext& context);     // tag, title, language, disposition
void AppendDvdPalette(SubtitleRecordContext& context);           // palette of a DVD source
void BuildBurnedInSubtitle(SubtitleRecordContext& context);      // the hard course

} // namespace kestrova
