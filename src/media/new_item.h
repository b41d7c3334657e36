#pragma once

// A new batch item from the facts of its source, and the settings it is
// given when it enters the batch.

#include "media/mediainfo.h"
#include "media/probe_facts.h"
#include "prefs/output_choice.h"
#include "records/records_fwd.h"

#include <QString>

namespace kestrova {

// The output choice given to new items (outputChoices().CurrentEncodeContainer and the
// three that go with it), taken when an import starts.
struct NewItemChoice {
    QString container;
    QString preset;
    QString presetName;
    PresetSource presetSource = PresetSource::UserPreset;

    static NewItemChoice current();
    // Makes this the choice given to new items.
    void makeCurrent() const;
};

// Gives a new item the output choice, the preset-menu numbers and one
// general and one advanced record.
void giveNewItemChoice(BatchItem& item, const NewItemChoice& choice);

// Fills a new item from the probe facts: source, destination folder, idle
// status, thumbnail, the facts (most of them in capitals), the output
// choice and preset-menu numbers, one general and one advanced record, the
// trimming start "00:00:00", the colour facts and the two summaries.
void fillNewItem(BatchItem& item, const ProbeFacts& facts, const File& source, const CompactPicture& thumbnail,
                 const ColourFacts& colours, const NewItemChoice& choice);

// The audio summary: codec, rate, channels and bitrate, and for more than
// one audio stream " (Additional n Audio Streams)".
QString audioSummary(const BatchItem& item);
QString videoSummary(const BatchItem& item);

// The notice for a source with rotation metadata.
QString rotationNoticeText(const QString& fileName, const QString& rotate);

// The stream records and settings of a new item: its video record (when it
// has a video stream, streamID from the probe), one audio record (when it
// has audio), its terminal window, no chapter metadata file left from an
// earlier item of the same name, the selection, the preset chosen for new
// items, the `remembered` settings of the import (none: the preset alone),
// trimming off, the add-file wizard (not for a watch-folder file), and
// automatic rotation with its notice (told only of a file the user added).
void addStreamRecordsAndSettings(const BatchItemPtr& item, const ProbeFacts& facts, bool fromWatchFolder,
                                 qint64 presetSource, const BatchItem* remembered);

// The chapter metadata file written for an item ("<source name without
// extension>_<item serial>_chaptermetadata.txt" in the per-user folder, a
// private work folder, not the shared temporary folder where another user
// could put a file or link of that name first), and its removal when it
// exists. The serial keeps apart items of one source name (clip.mp4 and
// clip.mkv, or one file imported twice): each has its own chapters.
QString chapterMetadataFilePath(const BatchItem& item);
void DeleteChapterMetadataFile(const BatchItem& item);

// ---- A subtitle file beside the source ----

// The subtitle file of the same name beside the source: ".srt", else ".ass";
// none when neither exists.
File findAssociatedSubtitleFile(const File& source);
QString subtitlesWizardDescription();
// By PrefSubsAutoAdding: ignores the file, asks in the subtitles wizard, or
// adds it as a soft or hard-burned subtitle record (replacing the item's
// soft and hard records). A watched folder's file is never asked about:
// where the question would come, its preset's container decides (a soft
// subtitle where it carries the file as one, else the question's own
// answer, none), and the watch log says which.
void handleAssociatedSubtitle(const BatchItemPtr& item);
// The same with the subtitle file found beside the source already (by the
// import's look beside the window); none: there is none.
void handleAssociatedSubtitle(const BatchItemPtr& item, const File& candidate);

// Removes the item's soft and hard subtitle records (records of another
// type stay, in their order).
void removeSoftAndHardSubtitles(BatchItem& item);
// Appends a subtitle record for an outside subtitle file: burned in ("Hard",
// with the file's character set) or muxed ("Soft", "English [eng]").
SubtitleObject& appendSubtitleFileRecord(BatchItem& item, const File& file, bool hard, const QString& charset);

} // namespace kestrova
