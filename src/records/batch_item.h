#pragma once

// The batch item: its source, the facts probed from it, the output choices,
// the handles of its sub-records and the state of its job. The sub-records
// are only named here; include the header of each one whose fields are used
// (records/video_record.h, ...), or records/records.h for all of them.

#include "records/compact_picture.h"
#include "records/line_plan.h"
#include "records/record_body.h"
#include "records/record_types.h"
#include "records/records_fwd.h"
#include "records/source_facts.h"

#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

namespace kestrova {

class MainEngine;
class MovieToImagesMainEngine;
class TerminalWindow;

#include "records/fields_batch.inc"

// Tells items apart where a work file is kept per item (the chapter
// metadata file): every item made gets a number of its own, and so does a
// copy of an item; assigning one item to another keeps the target's number.
class ItemSerial {
public:
    ItemSerial();
    ItemSerial(const ItemSerial&) : ItemSerial() {}
    ItemSerial& operator=(const ItemSerial&) { return *this; }
    quint64 value() const { return m_value; }
    // A copy that stands for the same item (the working copy of a line
    // build) takes its number.
    void takeNumberOf(const ItemSerial& other) { m_value = other.m_value; }

private:
    quint64 m_value;
};

// The mark of an item whose last job failed, with the failure's short
// reason for its row and the output the job kept for the user to judge (a
// damaged source's), if any. Runtime state of the row, as the serial is: a
// copy of an item has not failed, and assigning one item to another keeps
// the target's mark.
class JobFailureMark {
public:
    JobFailureMark() = default;
    JobFailureMark(const JobFailureMark&) {}
    JobFailureMark& operator=(const JobFailureMark&) { return *this; }

    bool isSet() const { return m_set; }
    const QString& reason() const { return m_reason; }
    // The path of the output kept; empty when none was.
    const QString& keptOutput() const { return m_keptOutput; }
    void set(const QString& reason, const QString& keptOutput = {})
    {
        m_set = true;
        m_reason = reason;
        m_keptOutput = keptOutput;
    }
    void clear()
    {
        m_set = false;
        m_reason.clear();
        m_keptOutput.clear();
    }

private:
    bool m_set = false;
    QString m_reason;
    QString m_keptOutput;
};

// The name an item's last build numbered its output from ("clip" when it
// wrote "clip-0.mp4" because "clip.mp4" was there), so that the next build
// starts from that name again; empty when it numbered none. Runtime state,
// as the serial is: a copy of an item starts without one, and assigning one
// item to another keeps the target's.
class OutputNumberedFrom {
public:
    OutputNumberedFrom() = default;
    OutputNumberedFrom(const OutputNumberedFrom&) {}
    OutputNumberedFrom& operator=(const OutputNumberedFrom&) { return *this; }

    QString name;
};

// What the last pick of a preset reset of what the user had set on the item,
// for its row: the trim's range as it was ("00:00:02-00:00:07"), the
// filters the preset's chain left out (by their names), whether the
// metadata texts were replaced, and how the pick left the trim and the
// texts (the row tells of them while they stay so). Runtime state of the
// row, as the failure mark is: a copy of an item has none, and assigning
// one item to another keeps the target's.
class PresetResetMark {
public:
    PresetResetMark() = default;
    PresetResetMark(const PresetResetMark&) {}
    PresetResetMark& operator=(const PresetResetMark&) { return *this; }

    QString trim;
    QString trimLeft;
    QStringList filters;
    bool metadata = false;
    QString metadataLeft;

    void clear()
    {
        trim.clear();
        trimLeft.clear();
        filters.clear();
        metadata = false;
        metadataLeft.clear();
    }
};

// One batch item: its source, the facts probed from it, the output choices
// and sub-records, the built command lines and the state of its job.
struct BatchItem {
    KESTROVA_RECORD_BODY(KESTROVA_BATCHOBJECT_FIELDS)

