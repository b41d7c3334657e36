#pragma once

#include "cmdline/common/command_line_build.h"
#include "records/records_fwd.h"
#include "rules/picture_size.h"

#include <optional>

namespace kestrova {

// The video filter piece of the build's item: " -vf " and the chain of the
// item's video filter records in list order (one argument), " -filter_complex "
// and a graph (one argument) when a filter kind needs one, the other filters
// joined to it in list order, then the video piece's PictureFitFilter, or
// empty. Clears AspectOverridePiece first;
// filter kinds may edit VideoCodecPiece (size, aspect and rate take-over),
// SeekPiece, DurationPiece, FramePackSecondInput and the item's
// crop-detection settings. Leaves the size of the pictures the chain makes
// in the build's FilteredPicture (see there), and where a filter sets the
// size in place of the size row, a note of it among WrittenOtherwiseNotes.
QString BuildVideoFilterChain(CommandLineBuild& build);

// The filter that makes the pictures at a rate of their own ("2",
// "30000/1001"): at each of the rate's ticks, the source's last picture
// at or before it, so that none lags behind its tick and the output lasts
// what the span does at any rate.
QString frameRateFilterText(const QString& rate);

// What a filter kind works on while the chain is built. The chain holds
// ffmpeg's own filter text (it becomes one argument); kinds escape the
// values they put in it as ffmpeg's filter syntax needs.
struct VideoFilterContext {
    CommandLineBuild& build;
    BatchItem& item;        // build.item
    FilterGraph graph = {}; // the nodes so far: a chain, or a graph whose last chain is open at its end
    QString graphKind = {}; // the kind that first gave the chain a second input
    QString kind = {};      // the kind of the record at work
    qint64 position = 0;    // the record's place in the item's filter list
    size_t recordNodes = 0; // the nodes before the record at work's
    bool sourceSize = true; // the pictures still have the source's size
    // The pictures' size as the chain leaves them so far: the source's as
    // the filters get it at first; nullopt where a filter makes a size the
    // build cannot tell (a crop found as the job starts, a 3D layout).
    std::optional<PictureSize> picture = std::nullopt;
    // The pictures' sample aspect ratio as the chain leaves them so far:
    // the source's at first; nullopt where the build cannot tell it.
    std::optional<double> sampleAspect = 1.0;
    bool pictureChanged = false; // a filter changed the pictures' size
    bool pictureTold = false;    // the record at work told the size it leaves
    QString sizeKind = {};       // the kind that took the size over from the size row

    // Appends a filter expression, with "," before it when the chain is not
    // empty; an empty expression adds nothing (nullptr).
    GraphNode* append(const QString& expression, NodeEffect effect = {});
    // Appends text that brings its own link to what comes before
    // ("[i3],", "movie=...;[i3][wm]overlay=...").
    void appendLinked(const QString& text);
    // The text of the nodes so far, as the line would get it.
    QString chainText() const { return graph.text(); }
    // What the record at work does to the pictures: the effect of its last
    // node (of an empty node where it wrote none).
    NodeEffect& recordEffect();
    // The filter sets the frame size: " -s" leaves the video codec piece.
    // Unless the record told the size it leaves (setPicture), it is taken
    // for one the build cannot tell.
    void sizeTakeOver();
    // The record leaves pictures of `size` (nullopt: a size the build
    // cannot tell).
    void setPicture(std::optional<PictureSize> size);
    // The record scales the pictures to `size` (nullopt: a size the build
    // cannot tell): ffmpeg's scale keeps their display aspect, so their
    // sample aspect follows the change of their shape.
    void scaleTo(std::optional<PictureSize> size);
    // The pictures turned a quarter: their sides and their samples' sides
    // change places.
    void quarterTurned();
    // The source's pixels as wide as high: "scale=iw*sar:ih" on the
    // pictures so far.
    void squarePixels();
    // The pixel format the filters cut and pad the pictures in: the one the
    // line writes (ffmpeg converts the source's to it ahead of a crop), else
    // the source's, which the encoder then gets where it takes it.
    QString cutFormat() const;
    // A side of a crop or pad as ffmpeg makes it: whole, and a multiple of
    // the chroma subsampling of cutFormat() (even for 4:2:0).
    int subsampledStep(bool width) const;
    double subsampledWidth(double width) const;
    double subsampledHeight(double height) const;
    // The step of a side of the pictures written: the source's chroma
    // subsampling or the output's, whichever is coarser (a 4:2:2 source
    // cut by one line and written as 4:2:0 loses a second line).
    int writtenStep(bool width) const;
    // The filter sets the aspect: the ratio that "Auto" or "Original" wrote
    // leaves the video codec piece (a fixed ratio the user chose stays).
    void aspectTakeOver();
    // The filter sets the frame size and so the aspect.
    void geometryTakeOver()
    {
        sizeTakeOver();
        aspectTakeOver();
    }
    // The filter sets the frame rate: the source's rate, written as the
    // output's when the rate choice is "Original", leaves the piece. A
    // filter that keeps one of every `keptOneIn` of the pictures it gets,
    // or makes `each` of each one (a frame for each field; both for a
    // share: 4 of every 5), says so; any other makes a count of pictures
    // the build cannot tell.
    void rateTakeOver(int keptOneIn = 0, int each = 1);
    // The filter makes pictures of its own at `rate` a second (an
    // interpolation to a new rate), those within the source's last
    // `endFrames` frames perhaps left out: the source's rate leaves the
    // piece as above.
    void rateMadeAt(double rate, int endFrames = 1);
    // The chain so far as a graph that reads the source's picture as [0:v]
    // and ends in `label` (nothing when the chain is empty). The chain
    // becomes a graph; the caller appends its own part, which reads `label`
    // (or [0:v] when this returns false).
    bool graphHead(const QString& label);
    // "[name]" with the record's place, a label no other record writes.
    QString label(const char* name) const;
    // ",scale=" and the output size (or the source size unless keepAspect).
    void outputRescale(bool keepAspect);
    // The output's pictures are 4:2:0 (the pixel format "Default" or a
    // 4:2:0 one), whose sizes are even.
    bool evenSizes() const;
    // The source's width and height as probed ("1920x1080"); 0 when unknown.
    qint64 sourceWidth() const;
    qint64 sourceHeight() const;
};

using VideoFilterKindStep = void (*)(VideoFilterContext& context, const FilterObject& filter);

// The step of a filter kind by its display name (letter case ignored);
// nullptr for a name that is not a video filter kind.
VideoFilterKindStep videoFilterKindFor(const QString& filterType);

} // namespace kestrova
