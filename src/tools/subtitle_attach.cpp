/*
 * Decides whether a soft or hard subtitle may join an item, and appends the record that holds it.
 * The work is split in two: the refusal functions only read the item and return messages, and the
 * adding functions append without checking anything. A caller therefore asks for the refusals
 * first and adds when the list is empty. Both halves meet in the item's EncodeSubtitleObjects,
 * whose Type texts the refusals scan for a clash.
 */
#include "tools/subtitle_attach.h"

#include "batch/text_compare.h"
#include "media/new_item.h"
#include "records/batch_item.h"
#include "records/subtitle_record.h"
#include "records/video_record.h"

namespace kestrova {

namespace {

// Written into new records and compared by the refusals, so a record added here is found by the
// next check.
const QString kHardType = QStringLiteral("Hard");
const QString kSoftType = QStringLiteral("Soft");

// The parts are read as Latin-1, one byte a character, so keep them to plain ASCII.
QString twoSentences(const char* first, const char* second)
{
    return QLatin1String(first) + QStringLiteral("\r\n\r\n") + QLatin1String(second);
}

// The reference stays good when more records are added, since the list holds shared pointers and
// the record itself does not move. It ends with the record, once the item and other holders let
// go.
SubtitleObject& appendRecord(BatchItem& item, const QString& type)
{
    auto record = std::make_shared<SubtitleObject>();
    record->Type = type;
    item.EncodeSubtitleObjects.push_back(record);
    return *record;
}

} // namespace

bool hasSubtitleOfType(const BatchItem& item, const QString& type)
{
    // Empty entries in the list are passed over.
    for (const auto& record : item.EncodeSubtitleObjects) {
        if (record && sameText(record->Type, type))
            return true;
    }
    return false;
}

QStringList softSubtitleMenuRefusals(const BatchItem& item)
{
    // A hard record alone refuses here: an item may take several soft subtitles from the menu.
    if (hasSubtitleOfType(item, kHardType))
        return {twoSentences("There is already a hardburning subtitle.",
                             "Mixing soft subtitles and hardburn subtitles is not adviced.")};
    return {};
}

QStringList hardSubtitleMenuRefusals(const BatchItem& item)
{
    // The first two refusals can come together. The soft one is added when neither applies, so a
    // passed-through item with a soft record gets the passthru message alone.
    QStringList refusals;
    const auto video = item.video();
    if (video && isPassThru(video->codec))
        refusals << twoSentences("Video Passthru is enabled.",
                                 "You cannot add hardburn subttitles when video passthru is enabled.");
    if (hasSubtitleOfType(item, kHardType))
        refusals << QStringLiteral("There is already a hardburning subtitle.");
    if (refusals.isEmpty() && hasSubtitleOfType(item, kSoftType))
        refusals << twoSentences("There is already a soft subtitle.",
                                 "Mixing soft subtitles and hardburn subtitles is not adviced.");
    return refusals;
}

SubtitleObject& addMenuSoftSubtitle(BatchItem& item, const QString& charset)
{
    SubtitleObject& record = appendRecord(item, kSoftType);
    record.ExternalSubtitleCharEncoding = charset;
    return record;
}

SubtitleObject& addMenuHardSubtitle(BatchItem& item)
{
    SubtitleObject& record = appendRecord(item, kHardType);
    // The menu has no file at hand yet, so the record is marked for an external file but names
    // none.
    record.HardburningUseExternalFile = true;
    record.CharsetEncoding = QStringLiteral("Auto");
    return record;
}

DroppedSubtitleKind droppedSubtitleKindOf(const QString& fileName)
{
    // A name shorter than four characters is compared whole. "movie.srt.txt" ends in ".txt" and is
    // no subtitle.
    const QString ending = fileName.right(4);
    for (const char* burnable : {".srt", ".ass"}) {
        if (sameText(ending, QLatin1String(burnable)))
            return DroppedSubtitleKind::Burnable;
    }
    for (const char* softOnly : {".sub", ".idx", ".mks"}) {
        if (sameText(ending, QLatin1String(softOnly)))
            return DroppedSubtitleKind::SoftOnly;
    }
    return DroppedSubtitleKind::None;
}

QString droppedSubtitleQuestion(const QString& sourceName, DroppedSubtitleKind kind)
{
    // Kinds other than SoftOnly get the two-way question, None included, so sort out None before
    // asking.
    const QString question = kind == DroppedSubtitleKind::SoftOnly
        ? QStringLiteral("Do you want to use this as Soft Subtitles?")
        : QStringLiteral("Do you want to use this as Hardburning subtitles or Soft Subtitles?");
    return QStringLiteral("Subtitles file dropped on ") + sourceName + QStringLiteral("\r\n") + question;
}

QStringList droppedHardSubtitleRefusals(const BatchItem& item)
{
    // At most one message comes back, and an existing hard record is named before a soft one.
    if (hasSubtitleOfType(item, kHardType))
        return {QStringLiteral("There is already a hardburning subtitle.")};
    if (hasSubtitleOfType(item, kSoftType))
        return {twoSentences("There is already a soft subtitle.", "You cannot mix soft and hard subtitles.")};
    return {};
}

SubtitleObject& attachDroppedHardSubtitle(BatchItem& item, const File& file, const QString& charset)
{
    // Differs from the soft twin below in the flag alone: true here, false there.
    return appendSubtitleFileRecord(item, file, true, charset);
}

QStringList droppedSoftSubtitleRefusals(const BatchItem& item, const File& file)
{
    // The container is checked before the records, so a VOB item that also has a hard subtitle
    // gets this message alone. A null file counts as an empty name and is refused for VOB.
    if (item.EncodeContainer.contains(QLatin1String("VOB"), Qt::CaseInsensitive)
        && !sameText((file ? file->name() : QString()).right(4), QStringLiteral(".sub")))
        return {twoSentences("FFmpeg does not support adding text based soft subtitles for VOB containers.",
                             "Please use hardburn subtitles instead.")};
    if (hasSubtitleOfType(item, kHardType))
        return {twoSentences("There is already a hardburning subtitle.", "You cannot mix soft and hard subtitles.")};
    return {};
}

SubtitleObject& attachDroppedSoftSubtitle(BatchItem& item, const File& file, const QString& charset)
{
    return appendSubtitleFileRecord(item, file, false, charset);
}

} // namespace kestrova