    // Not a field: not copied, saved or compared with the settings.
    ItemSerial serial;
    // Made from a file a watch folder sent. Its runs take what watching
    // needs in place of three of the user's preferences: it starts once
    // imported, without the command-line editor, and its output goes to the
    // destination folder, never beside its source in the watched folder.
    // Not a field either.
    bool fromWatchFolder = false;
    // Not a field either: set by a job's error ending, cleared when the
    // item is queued or started again (a job the user stopped has not
    // failed).
    JobFailureMark failure;
    // Not a field either: written by the output naming of each build.
    OutputNumberedFrom numberedFrom;
    // Not a field either: the trash took the source after this item's job
    // converted it; its row says so, and it is not started again while the
    // file is not back where it was.
    bool sourceInTrash = false;
    // Not a field either: why the source stays where it is although the
    // trash was to take it after this item's job converted it (the trash
    // refused it, or the check could not decode the output to its end);
    // its row says so. Empty otherwise; cleared as its job starts.
    QString sourceKept;
    // Not a field either: why nothing could show this item's converted file
    // after its job ("When Finished" shows it); its row says so. Empty
    // otherwise; cleared as its job starts.
    QString outputNotShown;
    // Not a field either: the highest frame rate of a source whose rate
    // varies, where it is above the rate the probe gives (read at the
    // import); 0 otherwise.
    double sourceHighestFrameRate = 0;
    // Not a field either: the times of the source's pictures step back
    // where they are shown in turn (two recordings joined, read at the
    // import); the line lays such pictures on after the one before.
    bool sourceTimesStepBack = false;
    // Not a field either: where the source's first and last pictures are
    // shown on its time line (from its start time, as ffmpeg counts it),
    // read from its picture's packets at the import where its rate may
    // vary; nullopt where they were not read. A recording whose pictures
    // were dropped, or whose picture starts after its sound, spans what
    // these say, not its count at its rate.
    std::optional<double> sourceFirstPicture;
    std::optional<double> sourceLastPicture;
    // Not a field either: the times of the source's pictures, in order,
    // where they do not follow its rate (pictures dropped, a clock that
    // steps): how many of them a trim's span holds. Null where they follow
    // it, or were not read; shared by the item's copies.
    std::shared_ptr<const std::vector<double>> sourcePictureTimes;
    // Not a field either: the source's edit list leaves out a part of its
    // media after the first picture it shows (a phone's or an editor's cut
    // of its middle or its end, the media whole under it), read from its
    // picture's packets at the import: pictures it marks to be dropped that
    // come after one it shows. ffmpeg's copy of such a file keeps the
    // dropped pictures and sound.
    bool sourceEditListCuts = false;
    // Not a field either: the rates (Hz) the source's first sound decodes
    // at, in turn, where its frames change their rate (a radio recording
    // across a programme change), read at the import; empty where it keeps
    // one. A copy holds every frame under the first rate's header.
    std::vector<int> sourceSoundRates;
    // Not a field either: how long such a sound plays, its samples each at
    // its frame's rate (read with its rates); nullopt where it keeps one.
    std::optional<double> sourceSoundPlays;
    // Not a field either: where the source's last picture ends on its time
    // line (its time and one frame at its rate), read from its packets at
    // the import where they were listed (an MP4 or QuickTime file, a source
    // whose rate may vary); nullopt where they were not. A sound that runs
    // on past it is cut there by a container that writes sound only beside
    // its pictures.
    std::optional<double> sourcePictureEnd;
    // Not a field either: what the source holds, stream by stream, read
    // once at the import (records/source_facts.h); null where the item was
    // not imported (rules/source_streams.h then reads its listing).
    std::shared_ptr<const SourceFacts> source;
    // Not a field either: the source's first video stream carries an alpha
    // plane beside its pictures (a VP8 or VP9 WebM's "alpha_mode" tag, read
    // at the import). ffmpeg's own decoders of those codecs leave it out.
    bool sourceAlphaPlane = false;
    // Not a field either: how many of the source's data streams are
    // timecode tracks (a camera's QuickTime "tmcd", read at the import).
    int sourceTimecodeTracks = 0;
    // Not a field either: what the last preset picked for the item reset of
    // the user's own settings; the row tells it.
    PresetResetMark presetReset;
    // Not a field either: what the item's last build made, which its job
    // runs (records/line_plan.h).
    ItemLinePlan plan;

    // Element 0 of the one-element arrays; null when the array is empty.
    std::shared_ptr<GeneralObject> general() const { return first(EncodeGeneralObject); }
    std::shared_ptr<AdvancedObject> advanced() const { return first(EncodeAdvancedObject); }
    std::shared_ptr<VideoObject> video() const { return first(EncodeVideoStreamsObjects); }
    std::shared_ptr<MetadataObject> metadata() const { return first(EncodeMetadataObjects); }
    std::shared_ptr<ChaptersObject> chapters() const { return first(EncodeChaptersObjects); }

private:
    template <class T>
    static std::shared_ptr<T> first(const RecordArray<T>& a)
    {
        return a.empty() ? nullptr : a.front();
    }
};

// Item status values.
enum ItemStatus : qint64 {
    StatusIdle = 0,
    StatusQueued = 1,
    StatusEncoding = 2,
    StatusStopRequested = 3,
};

} // namespace kestrova
