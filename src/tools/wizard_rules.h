#pragma once

// The decisions of the add-file wizard, without its window: which streams of
// an item its output container can take unchanged ("PassThru"), what the
// answer does to the item's stream records, which subtitle streams a
// container carries as soft subtitles, and the subtitle record the answer
// adds.

#include "records/records_fwd.h"

#include <QPoint>
#include <QString>

#include <vector>

namespace kestrova {

// One container of the passthru table. It applies to an item whose
// EncodeContainer contains `container` (letter case ignored); a source codec
// that contains one of `video` / `audio` can be copied into it, unless it
// also contains one of `videoRefused` (a different codec whose name holds an
// accepted one).
struct PassthruRow {
    const char* container;
    const char* defaultVideo; // the codec a "PassThru" record falls back to
    const char* defaultAudio;
    std::vector<const char*> video;
    std::vector<const char*> audio;
    std::vector<const char*> videoRefused;
};

// The rows in the order they are tried. A container name may apply several
// ("MPEG TS" applies "mpeg" and "mpeg ts"): every applying row counts, the
// fallbacks come from the last one.
const std::vector<PassthruRow>& passthruRows();

struct PassthruCheck {
    bool videoPossible = false;
    bool audioPossible = false;
    QString defaultVideo; // empty when no row applies
    QString defaultAudio;

    // Both copied at once: Start takes the two together.
    bool bothRefused = false;

    bool anyPossible() const { return videoPossible || audioPossible; }
    bool bothPossible() const { return videoPossible && audioPossible && !bothRefused; }
};

PassthruCheck checkPassthru(const QString& container, const QString& videoCodec, const QString& audioCodec);

// The check brought to the stream table of the ffmpeg in use, which says
// per container preset what a copy of each codec comes to: where the table
// holds a cell of the item's source stream (its first picture, its first
// sound), the cell decides; into a preset it measured, a sound of a codec
// it holds no cell of is not copied.
void followStreamTable(const BatchItem& item, PassthruCheck& check);

// The check held to what Start takes: a copy is offered only where the
// item with that answer written into it (applyPassthruAnswer) is taken at
// Start as the item is, by the one check the windows grey their rows by
// (choice_mends.h's refusalBroughtBy): its copied stream is not refused
// nor written as another codec, and nothing else of the item is refused
// for it. The container's own rules about a source stream live there
// (PCM into FLV at a rate it does not flag, G.726 from AVI, a palette GIF
// into Matroska, ...), not here.
void holdToStartChecks(const BatchItem& item, qint64 audioIndex, PassthruCheck& check);

// What the wizard offers for the item's video stream and its audio record
// `audioIndex`: the container's rows, brought to the stream table, with a
// video copy only where it keeps the picture upright, held to what Start
// takes.
PassthruCheck wizardPassthruOffer(const BatchItem& item, qint64 audioIndex);

// Whether the item's video stream can be copied without turning the picture
// on its side: a source without rotation metadata, one whose output keeps
// the picture as stored ("Disable Metadata Rotating"), or an output of the
// MP4 and MOV family, whose muxer keeps the display matrix with the copied
// stream. Elsewhere only an encode turns the picture upright.
bool videoCopyKeepsOrientation(const BatchItem& item);

// Writes the answer into the item's video record 0 and audio record
// `audioIndex` (each only when the item has such a record): a stream passed
// through gets "PassThru", one that is not and was "PassThru" gets the
// container's fallback (the audio one only while the source has audio
// streams). A container no row names has no fallback: its records keep
// their codec.
void applyPassthruAnswer(BatchItem& item, qint64 audioIndex, bool videoPassthru, bool audioPassthru,
                         const PassthruCheck& check);

// Nothing can be passed through: records that were "PassThru" get the
// container's fallback at once (the audio one whatever the source holds).
void fallBackFromPassthru(BatchItem& item, qint64 audioIndex, const PassthruCheck& check);

// True when the container preset carries the subtitle stream described by
// the probe line `streamText` as a soft subtitle stream, as the line writes
// it (rules/soft_subtitles.h: copied, or converted within its kind, text
// into Matroska as SubRip, into WebM as WebVTT), by the codec named in it.
bool subtitleStreamFitsContainer(const QString& container, const QString& extension, const QString& streamText);

// The wizard's subtitle answer for the stream of row `selectedStream` (1 the
// first subtitle stream; 0 none): the item's soft and hard records make way
// for one new record. A hard record switches `videoPassthru` off.
void addWizardSubtitle(BatchItem& item, qint64 selectedStream, bool soft, bool hard, const QString& charset,
                       bool& videoPassthru);

// Where a wizard goes over the main window: its lower edge at the main
// window's middle, centred over the batch list. Truncated toward zero.
QPoint wizardPlacement(int mainLeft, int mainTop, int mainHeight, int listWidth, int wizardWidth, int wizardHeight);

// The stream rows of an item's SubtitlesStreams text: every line a line end
// closes, trimmed; text after the last line end is none.
QStringList subtitleStreamRows(const QString& subtitlesStreams);

} // namespace kestrova
