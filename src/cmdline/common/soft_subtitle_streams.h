#pragma once

// The soft subtitle records of an item that take a subtitle stream of its
// source, as the line writes them (rules/soft_subtitles.h): the source
// stream, its codec and kind, and how the container preset takes it. The
// builder writes the codec option from it, the plan holds the output to it
// and the checks refuse a record whose stream the container cannot carry.

#include "records/records_fwd.h"
#include "rules/soft_subtitles.h"

#include <QString>

#include <optional>

namespace kestrova {

struct SourceSoftSubtitle {
    int sourceStream = -1;     // ffmpeg's number of the source stream ("Stream #0:3" gives 3)
    qint64 subtitleStream = 0; // the record's StreamCopy: the source's subtitle stream, from 1
    QString sourceCodec;       // ffmpeg's name of its codec: "subrip"
    SoftSubtitleWriting writing;
};

// The codec a probe line of a subtitle stream names ("Stream #0:2(eng):
// Subtitle: subrip" gives "subrip"); empty for none.
QString probedSubtitleCodec(const QString& streamLine);

// The source stream a soft subtitle record takes into the item's output;
// nullopt for a record of another kind, of an external file, or one that
// names no stream of the source.
std::optional<SourceSoftSubtitle> sourceSoftSubtitle(const BatchItem& item, const SubtitleObject& record);

} // namespace kestrova
