#pragma once

// Adding subtitle records to an item, by the "+Subs" menu or by a subtitle
// file dropped on its row, and the rules that refuse an addition: soft and
// hard subtitles are not mixed, and hard subtitles need the video encoded.
// The refusals are the messages to show, in order; an empty list lets the
// addition go ahead.

#include "records/records_fwd.h"

#include <QStringList>

namespace kestrova {

// The record types of the program ("Soft", "Hard"; letter case ignored).
bool hasSubtitleOfType(const BatchItem& item, const QString& type);

// ---- The "+Subs" menu ----
QStringList softSubtitleMenuRefusals(const BatchItem& item);
// An item without a video record counts as not passed through.
QStringList hardSubtitleMenuRefusals(const BatchItem& item);
// The new record, appended to the item's records.
SubtitleObject& addMenuSoftSubtitle(BatchItem& item, const QString& charset);
SubtitleObject& addMenuHardSubtitle(BatchItem& item);

// ---- A subtitle file dropped on a row ----
enum class DroppedSubtitleKind {
    None,     // no subtitle file
    Burnable, // ".srt", ".ass": soft or burned in
    SoftOnly, // ".sub", ".idx", ".mks"
};
// By the last four characters of the file name, letter case ignored.
DroppedSubtitleKind droppedSubtitleKindOf(const QString& fileName);
// The subtitles wizard's question about the item whose source is
// `sourceName`.
QString droppedSubtitleQuestion(const QString& sourceName, DroppedSubtitleKind kind);

QStringList droppedHardSubtitleRefusals(const BatchItem& item);
SubtitleObject& attachDroppedHardSubtitle(BatchItem& item, const File& file, const QString& charset);
// VOB output takes only ".sub" files as soft subtitles.
QStringList droppedSoftSubtitleRefusals(const BatchItem& item, const File& file);
SubtitleObject& attachDroppedSoftSubtitle(BatchItem& item, const File& file, const QString& charset);

} // namespace kestrova
