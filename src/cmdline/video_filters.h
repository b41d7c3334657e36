#pragma once

#include "records/records.h"

namespace kestrova {

// The video filter piece of the item at index: " -vf " and the chain of the
// item's video filter records in list order (one argument), a whole
// " -filter_complex " graph when a filter kind wrote one, or empty. Clears
// AspectOverridePiece first; filter kinds may edit VideoCodecPiece (size and
// aspect take-over), SeekPiece, DurationPiece, FramePackSecondInput and the
// item's crop-detection settings.
QString BuildVideoFilterChain(qint64 index);

// What a filter kind works on while the chain is built. The chain holds
// ffmpeg's own filter text (it becomes one argument); kinds escape the
// values they put in it as ffmpeg's filter syntax needs.
struct VideoFilterContext {
    qint64 index;
    batchObject& item;
    QString chain;
    QString complexResult; // a whole " -filter_complex" piece, when a kind writes one
    qint64 position = 0;   // the record's place in the item's filter list

    // Appends a filter expression, with "," before it when the chain is not
    // empty; an empty expression adds nothing.
    void append(const QString& expression);
    // Appends text that brings its own separator (",scale=...").
    void appendRaw(const QString& text) { chain += text; }
    // The filter sets the frame size: " -s" leaves the video codec piece.
    void sizeTakeOver();
    // The filter sets the aspect: the source's own ratio leaves the video
    // codec piece when the aspect choice is "Original".
    void aspectTakeOver();
    // ",scale=" and the output size (or the source size unless keepAspect).
    void outputRescale(bool keepAspect);
    // The source's width and height as probed ("1920x1080"); 0 when unknown.
    qint64 sourceWidth() const;
    qint64 sourceHeight() const;
};

using VideoFilterKindStep = void (*)(VideoFilterContext& context, const FilterObject& filter);

// The step of a filter kind by its display name (letter case ignored);
// nullptr for a name that is not a video filter kind.
VideoFilterKindStep VideoFilterKindFor(const QString& filterType);

} // namespace kestrova
